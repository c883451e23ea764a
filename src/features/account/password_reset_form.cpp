/*
 * Runs the two requests of password recovery as coroutines: one asks for an e-mailed code, the
 * other sends that code with the new password. The invokable entry points drop a call made without
 * an account, during the countdown (code request) or during a reset (reset), and otherwise start
 * the matching task. Each task checks its input first, turns an exception into a text and reports
 * through notice or succeeded. A code request starts the countdown and a successful reset stops
 * it.
 */
#include "features/account/password_reset_form.h"

#include "core/refusal_text.h"
#include "core/while_alive.h"
#include "features/account/account_store.h"
#include "features/appearance/appearance_store.h"
#include "services/errors.h"

PasswordResetForm::PasswordResetForm(QObject *parent)
    : QObject(parent)
{
    // The button caption contains the seconds left, so each change of the countdown must also
    // raise changed, the notify signal of codeButtonCaption.
    connect(&m_cooldown, &CodeCooldown::secondsChanged, this, &PasswordResetForm::changed);
}

void PasswordResetForm::setAccount(AccountStore *account)
{
    if (m_account == account)
        return;
    m_account = account;
    Q_EMIT accountChanged();
}

QString PasswordResetForm::codeButtonCaption() const
{
    // The countdown takes precedence over the sent flag: with 42 seconds left the caption is
    // "42s", and "Resend code" appears once it reaches 0.
    if (m_cooldown.running())
        return QString::number(m_cooldown.seconds()) + QLatin1Char('s');
    return m_codeSent ? QStringLiteral("Resend code") : QStringLiteral("Send code");
}

void PasswordResetForm::sendCode(const QString &email)
{
    if (m_account && !m_cooldown.running())
        sendCodeTask(email);
}

void PasswordResetForm::reset(
    const QString &email, const QString &code, const QString &newPassword, const QString &confirm)
{
    if (m_account && !m_busy)
        resetTask(email, code, newPassword, confirm);
}

QCoro::Task<> PasswordResetForm::sendCodeTask(QString email)
{
    if (m_appearance)
        m_appearance->playHaptic();
    const QString trimmedEmail = email.trimmed();
    // Returns before any request is made, so an empty field costs the user no countdown.
    if (trimmedEmail.isEmpty()) {
        Q_EMIT notice(QStringLiteral("Enter email first."));
        co_return;
    }
    std::optional<EmailCodeResult> result;
    // Seconds to wait after a refusal that names no time of its own. A refusal with retryAfter 45
    // makes it 45; a failed connection makes it 0.
    qint64 refusedWait = 30;
    QString failure;
    try {
        result = co_await whileAlive(
            this, m_account->requestEmailCode(trimmedEmail, QStringLiteral("password_reset")));
    } catch (const VeluntApiException &error) {
        failure = authErrorMessage(error);
        if (error.retryAfter)
            refusedWait = error.retryAfter->count();
    } catch (const std::exception &error) {
        // No answer at all: say so as the sign-in screen does, and allow a retry.
        failure = QStringLiteral("Connection failed: ") + errorText(error);
        refusedWait = 0;
    }
    if (result) {
        m_codeSent = true;
        m_cooldown.start(result->retryAfter.count());
        Q_EMIT changed();
        Q_EMIT notice(result->devCode ? QStringLiteral("Dev code: ") + *result->devCode
                                      : QStringLiteral("Code sent"));
        co_return;
    }
    // The check is needed because start() raises its argument to at least 1: start(0) would still
    // block the button for a second.
    if (refusedWait > 0)
        m_cooldown.start(refusedWait);
    Q_EMIT notice(failure);
}

QCoro::Task<> PasswordResetForm::resetTask(
    QString email, QString code, QString newPassword, QString confirm)
{
    // The passwords are tested untrimmed, so spaces count as characters there, while an e-mail or
    // code made of spaces counts as empty.
    if (email.trimmed().isEmpty() || code.trimmed().isEmpty() || newPassword.isEmpty()
        || confirm.isEmpty()) {
        Q_EMIT notice(QStringLiteral("Fill email, code and both password fields."));
        co_return;
    }
    if (newPassword != confirm) {
        Q_EMIT notice(QStringLiteral("Passwords do not match."));
        co_return;
    }
    // Set before the first suspension, so that reset() drops further calls until the answer is in.
    m_busy = true;
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        co_await whileAlive(
            this, m_account->resetPassword(code.trimmed(), confirm, email.trimmed(), newPassword));
    } catch (const VeluntApiException &error) {
        failure = authErrorMessage(error);
    } catch (const std::exception &error) {
        failure = QStringLiteral("Connection failed: ") + errorText(error);
    }
    // Cleared on success and failure alike, and before the outcome is announced, so that handlers
    // of notice and succeeded find the form idle.
    m_busy = false;
    Q_EMIT changed();
    if (failure) {
        Q_EMIT notice(*failure);
        co_return;
    }
    m_cooldown.stop();
    Q_EMIT succeeded();
}
