#pragma once

#include "core/privacy_settings.h"
#include "core/velunt_user.h"
#include "features/account/auth_records.h"
#include "features/security/security_records.h"
#include "services/velunt_api.h"

#include <QCoroTask>

#include <optional>

// The security center, credential and privacy endpoints.
// Holds the transport by reference: keep it alive while its requests run.
class SecurityApi
{
public:
    explicit SecurityApi(VeluntApi &api)
        : m_api(api)
    { }

    // The signed-in user as the server now has it (after a credential change).
    QCoro::Task<VeluntUser> me();
    // A code for moving the account to newEmail, mailed to that address.
    QCoro::Task<EmailCodeResult> requestEmailChangeCode(QString newEmail);
    QCoro::Task<VeluntSecuritySummary> securitySummary();
    QCoro::Task<QList<VeluntDeviceSession>> profileDevices();
    QCoro::Task<QList<VeluntSecurityEvent>> securityEvents();
    QCoro::Task<> revokeDeviceSession(QString id);
    QCoro::Task<> revokeOtherDeviceSessions();
    QCoro::Task<> acknowledgeSecurityEvent(QString id);
    // Ends the caller's own session on the server.
    QCoro::Task<> logout();

    QCoro::Task<VeluntTotpSetup> setupTwoFactor(QString currentPassword);
    QCoro::Task<> enableTwoFactor(QString code);
    QCoro::Task<> disableTwoFactor(QString code, QString currentPassword);
    // totp_code goes along only when given and not blank (trimmed).
    QCoro::Task<> changeEmail(
        QString code, QString currentPassword, QString newEmail, std::optional<QString> totpCode);
    QCoro::Task<> changePassword(QString current, QString newPassword, QString confirmation);

    QCoro::Task<VeluntPrivacySettings> profilePrivacy();
    QCoro::Task<VeluntPrivacySettings> updateProfilePrivacy(VeluntPrivacySettings settings);
    // Hits without an id are dropped.
    QCoro::Task<QList<VeluntUserSearchResult>> searchUsers(QString query);

private:
    VeluntApi &m_api;
};
