/*
 * Runs sign-in, registration, profile setup and password recovery against the account endpoints,
 * and holds the flags that views read. Sign-in, registration and profile setup run under
 * _runAuthStep: they await the endpoint, put its answer into the session, then await a follow-up,
 * so setFollowUps has to come before them. The plan, staff and privacy flags are copied from the
 * session's user by _syncUserFlags. A chosen language takes its own path, through one sending loop
 * that picks up later choices while it runs.
 */
#include "features/account/account_store.h"

#include "core/while_alive.h"

AccountStore::AccountStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
    , m_session(session)
    , m_api(session.api())
{ }

void AccountStore::setFollowUps(FollowUp afterSignIn, FollowUp afterProfileSaved)
{
    m_afterSignIn = std::move(afterSignIn);
    m_afterProfileSaved = std::move(afterProfileSaved);
}

void AccountStore::_syncUserFlags()
{
    // With no user in the session the flags keep their present values; resetToSignedOut is what
    // puts them back.
    const std::optional<VeluntUser> &user = m_session.user();
    if (!user)
        return;
    // A choice still on its way to the profile is newer than the record.
    m_session.adoptLanguage(m_languageToSave.value_or(user->language));
    m_adminLevel = user->adminLevel;
    m_adminPrefixVisible = user->adminPrefixVisible;
    m_subscriptionTier = user->subscriptionTier;
    m_subscriptionPrefixVisible = user->subscriptionPrefixVisible;
    m_privacySettings = user->privacySettings;
    m_session.notifyListeners();
    notifyListeners();
}

void AccountStore::setOnboardingDone(bool done)
{
    m_onboardingDone = done;
    notifyListeners();
}

void AccountStore::setAuthMessage(const QString &message)
{
    m_authMessage = message;
    notifyListeners();
}

void AccountStore::_setAuthBusy(bool value)
{
    m_authBusy = value;
    notifyListeners();
}

// Runs one account-entry step with authBusy set. On success the sign-in
// message clears; on failure the busy flag drops and the error reaches the caller.
template <typename Step> QCoro::Task<> AccountStore::_runAuthStep(Step step)
{
    // Set before the step starts, so a form that checks authBusy turns down a second submit while
    // this one waits.
    _setAuthBusy(true);
    try {
        co_await step();
    } catch (...) {
        _setAuthBusy(false);
        throw;
    }
    // The notification for this change comes from _setAuthBusy below, so views see the cleared
    // message and the dropped busy flag together.
    m_authMessage = QString();
    _setAuthBusy(false);
}

QCoro::Task<> AccountStore::loginWithEmail(
    QString email, QString emailCode, QString password, QString totpCode)
{
    // The lambda captures by reference: the arguments live in this coroutine's frame, which stays
    // suspended until _runAuthStep ends, and the lambda itself lives in that call's step
    // parameter.
    co_await _runAuthStep([&]() -> QCoro::Task<> {
        // The tokens have to be in the session before the follow-up, which loads the user and
        // their content. If the request throws, neither happens.
        m_session.setTokens(
            co_await whileAlive(this, m_api.login(email, emailCode, password, totpCode)));
        co_await whileAlive(this, m_afterSignIn());
    });
}

QCoro::Task<> AccountStore::registerWithEmail(
    QString code, QString confirmPassword, QString email, QString password)
{
    co_await _runAuthStep([&]() -> QCoro::Task<> {
        m_session.setTokens(co_await whileAlive(this,
            m_api.registerAccount(code, confirmPassword, email, m_session.language(), password)));
        co_await whileAlive(this, m_afterSignIn());
    });
}

QCoro::Task<EmailCodeResult> AccountStore::requestEmailCode(QString email, QString purpose)
{
    // The message is written only after an answer, so a failed request leaves the earlier text in
    // place.
    const EmailCodeResult result
        = co_await whileAlive(this, m_api.requestEmailCode(email, purpose));
    m_authMessage = result.devCode ? QStringLiteral("Dev code: ") + *result.devCode
                                   : QStringLiteral("Code sent");
    notifyListeners();
    co_return result;
}

QCoro::Task<> AccountStore::saveProfileSetup(QString firstName, QString lastName, QString username)
{
    co_await _runAuthStep([&]() -> QCoro::Task<> {
        const VeluntUser updated = co_await whileAlive(
            this, m_api.updateProfile(firstName, m_session.language(), lastName, username));
        // _syncUserFlags reads the session's user, so the updated record goes there first; the
        // follow-up then finds both the user and the flags current.
        co_await whileAlive(this, m_session.rememberUser(updated));
        _syncUserFlags();
        co_await whileAlive(this, m_afterProfileSaved());
    });
}

QCoro::Task<> AccountStore::resetPassword(
    QString code, QString confirmNewPassword, QString email, QString newPassword)
{
    // Runs outside _runAuthStep: authBusy stays as it was, no follow-up runs, and an error passes
    // straight to the caller.
    co_await whileAlive(this, m_api.resetPassword(code, confirmNewPassword, email, newPassword));
    m_authMessage = QStringLiteral("Password changed");
    notifyListeners();
}

void AccountStore::finishOnboarding()
{
    if (!m_acceptedTerms || !m_acceptedPrivacy)
        return;
    m_onboardingDone = true;
    notifyListeners();
}

void AccountStore::setAcceptedTerms(bool value)
{
    m_acceptedTerms = value;
    notifyListeners();
}

void AccountStore::setAcceptedPrivacy(bool value)
{
    m_acceptedPrivacy = value;
    notifyListeners();
}

void AccountStore::saveChosenLanguage(const QString &code)
{
    if (!m_session.signedIn())
        return;
    // A running loop reads this value again after its current request, so a second loop is not
    // started.
    m_languageToSave = code;
    if (!m_sendingLanguage)
        sendChosenLanguage();
}

QCoro::Task<> AccountStore::sendChosenLanguage()
{
    m_sendingLanguage = true;
    // A user without a username is skipped, because updateProfile needs one; profile setup sends
    // the language itself.
    while (m_languageToSave && m_session.signedIn() && m_session.user()->username) {
        // A copy, to tell afterwards whether the choice changed during the request. If "ru" is
        // being sent and the user picks "en", the check below finds "en", keeps it, and the next
        // round sends it.
        const QString language = *m_languageToSave;
        // Copied because the session's user can change or go away while the request waits.
        const VeluntUser user = *m_session.user();
        try {
            const VeluntUser updated = co_await whileAlive(
                this, m_api.updateProfile(std::nullopt, language, std::nullopt, *user.username));
            if (m_languageToSave == language)
                m_languageToSave.reset();
            // The answer belongs to the user who was signed in when it was sent; after a switch of
            // accounts it must not replace the new user's record.
            if (m_session.currentUserId() == user.id)
                co_await whileAlive(this, m_session.rememberUser(updated));
        } catch (const std::exception &) {
            // The profile keeps its language; the next reload of the user shows it.
            m_languageToSave.reset();
        }
    }
    // The loop can also end on a sign-out or a missing username with a choice still set. Left
    // there, it would override the record's language in _syncUserFlags.
    m_languageToSave.reset();
    m_sendingLanguage = false;
}

void AccountStore::setPrivacySettings(VeluntPrivacySettings settings)
{
    m_privacySettings = std::move(settings);
    notifyListeners();
}

void AccountStore::resetToSignedOut()
{
    m_authMessage.clear();
    m_authBusy = false;
    m_subscriptionTier = QStringLiteral("free");
    m_subscriptionPrefixVisible = false;
    m_adminLevel = 3;
    m_adminPrefixVisible = false;
    m_privacySettings = VeluntPrivacySettings();
    // Ends a running sending loop at its next check, so the choice is not sent for whoever signs
    // in next. The loop clears m_sendingLanguage itself.
    m_languageToSave.reset();
    notifyListeners();
}

void AccountStore::setTier(const QString &tier)
{
    m_subscriptionTier = tier;
    // The free plan has no badge to show, and toggleSubscriptionPrefix ignores calls on that plan,
    // so the flag cannot be turned back on there.
    if (tier == QLatin1String("free"))
        m_subscriptionPrefixVisible = false;
    notifyListeners();
}

void AccountStore::toggleSubscriptionPrefix(bool value)
{
    if (m_subscriptionTier == QLatin1String("free"))
        return;
    m_subscriptionPrefixVisible = value;
    notifyListeners();
}

void AccountStore::toggleAdminPrefix(bool value)
{
    m_adminPrefixVisible = value;
    notifyListeners();
}
