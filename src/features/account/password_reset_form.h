/*
 * Holds what the password recovery sheet binds to: the account store it works through, the state
 * of the code button and the busy flag. QML calls the two invokable methods, which check whether a
 * request may start and then launch the coroutine of the same purpose. Results come back as
 * signals, not as return values.
 */
#pragma once

#include "features/account/code_cooldown.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AccountStore;
class AppearanceStore;

// The password recovery sheet's countdown and rules. Its messages are shown as
// snack bars (notice); a successful reset asks the sheet to close (succeeded).
class PasswordResetForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY accountChanged)
    // Where the send-code button's haptic goes.
    Q_PROPERTY(AppearanceStore *appearance MEMBER m_appearance NOTIFY accountChanged)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(QString codeButtonCaption READ codeButtonCaption NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(CodeCooldown *cooldown READ cooldown CONSTANT)

public:
    explicit PasswordResetForm(QObject *parent = nullptr);

    AccountStore *account() const { return m_account; }
    void setAccount(AccountStore *account);
    bool codeSent() const { return m_codeSent; }
    bool busy() const { return m_busy; }
    QString codeButtonCaption() const;
    CodeCooldown *cooldown() { return &m_cooldown; }

    Q_INVOKABLE void sendCode(const QString &email);
    Q_INVOKABLE void reset(const QString &email, const QString &code, const QString &newPassword,
        const QString &confirm);
    // The tasks take their strings by value: the coroutine outlives the call that started it, and
    // references to the caller's strings could dangle after the first suspension.
    QCoro::Task<> sendCodeTask(QString email);
    QCoro::Task<> resetTask(QString email, QString code, QString newPassword, QString confirm);

Q_SIGNALS:
    // One signal serves codeSent, codeButtonCaption and busy, so a change of one re-reads all
    // three.
    void changed();
    void accountChanged();
    void notice(const QString &text);
    void succeeded();

private:
    // Turns null when the store is destroyed, which the entry points test before they start a
    // task.
    QPointer<AccountStore> m_account;
    AppearanceStore *m_appearance = nullptr;
    bool m_codeSent = false;
    bool m_busy = false;
    CodeCooldown m_cooldown;
};
