#pragma once

#include "features/account/code_cooldown.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AccountStore;

// What the sign-in and registration screen remembers while it is shown, and its
// rules: which fields it needs, what it sends, and which message a refusal gives.
class AuthFlowForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool twoFactorRequired READ twoFactorRequired NOTIFY changed)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(bool showCodeRow READ showCodeRow NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString codeButtonCaption READ codeButtonCaption NOTIFY changed)
    Q_PROPERTY(CodeCooldown *cooldown READ cooldown CONSTANT)

public:
    explicit AuthFlowForm(QObject *parent = nullptr);

    AccountStore *account() const { return m_account; }
    void setAccount(AccountStore *account);
    QString mode() const { return m_mode; }
    // Switching mode clears the message and the second-factor request; the
    // countdown keeps running.
    void setMode(const QString &mode);
    QString message() const { return m_message; }
    bool twoFactorRequired() const { return m_twoFactorRequired; }
    bool codeSent() const { return m_codeSent; }
    bool showCodeRow() const;
    QString title() const;
    QString codeButtonCaption() const;
    CodeCooldown *cooldown() { return &m_cooldown; }

    // Both return at once; the outcome shows in message (or in the route).
    Q_INVOKABLE void submit(const QString &email, const QString &password, const QString &confirm,
        const QString &emailCode, const QString &secondFactor);
    Q_INVOKABLE void sendCode(const QString &email);

    QCoro::Task<> submitTask(
        QString email, QString password, QString confirm, QString emailCode, QString secondFactor);
    QCoro::Task<> sendCodeTask(QString email);

Q_SIGNALS:
    void changed();
    void accountChanged();

private:
    void setMessage(const QString &message);

    QPointer<AccountStore> m_account;
    QString m_mode = QStringLiteral("register");
    QString m_message;
    bool m_twoFactorRequired = false;
    bool m_codeSent = false;
    CodeCooldown m_cooldown;
};
