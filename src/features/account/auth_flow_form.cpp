/*
 * Turns the entry screen's input into calls on AccountStore and their outcome into one message.
 * The submit path checks the fields locally, awaits registration or login by mode, and reports
 * only failures; a refusal asking for a second factor also opens the code row. The code path asks
 * for an e-mail code and starts the cooldown from the answer or the refusal. State is changed
 * first and announced once through setMessage, so the screen reads it all together.
 */
#include "features/account/auth_flow_form.h"

#include "core/refusal_text.h"
#include "core/while_alive.h"
#include "features/account/account_store.h"
#include "services/errors.h"

AuthFlowForm::AuthFlowForm(QObject *parent)
    : QObject(parent)
{
    // The button caption is computed from the seconds left, so each change of the countdown has to
    // be announced as a change of the form.
    connect(&m_cooldown, &CodeCooldown::secondsChanged, this, &AuthFlowForm::changed);
}

void AuthFlowForm::setAccount(AccountStore *account)
{
    if (m_account == account)
        return;
    m_account = account;
    Q_EMIT accountChanged();
}

void AuthFlowForm::setMode(const QString &mode)
{
    m_mode = mode;
    m_message.clear();
    m_twoFactorRequired = false;
    // The caption returns to "Send code", though a countdown that is still running takes
    // precedence over it.
    m_codeSent = false;
    Q_EMIT changed();
}

bool AuthFlowForm::showCodeRow() const
{
    return m_mode == QLatin1String("register") || m_twoFactorRequired;
}

QString AuthFlowForm::title() const
{
    return m_mode == QLatin1String("login") ? QStringLiteral("Welcome back")
                                            : QStringLiteral("Create Velunt ID");
}

QString AuthFlowForm::codeButtonCaption() const
{
    // With 12 seconds left the caption is "12s", whether or not a code was sent, since a refusal
    // starts the countdown too.
    if (m_cooldown.running())
        return QString::number(m_cooldown.seconds()) + QLatin1Char('s');
    return m_codeSent ? QStringLiteral("Resend") : QStringLiteral("Send code");
}

void AuthFlowForm::setMessage(const QString &message)
{
    m_message = message;
    Q_EMIT changed();
}

void AuthFlowForm::submit(const QString &email, const QString &password, const QString &confirm,
    const QString &emailCode, const QString &secondFactor)
{
    // The account pointer becomes null when the store is destroyed, so it is checked on each
    // submit.
    if (m_account && !m_account->authBusy())
        submitTask(email, password, confirm, emailCode, secondFactor);
}

void AuthFlowForm::sendCode(const QString &email)
{
    if (!m_cooldown.running())
        sendCodeTask(email);
}

// The texts are taken by value: the coroutine outlives the call to submit, whose references may be
// gone after the first wait.
QCoro::Task<> AuthFlowForm::submitTask(
    QString email, QString password, QString confirm, QString emailCode, QString secondFactor)
{
    // Only the e-mail and the codes are trimmed. Spaces in a password count, so one made of spaces
    // alone passes the empty check.
    const QString trimmedEmail = email.trimmed();
    if (trimmedEmail.isEmpty() || password.isEmpty()) {
        setMessage(QStringLiteral("Enter email and password."));
        co_return;
    }
    const bool registering = m_mode != QLatin1String("login");
    if (registering && password != confirm) {
        setMessage(QStringLiteral("Passwords do not match."));
        co_return;
    }
    // Stays empty on success, which ends the task without touching the message; the follow-up
    // inside the account step moves the app on.
    std::optional<QString> failure;
    bool needsSecondFactor = false;
    try {
        if (registering) {
            co_await whileAlive(this,
                m_account->registerWithEmail(emailCode.trimmed(), confirm, trimmedEmail, password));
        } else {
            // One field serves both second factors: it is sent as either.
            const QString factor = secondFactor.trimmed();
            co_await whileAlive(
                this, m_account->loginWithEmail(trimmedEmail, factor, password, factor));
        }
    } catch (const VeluntApiException &error) {
        // The service's detail decides this, not the status. The flag then stays set through later
        // failures, such as a wrong password, until setMode clears it.
        needsSecondFactor = error.detail == QJsonValue(QStringLiteral("two_factor_required"));
        failure = needsSecondFactor ? QStringLiteral(
                      "Two-factor confirmation is required. Send an email code or enter TOTP.")
                                    : authErrorMessage(error);
    } catch (const std::exception &error) {
        failure = QStringLiteral("Connection failed: ") + errorText(error);
    }
    if (!failure)
        co_return;
    // Set before setMessage, whose signal makes the screen read showCodeRow again along with the
    // text.
    if (needsSecondFactor)
        m_twoFactorRequired = true;
    setMessage(*failure);
}

QCoro::Task<> AuthFlowForm::sendCodeTask(QString email)
{
    const QString trimmedEmail = email.trimmed();
    if (trimmedEmail.isEmpty()) {
        setMessage(QStringLiteral("Enter email first."));
        co_return;
    }
    // The purpose follows the same test as submitTask, so the code asked for fits the step that
    // will use it.
    const QString purpose
        = m_mode == QLatin1String("login") ? QStringLiteral("login") : QStringLiteral("register");
    std::optional<EmailCodeResult> result;
    // Filled only when the service refuses. A refusal with a retry time of 45 blocks the button
    // for 45 seconds, one without for 30; a failed connection leaves it empty and the button can
    // be pressed again at once.
    std::optional<qint64> refusedWait;
    QString failure;
    try {
        result = co_await whileAlive(this, m_account->requestEmailCode(trimmedEmail, purpose));
    } catch (const VeluntApiException &error) {
        failure = authErrorMessage(error);
        // The header, not the body, sets how long the button stays inert.
        refusedWait = error.retryAfter ? error.retryAfter->count() : 30;
    } catch (const std::exception &error) {
        failure = QStringLiteral("Connection failed: ") + errorText(error);
    }
    if (result) {
        // The countdown and the sent flag come before the message, so the caption shows the
        // seconds first and "Resend" once they run out.
        m_cooldown.start(result->retryAfter.count());
        m_codeSent = true;
        setMessage(result->devCode ? QStringLiteral("Dev code: ") + *result->devCode
                                   : QStringLiteral("Code sent. %1 attempts left before lockout.")
                                         .arg(result->attemptsLeftBeforeLockout));
        co_return;
    }
    if (refusedWait)
        m_cooldown.start(*refusedWait);
    setMessage(failure);
}
