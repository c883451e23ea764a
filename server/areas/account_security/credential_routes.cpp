/*
 * Lets a signed-in user turn TOTP two-factor on and off and change the account's e-mail or
 * password. A handler loads the user, checks the proofs its change demands through the shared
 * login throttle, writes the change, then records a security event and an audit entry; setup only
 * starts an enrolment and records neither. Refusals leave as ApiError, so a step runs only once
 * the checks before it have passed. Switching two-factor on takes two calls in order: setup hands
 * out a secret, and enable confirms it with a first code.
 */
#include "areas/account_security/account_security.h"
#include "areas/account_security/account_security_area.h"
#include "areas/admin/audit.h"
#include "areas/auth/email_codes.h"
#include "areas/auth/login_throttle.h"
#include "areas/auth/second_factors.h"
#include "areas/auth/users.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "engine/secrets.h"
#include "storage/database.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

using Method = ApiRouter::Method;

// Used twice in the otpauth URI, as the label's prefix and as the issuer parameter, so the two
// agree.
const QString issuer = QStringLiteral("Velunt");

// The current password guards every credential change, and with TOTP on a
// current code too. Wrong guesses of either count with the failed sign-ins of
// the address, so a stolen session cannot try them here faster than at the
// sign-in, nor a known password the codes.
void requireCurrentPassword(
    ServerContext &context, const UserRecord &user, const ApiRequest &request)
{
    // Read outside the callback, so only the password comparison itself runs as a guess.
    const QString password = Body::requiredText(request.body, QStringLiteral("current_password"));
    if (!context.loginThrottle.guess(
            user.email, [&] { return Secrets::verifyPassword(password, user.passwordHash); }))
        throw ApiError(400, QStringLiteral("invalid_current_password"));
}

// For an enrolment that is already on; the first code of a new one goes through confirmEnrolment()
// instead. Callers look at twoFactorEnabled before they come here.
void requireTotpCode(ServerContext &context, const UserRecord &user, const QString &code)
{
    if (!context.loginThrottle.guess(
            user.email, [&] { return context.secondFactors.acceptTotp(user.id, code); }))
        throw ApiError(400, QStringLiteral("invalid_totp_code"));
}

// The caller's change of their own account, on the audit trail.
void auditOwnChange(const ApiRequest &request, ServerContext &context, const QString &action,
    const QJsonObject &details = {})
{
    const QString userId = request.user().userId;
    // Actor and target are the same account: for user id 42 the actor is 42 and the target
    // "user:42".
    Audit::record(context.database, userId, action, QStringLiteral("user:") + userId, details);
}

// A missing key and a text of blanks both come out empty, so the caller needs just one isEmpty()
// test.
QString trimmedText(const ApiRequest &request, const QString &key)
{
    return Body::optionalText(request.body, key).value_or(QString()).trimmed();
}

// otpauth://totp/Velunt:<e-mail>?secret=…&issuer=Velunt (Key Uri Format).
QString provisioningUri(const QString &email, const QString &secret)
{
    QUrl uri;
    uri.setScheme(QStringLiteral("otpauth"));
    uri.setHost(QStringLiteral("totp"));
    // The leading slash is required: with a host set, QUrl treats a relative path as invalid and
    // toString() would return an empty text.
    uri.setPath(QLatin1Char('/') + issuer + QLatin1Char(':') + email);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("secret"), secret);
    query.addQueryItem(QStringLiteral("issuer"), issuer);
    // An authenticator app computes its codes from these three parameters, so they must match what
    // the server's check uses; changed on one side alone, the codes no longer agree.
    query.addQueryItem(QStringLiteral("algorithm"), QStringLiteral("SHA1"));
    query.addQueryItem(QStringLiteral("digits"), QStringLiteral("6"));
    query.addQueryItem(QStringLiteral("period"), QStringLiteral("30"));
    uri.setQuery(query);
    // Fully encoded, so a character outside ASCII in the address leaves as percent escapes.
    return uri.toString(QUrl::FullyEncoded);
}

ApiReply setupTwoFactor(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    requireCurrentPassword(context, user, request);
    // An account with two-factor on has to disable it first; a new secret is never begun over a
    // factor in use.
    if (user.twoFactorEnabled)
        throw ApiError(409, QStringLiteral("two_factor_already_enabled"));
    const QString secret = context.secondFactors.beginEnrolment(user.id);
    return QJsonObject { { QStringLiteral("secret"), secret },
        { QStringLiteral("uri"), provisioningUri(user.email, secret) } };
}

// Asks for no password, since setupTwoFactor() demanded it before handing out the secret that this
// code is computed from.
ApiReply enableTwoFactor(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    const QString code = Body::requiredText(request.body, QStringLiteral("code")).trimmed();
    if (user.twoFactorEnabled)
        throw ApiError(409, QStringLiteral("two_factor_already_enabled"));
    // Confirming shares the address's count of wrong guesses with the other checks. A false answer
    // ends in 400 before the event and the audit entry are written.
    if (!context.loginThrottle.guess(
            user.email, [&] { return context.secondFactors.confirmEnrolment(user.id, code); }))
        throw ApiError(400, QStringLiteral("invalid_totp_code"));
    AccountSecurity::recordEvent(
        context.database, request, QStringLiteral("two_factor_enabled"), QStringLiteral("info"));
    auditOwnChange(request, context, QStringLiteral("auth.two_factor_enabled"));
    return QJsonObject { { QStringLiteral("two_factor_enabled"), true } };
}

// Demands the password first and a current code second; between the two, an account without
// two-factor is answered with 409, as there is no code to check.
ApiReply disableTwoFactor(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    const QString code = Body::requiredText(request.body, QStringLiteral("code")).trimmed();
    requireCurrentPassword(context, user, request);
    if (!user.twoFactorEnabled)
        throw ApiError(409, QStringLiteral("two_factor_not_enabled"));
    requireTotpCode(context, user, code);
    context.secondFactors.disable(user.id);
    // The severity is warning where enabling gives info, because this change lowers the account's
    // protection.
    AccountSecurity::recordEvent(context.database, request, QStringLiteral("two_factor_disabled"),
        QStringLiteral("warning"));
    auditOwnChange(request, context, QStringLiteral("auth.two_factor_disabled"));
    return QJsonObject { { QStringLiteral("two_factor_enabled"), false } };
}

// The code proves the new mailbox is the user's; the password (and with TOTP
// on, a current code) proves the account is.
ApiReply changeEmail(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    // Normalized before any use, so the form check, the code's lookup, the search for a taken
    // address and the stored value all work on the same spelling.
    const QString newEmail
        = normalizeEmail(Body::requiredText(request.body, QStringLiteral("new_email")));
    if (!isPlausibleEmail(newEmail))
        throw ApiError(422, QStringLiteral("invalid_new_email"));
    const QString code = Body::requiredText(request.body, QStringLiteral("code")).trimmed();
    requireCurrentPassword(context, user, request);
    if (user.twoFactorEnabled) {
        const QString totpCode = trimmedText(request, QStringLiteral("totp_code"));
        // An absent code gets its own answer before the throttle is asked, so a client can prompt
        // for it and send the request again without a wrong guess being counted.
        if (totpCode.isEmpty())
            throw ApiError(401, QStringLiteral("two_factor_required"));
        requireTotpCode(context, user, totpCode);
    }
    // The code is tied to the new address and to the purpose email_change. It comes after the
    // password and TOTP checks, so a failure there leaves it untouched.
    if (!context.emailCodes.consume(newEmail, QStringLiteral("email_change"), code))
        throw ApiError(400, QStringLiteral("invalid_code"));
    // Asked only after the code, so just a caller with a valid code for the address learns that it
    // is taken. The user's own address is let through, as the search would find their own account.
    if (newEmail != user.email && context.users.findByEmail(newEmail))
        throw ApiError(409, QStringLiteral("email_taken"));
    context.users.setEmail(user.id, newEmail);
    AccountSecurity::recordEvent(
        context.database, request, QStringLiteral("email_changed"), QStringLiteral("warning"));
    // The addresses stay out: staff who read the trail need not know them.
    auditOwnChange(request, context, QStringLiteral("auth.email_changed"));
    return QJsonObject { { QStringLiteral("email"), newEmail } };
}

// A new password ends every other session: whoever knew the old one is out.
ApiReply changePassword(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    const QString password = Body::requiredText(request.body, QStringLiteral("new_password"));
    const QString confirmation
        = Body::requiredText(request.body, QStringLiteral("confirm_new_password"));
    requireCurrentPassword(context, user, request);
    // Both tests of the new password come before the first write, so a refusal leaves the old hash
    // and the other sessions in place.
    if (password != confirmation)
        throw ApiError(400, QStringLiteral("password_mismatch"));
    checkNewPassword(password);
    context.users.setPasswordHash(user.id, Secrets::hashPassword(password));
    // The caller's session id names the one session to keep, so the user stays signed in here.
    // With three live sessions the count is 2.
    const int signedOut = AccountSecurity::revokeOtherSessions(
        context, user.id, request.user().sessionId, QStringLiteral("password_changed"));
    AccountSecurity::recordEvent(
        context.database, request, QStringLiteral("password_changed"), QStringLiteral("warning"));
    auditOwnChange(request, context, QStringLiteral("auth.password_changed"),
        { { QStringLiteral("signed_out_sessions"), signedOut } });
    return QJsonObject { { QStringLiteral("status"), QStringLiteral("password_changed") },
        { QStringLiteral("signed_out_sessions"), signedOut } };
}

} // namespace

// One table gives all these routes the same method and access. The handlers depend on that access,
// since they read request.user() without testing for a signed-in user.
void addCredentialRoutes(ApiRouter &router, ServerContext &context)
{
    const std::pair<const char *, ContextHandler> routes[] = {
        { "/api/auth/2fa/setup", setupTwoFactor },
        { "/api/auth/2fa/enable", enableTwoFactor },
        { "/api/auth/2fa/disable", disableTwoFactor },
        { "/api/auth/email/change", changeEmail },
        { "/api/auth/password/change", changePassword },
    };
    for (const auto &[path, handler] : routes)
        router.add(Method::Post, QString::fromLatin1(path), Access::Authenticated,
            withContext(context, handler));
}
