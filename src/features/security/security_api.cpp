/*
 * Maps each security, credential and privacy operation to one HTTP request: it builds the path and
 * JSON body, awaits the shared transport and decodes the reply into a record where the caller
 * needs one. Nothing is cached and no error is caught, so failures reach the awaiting store, which
 * words the notice. Parameters are taken by value because a coroutine keeps its own copies while
 * suspended, whereas a reference could outlive its target.
 */
#include "features/security/security_api.h"

#include "services/json_decode.h"

#include <QUrl>

QCoro::Task<VeluntSecuritySummary> SecurityApi::securitySummary()
{
    co_return VeluntSecuritySummary::fromJson(
        co_await m_api.getJson(QStringLiteral("/profile/security/summary")));
}

QCoro::Task<QList<VeluntDeviceSession>> SecurityApi::profileDevices()
{
    co_return VeluntJson::decodeList<VeluntDeviceSession>(
        co_await m_api.getList(QStringLiteral("/profile/devices")));
}

QCoro::Task<QList<VeluntSecurityEvent>> SecurityApi::securityEvents()
{
    // Asks for at most 12 events, so this is a recent extract and not a source for totals; those
    // come from securitySummary.
    co_return VeluntJson::decodeList<VeluntSecurityEvent>(
        co_await m_api.getList(QStringLiteral("/profile/security/events?limit=12")));
}

QCoro::Task<> SecurityApi::revokeDeviceSession(QString id)
{
    // The id goes through pathSegment before it replaces %1, so an id that comes out as 42 gives
    // /profile/devices/42/revoke.
    const QString path
        = QStringLiteral("/profile/devices/%1/revoke").arg(VeluntApi::pathSegment(id));
    // The body is an empty object because the path already names the session. The reply is
    // dropped: ending without an exception is the sign of success.
    co_await m_api.postJson(path, QJsonObject());
}

QCoro::Task<> SecurityApi::revokeOtherDeviceSessions()
{
    co_await m_api.postJson(QStringLiteral("/profile/devices/revoke-others"), QJsonObject());
}

QCoro::Task<> SecurityApi::acknowledgeSecurityEvent(QString id)
{
    const QString path
        = QStringLiteral("/profile/security/events/%1/ack").arg(VeluntApi::pathSegment(id));
    co_await m_api.postJson(path, QJsonObject());
}

QCoro::Task<> SecurityApi::logout()
{
    // Only the server is told; clearing local sign-in state is up to the caller.
    co_await m_api.postJson(QStringLiteral("/auth/logout"), QJsonObject());
}

QCoro::Task<VeluntTotpSetup> SecurityApi::setupTwoFactor(QString currentPassword)
{
    const QJsonObject body { { QStringLiteral("current_password"), currentPassword } };
    // The reply carries the new secret and its URI, which the caller has to keep until
    // enableTwoFactor has accepted a code.
    co_return VeluntTotpSetup::fromJson(
        co_await m_api.postJson(QStringLiteral("/auth/2fa/setup"), body));
}

QCoro::Task<> SecurityApi::enableTwoFactor(QString code)
{
    const QJsonObject body { { QStringLiteral("code"), code } };
    co_await m_api.postJson(QStringLiteral("/auth/2fa/enable"), body);
}

QCoro::Task<> SecurityApi::disableTwoFactor(QString code, QString currentPassword)
{
    const QJsonObject body { { QStringLiteral("code"), code },
        { QStringLiteral("current_password"), currentPassword } };
    co_await m_api.postJson(QStringLiteral("/auth/2fa/disable"), body);
}

QCoro::Task<> SecurityApi::changeEmail(
    QString code, QString currentPassword, QString newEmail, std::optional<QString> totpCode)
{
    QJsonObject body { { QStringLiteral("new_email"), newEmail }, { QStringLiteral("code"), code },
        { QStringLiteral("current_password"), currentPassword } };
    // The optional is tested before it is read. " 123456 " is sent as "123456", while an absent or
    // blank code leaves the key out instead of sending an empty text.
    if (totpCode && !totpCode->trimmed().isEmpty())
        body.insert(QStringLiteral("totp_code"), totpCode->trimmed());
    co_await m_api.postJson(QStringLiteral("/auth/email/change"), body);
}

QCoro::Task<> SecurityApi::changePassword(
    QString current, QString newPassword, QString confirmation)
{
    // The confirmation is sent along and not compared with the new password here.
    const QJsonObject body { { QStringLiteral("current_password"), current },
        { QStringLiteral("new_password"), newPassword },
        { QStringLiteral("confirm_new_password"), confirmation } };
    co_await m_api.postJson(QStringLiteral("/auth/password/change"), body);
}

QCoro::Task<VeluntPrivacySettings> SecurityApi::profilePrivacy()
{
    co_return VeluntPrivacySettings::fromJson(
        co_await m_api.getJson(QStringLiteral("/profile/privacy")));
}

QCoro::Task<VeluntPrivacySettings> SecurityApi::updateProfilePrivacy(VeluntPrivacySettings settings)
{
    const QJsonObject body = settings.toJson();
    // Returns the settings from the reply, not the ones passed in, so the caller can show what was
    // stored.
    co_return VeluntPrivacySettings::fromJson(
        co_await m_api.patchJson(QStringLiteral("/profile/privacy"), body));
}

QCoro::Task<QList<VeluntUserSearchResult>> SecurityApi::searchUsers(QString query)
{
    // Encoding keeps the query inside the q parameter: "a&b" becomes "a%26b" and does not start a
    // second parameter. The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
    const QString path = QStringLiteral("/users/search?q=")
        + QString::fromLatin1(QUrl::toPercentEncoding(query.trimmed()));
    QList<VeluntUserSearchResult> hits
        = VeluntJson::decodeList<VeluntUserSearchResult>(co_await m_api.getList(path));
    // A hit's id is what addPrivacyUserToList stores, so a hit without one could put an empty
    // entry into a privacy list.
    hits.removeIf([](const VeluntUserSearchResult &hit) { return hit.id.isEmpty(); });
    co_return hits;
}

QCoro::Task<VeluntUser> SecurityApi::me()
{
    co_return VeluntUser::fromJson(co_await m_api.getJson(QStringLiteral("/auth/me")));
}

QCoro::Task<EmailCodeResult> SecurityApi::requestEmailChangeCode(QString newEmail)
{
    // The purpose is fixed, as the endpoint's path does not itself say what the code is for.
    const QJsonObject body { { QStringLiteral("email"), newEmail },
        { QStringLiteral("purpose"), QStringLiteral("email_change") } };
    co_return EmailCodeResult::fromJson(
        co_await m_api.postJson(QStringLiteral("/auth/email-code"), body));
}
