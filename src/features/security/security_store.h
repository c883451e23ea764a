#pragma once

#include "core/operation.h"
#include "core/privacy_settings.h"
#include "core/session.h"
#include "core/store.h"
#include "features/account/account_store.h"
#include "features/security/security_api.h"
#include "features/security/security_records.h"
#include "services/errors.h"

#include <QCoroTask>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The security center (device sessions, risk, security events), the credential
// changes with two-factor set-up, and the privacy settings. Results and errors
// show as the notices; no operation lets an error escape. The privacy settings
// themselves are the account's (they come with every user record); this store
// loads and saves them.
class SecurityStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(bool securityBusy READ securityBusy NOTIFY viewChanged)
    Q_PROPERTY(QString securityNotice READ securityNotice NOTIFY viewChanged)
    Q_PROPERTY(qint64 securityActiveSessions READ securityActiveSessions NOTIFY viewChanged)
    Q_PROPERTY(qint64 securityRiskySessions READ securityRiskySessions NOTIFY viewChanged)
    Q_PROPERTY(qint64 securityUnacknowledgedCritical READ securityUnacknowledgedCritical NOTIFY
            viewChanged)
    Q_PROPERTY(QString securityHighestRisk READ securityHighestRisk NOTIFY viewChanged)
    Q_PROPERTY(QVariantList deviceSessions READ deviceSessionsView NOTIFY viewChanged)
    Q_PROPERTY(QVariantList securityEvents READ securityEventsView NOTIFY viewChanged)
    Q_PROPERTY(bool credentialsBusy READ credentialsBusy NOTIFY viewChanged)
    Q_PROPERTY(bool hasTotpSetup READ hasTotpSetup NOTIFY viewChanged)
    Q_PROPERTY(VeluntTotpSetup totpSetup READ totpSetupView NOTIFY viewChanged)
    Q_PROPERTY(bool twoFactorEnabled READ twoFactorEnabled NOTIFY viewChanged)
    Q_PROPERTY(bool privacyBusy READ privacyBusy NOTIFY viewChanged)
    Q_PROPERTY(QString privacyNotice READ privacyNotice NOTIFY viewChanged)

public:
    SecurityStore(VeluntSession &session, AccountStore &account, QObject *parent = nullptr);

    bool securityBusy() const { return m_securityBusy; }
    QString securityNotice() const { return m_securityNotice; }
    qint64 securityActiveSessions() const { return m_securityActiveSessions; }
    qint64 securityRiskySessions() const { return m_securityRiskySessions; }
    qint64 securityUnacknowledgedCritical() const { return m_securityUnacknowledgedCritical; }
    QString securityHighestRisk() const { return m_securityHighestRisk; }
    const QList<VeluntDeviceSession> &deviceSessions() const { return m_deviceSessions; }
    const QList<VeluntSecurityEvent> &securityEvents() const { return m_securityEvents; }
    QVariantList deviceSessionsView() const;
    QVariantList securityEventsView() const;
    bool credentialsBusy() const { return m_credentialsBusy; }
    const std::optional<VeluntTotpSetup> &totpSetup() const { return m_totpSetup; }
    bool hasTotpSetup() const { return m_totpSetup.has_value(); }
    VeluntTotpSetup totpSetupView() const { return m_totpSetup.value_or(VeluntTotpSetup {}); }
    // The current user's flag; off with nobody signed in.
    bool twoFactorEnabled() const;
    bool privacyBusy() const { return m_privacyBusy; }
    QString privacyNotice() const { return m_privacyNotice; }

    // Security center
    QCoro::Task<> refreshSecurity(bool silent = false);
    void _applySecuritySummary(const VeluntSecuritySummary &summary);
    QCoro::Task<> revokeDeviceSession(QString id);
    QCoro::Task<> revokeOtherDeviceSessions();
    QCoro::Task<> acknowledgeSecurityEvent(QString id);

    // Two-factor and credentials
    QCoro::Task<> beginTwoFactorSetup(QString currentPassword);
    QCoro::Task<> enableTwoFactor(QString code);
    QCoro::Task<> disableTwoFactor(QString code, QString currentPassword);
    // The code goes to the new address; its failure reaches the caller.
    QCoro::Task<EmailCodeResult> requestEmailChangeCode(QString newEmail);
    QCoro::Task<> changeAccountEmail(
        QString code, QString currentPassword, QString newEmail, std::optional<QString> totpCode);
    QCoro::Task<> changeAccountPassword(
        QString currentPassword, QString newPassword, QString confirmation);

    // Privacy
    QCoro::Task<> refreshPrivacy(bool silent = false);
    // Shown at once, taken back when the save fails; true when saved.
    QCoro::Task<bool> updatePrivacy(VeluntPrivacySettings settings);
    QCoro::Task<bool> _updatePrivacyList(
        QString kind, std::function<QStringList(const QStringList &)> change);
    QCoro::Task<> addPrivacyUserToList(QString kind, QString handle);
    QCoro::Task<> removePrivacyUserFromList(QString kind, QString userId);

    // Fixtures and tools set a scene through this; the app loads through refreshSecurity.
    void showSecurity(const VeluntSecuritySummary &summary, QList<VeluntDeviceSession> devices,
        QList<VeluntSecurityEvent> events);

    // Everything of the signed-out user goes; nothing of it stays on screen.
    void resetToSignedOut() override;
    // The security summary, then the privacy settings.
    QCoro::Task<> refreshAfterSignIn() override;

    // Starters for QML; the operations never let an error escape.
    Q_INVOKABLE void startRefreshSecurity() { refreshSecurity(); }
    Q_INVOKABLE void startRevokeDeviceSession(const QString &id) { revokeDeviceSession(id); }
    Q_INVOKABLE void startRevokeOtherDeviceSessions() { revokeOtherDeviceSessions(); }
    Q_INVOKABLE void startAcknowledgeSecurityEvent(const QString &id)
    {
        acknowledgeSecurityEvent(id);
    }
    Q_INVOKABLE void startBeginTwoFactorSetup(const QString &password)
    {
        beginTwoFactorSetup(password);
    }
    Q_INVOKABLE void startEnableTwoFactor(const QString &code) { enableTwoFactor(code); }
    Q_INVOKABLE void startDisableTwoFactor(const QString &code, const QString &password)
    {
        disableTwoFactor(code, password);
    }
    // A failure of the code request shows in the security notice.
    Q_INVOKABLE void startRequestEmailChangeCode(const QString &newEmail);
    // withTotp: whether the dialog showed the TOTP field.
    Q_INVOKABLE void startChangeAccountEmail(const QString &code, const QString &password,
        const QString &newEmail, bool withTotp, const QString &totpCode);
    Q_INVOKABLE void startChangeAccountPassword(
        const QString &current, const QString &newPassword, const QString &confirmation)
    {
        changeAccountPassword(current, newPassword, confirmation);
    }
    Q_INVOKABLE void startRefreshPrivacy() { refreshPrivacy(); }
    Q_INVOKABLE void startUpdatePrivacy(const VeluntPrivacySettings &settings)
    {
        updatePrivacy(settings);
    }
    // Copies of the shown settings with one field changed, saved.
    Q_INVOKABLE void startSetPrivacyMode(const QString &area, const QString &mode);
    Q_INVOKABLE void startSetAllowServiceMessages(bool allow);
    Q_INVOKABLE void startAddPrivacyUser(const QString &kind, const QString &handle)
    {
        addPrivacyUserToList(kind, handle);
    }
    Q_INVOKABLE void startRemovePrivacyUser(const QString &kind, const QString &userId)
    {
        removePrivacyUserFromList(kind, userId);
    }

    // View rules the panels share.
    Q_INVOKABLE static QString compactUserAgent(const QString &text);
    Q_INVOKABLE static QString formatSecurityTime(const QString &text);
    Q_INVOKABLE static QString shortUserId(const QString &id);
    Q_INVOKABLE static QColor riskColor(const QString &level, const QColor &primary);
    Q_INVOKABLE static QColor severityColor(
        const QString &severity, const QColor &primary, const QColor &secondary);
    Q_INVOKABLE QString privacyModeLabel(const QString &mode) const;
    // The ids of one list kind of the shown settings.
    Q_INVOKABLE QStringList privacyList(const QString &kind) const;

private:
    OperationStatus securityStatus() { return { &m_securityBusy, &m_securityNotice }; }
    // The credential changes report in the security notice.
    OperationStatus credentialsStatus() { return { &m_credentialsBusy, &m_securityNotice }; }
    OperationStatus privacyStatus() { return { &m_privacyBusy, &m_privacyNotice }; }
    // An operation of this store: failures read as the prefix and the error's text form.
    Operation securityOperation(QString failurePrefix) const;
    // The same for the operations that need a signed-in user.
    Operation signedInOperation(QString failurePrefix) const;
    // The user reloaded and their flags copied, as after a sign-in.
    QCoro::Task<> reloadUser();
    void setSecurityNotice(const QString &notice);

    VeluntSession &m_session;
    AccountStore &m_account;
    SecurityApi m_api;
    bool m_securityBusy = false;
    QString m_securityNotice;
    qint64 m_securityActiveSessions = 0;
    qint64 m_securityRiskySessions = 0;
    qint64 m_securityUnacknowledgedCritical = 0;
    QString m_securityHighestRisk = QStringLiteral("normal");
    QList<VeluntDeviceSession> m_deviceSessions;
    QList<VeluntSecurityEvent> m_securityEvents;
    bool m_credentialsBusy = false;
    std::optional<VeluntTotpSetup> m_totpSetup;
    bool m_privacyBusy = false;
    QString m_privacyNotice;
};
