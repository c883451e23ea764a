#include "features/account/profile_setup_form.h"

#include "app/velunt_state.h"
#include "services/errors.h"

void ProfileSetupForm::setAppState(VeluntState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT appStateChanged();
}

void ProfileSetupForm::save(
    const QString &username, const QString &firstName, const QString &lastName)
{
    if (m_state && !m_state->authBusy)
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
    const QPointer<ProfileSetupForm> alive(this);
    std::optional<QString> failure;
    try {
        // A leading "@" is left for the server, which ignores it.
        co_await m_state->saveProfileSetup(
            firstName.trimmed(), lastName.trimmed(), trimmedUsername);
    } catch (const VeluntApiException &error) {
        failure = authErrorMessage(error);
    } catch (const std::exception &error) {
        failure = QStringLiteral("Connection failed: ") + errorText(error);
    }
    if (!alive || !failure)
        co_return;
    m_message = *failure;
    Q_EMIT changed();
}
