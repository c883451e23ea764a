#pragma once

#include "core/privacy_settings.h"
#include "core/session.h"
#include "core/store.h"
#include "features/account/account_api.h"
#include "features/account/auth_records.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The way into an account (onboarding, sign-in, registration, profile setup,
// recovery) and the account's own flags: plan, staff level, privacy. Entry
// steps let errors reach the caller: the entry screens turn them into their own
// messages.
class AccountStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(QString authMessage READ authMessage NOTIFY viewChanged)
    Q_PROPERTY(bool authBusy READ authBusy NOTIFY viewChanged)
    Q_PROPERTY(bool onboardingDone READ onboardingDone NOTIFY viewChanged)
    Q_PROPERTY(QString subscriptionTier READ subscriptionTier NOTIFY viewChanged)
    Q_PROPERTY(bool subscriptionPrefixVisible READ subscriptionPrefixVisible NOTIFY viewChanged)
    Q_PROPERTY(qint64 adminLevel READ adminLevel NOTIFY viewChanged)
    Q_PROPERTY(bool adminPrefixVisible READ adminPrefixVisible NOTIFY viewChanged)
    // Administrator level 1 or more.
    Q_PROPERTY(bool staff READ staff NOTIFY viewChanged)
    Q_PROPERTY(VeluntPrivacySettings privacySettings READ privacySettings NOTIFY viewChanged)
    Q_PROPERTY(bool acceptedTerms READ acceptedTerms NOTIFY viewChanged)
    Q_PROPERTY(bool acceptedPrivacy READ acceptedPrivacy NOTIFY viewChanged)

public:
    // What the rest of the app does once an entry step has put a user in place.
    using FollowUp = std::function<QCoro::Task<>()>;

    explicit AccountStore(VeluntSession &session, QObject *parent = nullptr);
    // afterSignIn: the user, their flags and every area's content; afterProfileSaved:
    // the content that depends on the new profile.
    void setFollowUps(FollowUp afterSignIn, FollowUp afterProfileSaved);

    QString authMessage() const { return m_authMessage; }
    bool authBusy() const { return m_authBusy; }
    bool onboardingDone() const { return m_onboardingDone; }
    QString subscriptionTier() const { return m_subscriptionTier; }
    bool subscriptionPrefixVisible() const { return m_subscriptionPrefixVisible; }
    qint64 adminLevel() const { return m_adminLevel; }
    bool adminPrefixVisible() const { return m_adminPrefixVisible; }
    bool staff() const { return m_adminLevel >= 1; }
    VeluntPrivacySettings privacySettings() const { return m_privacySettings; }
    bool acceptedTerms() const { return m_acceptedTerms; }
    bool acceptedPrivacy() const { return m_acceptedPrivacy; }

    QCoro::Task<> loginWithEmail(
        QString email, QString emailCode, QString password, QString totpCode);
    QCoro::Task<> registerWithEmail(
        QString code, QString confirmPassword, QString email, QString password);
    QCoro::Task<EmailCodeResult> requestEmailCode(QString email, QString purpose);
    QCoro::Task<> saveProfileSetup(QString firstName, QString lastName, QString username);
    QCoro::Task<> resetPassword(
        QString code, QString confirmNewPassword, QString email, QString newPassword);
    // The signed-in user's language, plan, staff level and privacy.
    void _syncUserFlags();
    void _setAuthBusy(bool value);
    template <typename Step> QCoro::Task<> _runAuthStep(Step step);

    // A language the user chose becomes the signed-in user's own: the profile
    // is updated with it, so reloading the user (after a privacy save, at the
    // next sign-in) keeps it instead of bringing back an older one. Signed
    // out nothing is sent; registration and profile setup send the language.
    void saveChosenLanguage(const QString &code);
    // The settings the privacy panel shows; the security store loads and saves them.
    void setPrivacySettings(VeluntPrivacySettings settings);
    // After a sign-out: the account's flags as before any sign-in. Onboarding
    // and the legal acceptances belong to the device and stay.
    void resetToSignedOut() override;

    // The plan and the badges shown next to the handle; local until the next
    // load of the user record puts back what the service holds.
    Q_INVOKABLE void setTier(const QString &tier);
    Q_INVOKABLE void toggleSubscriptionPrefix(bool value);
    Q_INVOKABLE void toggleAdminPrefix(bool value);

    // The start-up restore ends onboarding or says why it failed.
    void setOnboardingDone(bool done);
    void setAuthMessage(const QString &message);

    // Ends onboarding once both legal documents are accepted.
    Q_INVOKABLE void finishOnboarding();
    Q_INVOKABLE bool legalAccepted() const { return m_acceptedTerms && m_acceptedPrivacy; }
    Q_INVOKABLE void setAcceptedTerms(bool value);
    Q_INVOKABLE void setAcceptedPrivacy(bool value);
    Q_INVOKABLE QString termsText() const { return termsPreview(m_session.language()); }
    Q_INVOKABLE QString privacyText() const { return privacyPreview(m_session.language()); }

private:
    // Sends the chosen language until the profile has the latest choice; one
    // update at a time, so the server ends with the last.
    QCoro::Task<> sendChosenLanguage();

    VeluntSession &m_session;
    AccountApi m_api;
    FollowUp m_afterSignIn;
    FollowUp m_afterProfileSaved;
    QString m_authMessage;
    bool m_authBusy = false;
    bool m_onboardingDone = false;
    QString m_subscriptionTier = QStringLiteral("free");
    bool m_subscriptionPrefixVisible = false;
    qint64 m_adminLevel = 3;
    bool m_adminPrefixVisible = false;
    VeluntPrivacySettings m_privacySettings;
    bool m_acceptedTerms = false;
    bool m_acceptedPrivacy = false;
    // A choice of language the profile does not have yet.
    std::optional<QString> m_languageToSave;
    bool m_sendingLanguage = false;
};
