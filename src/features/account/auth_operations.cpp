// Sign-in, registration, profile setup, recovery and onboarding of VeluntState.
// Unlike feature operations, these let errors reach the caller: the entry
// screens turn them into their own messages.
#include "app/velunt_state.h"

// Each change of the busy flag is announced at once, so screens bound to authBusy can follow the
// start and the end of a step.
void VeluntState::_setAuthBusy(bool value)
{
    authBusy = value;
    notifyListeners();
}

// Runs one account-entry step with authBusy set. On success the sign-in
// message clears; on failure the busy flag drops and the error reaches the caller.
template <typename Step> QCoro::Task<> VeluntState::_runAuthStep(Step step)
{
    _setAuthBusy(true);
    // The step suspends, and the state object can be destroyed before it resumes. After the wait,
    // members may be touched only if this pointer is still set.
    const QPointer<VeluntState> alive(this);
    try {
        co_await step();
    } catch (...) {
        if (alive)
            _setAuthBusy(false);
        // A bare throw passes on the same exception object, so callers can still tell
        // VeluntApiException from other errors.
        throw;
    }
    if (!alive)
        co_return;
    // Cleared before the flag drops, so the single notification from _setAuthBusy covers both
    // changes.
    authMessage = QString();
    _setAuthBusy(false);
}

QCoro::Task<> VeluntState::loginWithEmail(
    QString email, QString emailCode, QString password, QString totpCode)
{
    // Capturing by reference works because this coroutine's frame keeps the parameters until the
    // awaited step ends.
    co_await _runAuthStep([&]() -> QCoro::Task<> {
        tokens = co_await api->login(email, emailCode, password, totpCode);
        co_await _completeSignIn();
    });
}

QCoro::Task<> VeluntState::registerWithEmail(
    QString code, QString confirmPassword, QString email, QString password)
{
    co_await _runAuthStep([&]() -> QCoro::Task<> {
        tokens = co_await api->registerAccount(code, confirmPassword, email, language, password);
        co_await _completeSignIn();
    });
}

// Stays outside _runAuthStep: authBusy is not touched, and a failure leaves authMessage as it was.
QCoro::Task<EmailCodeResult> VeluntState::requestEmailCode(QString email, QString purpose)
{
    const QPointer<VeluntState> alive(this);
    const EmailCodeResult result = co_await api->requestEmailCode(email, purpose);
    if (alive) {
        authMessage = result.devCode ? QStringLiteral("Dev code: ") + *result.devCode
                                     : QStringLiteral("Code sent");
        notifyListeners();
    }
    co_return result;
}

QCoro::Task<> VeluntState::saveProfileSetup(QString firstName, QString lastName, QString username)
{
    co_await _runAuthStep([&]() -> QCoro::Task<> {
        // The check in _runAuthStep comes only after the whole step, so this step needs its own
        // before it writes user.
        const QPointer<VeluntState> alive(this);
        const VeluntUser updated
            = co_await api->updateProfile(firstName, language, lastName, username);
        if (!alive)
            co_return;
        user = updated;
        _syncUserFlags();
        co_await refreshPrimaryData(true);
        co_await refreshChats(true);
    });
}

QCoro::Task<> VeluntState::resetPassword(
    QString code, QString confirmNewPassword, QString email, QString newPassword)
{
    const QPointer<VeluntState> alive(this);
    co_await api->resetPassword(code, confirmNewPassword, email, newPassword);
    if (!alive)
        co_return;
    authMessage = QStringLiteral("Password changed");
    notifyListeners();
}

void VeluntState::finishOnboarding()
{
    // Without both consents the call returns silently and notifies nobody.
    if (!acceptedTerms || !acceptedPrivacy)
        return;
    onboardingDone = true;
    notifyListeners();
}

void VeluntState::setAcceptedTerms(bool value)
{
    acceptedTerms = value;
    notifyListeners();
}

void VeluntState::setAcceptedPrivacy(bool value)
{
    acceptedPrivacy = value;
    notifyListeners();
}
