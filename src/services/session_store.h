#pragma once

#include "services/secure_store.h"
#include "services/token_pair.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

struct StoredVeluntSession
{
    QString deviceId;
    QString accessToken;
    QString refreshToken;
};

// The one thing the client keeps between runs: the device id and the token pair,
// in the OS secret store. Store errors reach the caller.
class VeluntSessionStore
{
public:
    static inline const QString deviceIdKey = QStringLiteral("velunt.device_id");
    static inline const QString accessTokenKey = QStringLiteral("velunt.access_token");
    static inline const QString refreshTokenKey = QStringLiteral("velunt.refresh_token");

    explicit VeluntSessionStore(std::shared_ptr<SecureStore> store);

    // None unless all three entries are present and non-empty.
    QCoro::Task<std::optional<StoredVeluntSession>> readSession();
    QCoro::Task<> saveSession(QString deviceId, TokenPair pair);
    // Deletes the tokens; the device id entry stays.
    QCoro::Task<> clearSession();

private:
    std::shared_ptr<SecureStore> m_store;
};
