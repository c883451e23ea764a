#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// The platform's per-user secret store: read, write and delete a text by key.
// Errors other than "no such entry" are thrown as VeluntIoError.
class SecureStore
{
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The OS store through QtKeychain (Secret Service on Linux, Credential Manager on
// Windows), never falling back to an unprotected file. A store that does not
// answer in time (a locked keyring waiting for a prompt nobody sees) fails
// instead of freezing start-up.
class KeychainSecureStore : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Velunt"),
                                 std::chrono::milliseconds timeout = std::chrono::seconds(15));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};
