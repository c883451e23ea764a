/*
 * Gives the profile setup screen a save call and a message property. The account store must be set
 * first, since save does nothing without it.
 */
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AccountStore;

// The profile setup screen's message and its save rule.
class ProfileSetupForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    using QObject::QObject;

    AccountStore *account() const { return m_account; }
    void setAccount(AccountStore *account);
    QString message() const { return m_message; }

    Q_INVOKABLE void save(
        const QString &username, const QString &firstName, const QString &lastName);
    // Strings are taken by value so that they live in the coroutine's frame across the request.
    QCoro::Task<> saveTask(QString username, QString firstName, QString lastName);

Q_SIGNALS:
    void changed();
    void accountChanged();

private:
    // Becomes null if the store is destroyed first.
    QPointer<AccountStore> m_account;
    QString m_message;
};
