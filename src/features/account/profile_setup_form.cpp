/*
 * Saves the profile entered on the setup screen through the account store and keeps the text of
 * the last failure for the screen to show. A call without an account or during a running account
 * operation is dropped.
 */
#include "features/account/profile_setup_form.h"

#include "core/refusal_text.h"
#include "core/while_alive.h"
#include "features/account/account_store.h"
#include "services/errors.h"

void ProfileSetupForm::setAccount(AccountStore *account)
{
    if (m_account == account)
        return;
    m_account = account;
    Q_EMIT accountChanged();
}

void ProfileSetupForm::save(
    const QString &username, const QString &firstName, const QString &lastName)
{
    // The busy flag is the store's, not the form's, so another account operation in progress also
    // holds back a save.
    if (m_account && !m_account->authBusy())
        saveTask(username, firstName, lastName);
}

QCoro::Task<> ProfileSetupForm::saveTask(QString username, QString firstName, QString lastName)
{
    const QString trimmedUsername = username.trimmed();
    if (trimmedUsername.isEmpty()) {
        m_message = QStringLiteral("Username is required.");
        Q_EMIT changed();
        co_return;
    }
    std::optional<QString> failure;
    try {
        // A leading "@" is left for the server, which ignores it.
        co_await whileAlive(this,
            m_account->saveProfileSetup(firstName.trimmed(), lastName.trimmed(), trimmedUsername));
    } catch (const VeluntApiException &error) {
        failure = authErrorMessage(error);
    } catch (const std::exception &error) {
        failure = QStringLiteral("Connection failed: ") + errorText(error);
    }
    // Success raises no signal here; only a failure changes the message.
    if (!failure)
        co_return;
    m_message = *failure;
    Q_EMIT changed();
}
