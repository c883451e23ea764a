/*
 * Serves the public account endpoints: e-mail codes, registration, login, token refresh and
 * password reset. Handlers read and validate the body first, then check the code or password, and
 * change the account or start a session last; a refusal leaves as a thrown ApiError. Registration
 * and reset need a code issued earlier for the same address and purpose. Login and reset both
 * report to the login throttle, which is keyed by the normalised address.
 */
#include "api_router.h"
#include "email_codes.h"
#include "login_throttle.h"
#include "routes.h"
#include "secrets.h"
#include "sessions.h"
#include "users.h"

namespace {

using Method = QHttpServerRequest::Method;

// Answers the normalised address, so codes, accounts and the throttle are all looked up by the
// same spelling.
QString emailMember(const ApiRequest &request)
{
    const QString email = normalizeEmail(Body::requiredText(request.body, QStringLiteral("email")));
    if (!isPlausibleEmail(email))
        throw ApiError(422, QStringLiteral("invalid_email"));
    return email;
}

// A new password and its confirmation: equal first, then long enough.
QString newPassword(const ApiRequest &request, const QString &key, const QString &confirmKey)
{
    const QString password = Body::requiredText(request.body, key);
    if (password != Body::requiredText(request.body, confirmKey))
        throw ApiError(400, QStringLiteral("password_mismatch"));
    // size() counts UTF-16 units, not visible characters: an emoji outside the basic plane counts
    // as two towards both limits.
    if (password.size() < minPasswordLength)
        throw ApiError(422, QStringLiteral("password_too_short"));
    if (password.size() > maxPasswordLength)
        throw ApiError(422, QStringLiteral("password_too_long"));
    return password;
}

ApiReply requestEmailCode(ServerContext &context, const ApiRequest &request)
{
    const QString email = emailMember(request);
    const QString purpose = Body::requiredText(request.body, QStringLiteral("purpose"));
    // Refused before a code is issued; consume() later names the purpose again, "register" or
    // "password_reset".
    if (!EmailCodes::isKnownPurpose(purpose))
        throw ApiError(422, QStringLiteral("invalid_purpose"));
    const IssuedEmailCode issued = context.emailCodes.issue(email, purpose);
    return QJsonObject {
        { QStringLiteral("retry_after_seconds"), issued.retryAfterSeconds },
        { QStringLiteral("attempts_left_before_lockout"), issued.attemptsLeftBeforeLockout },
        { QStringLiteral("dev_code"), issued.code },
    };
}

ApiReply registerAccount(ServerContext &context, const ApiRequest &request)
{
    const QString email = emailMember(request);
    const QString code = Body::requiredText(request.body, QStringLiteral("code")).trimmed();
    const QString language = Body::optionalText(request.body, QStringLiteral("language"))
                                 .value_or(QStringLiteral("ru"));
    // Language and password are checked before consume() is called, so a mistake in the body is
    // answered without touching the code.
    if (!isSupportedLanguage(language))
        throw ApiError(422, QStringLiteral("invalid_language"));
    const QString password
        = newPassword(request, QStringLiteral("password"), QStringLiteral("confirm_password"));
    // The code comes first: only someone who reads the mailbox learns that the
    // address already has an account.
    if (!context.emailCodes.consume(email, QStringLiteral("register"), code))
        throw ApiError(400, QStringLiteral("invalid_code"));
    if (context.users.findByEmail(email))
        throw ApiError(409, QStringLiteral("email_taken"));
    const QString userId = context.users.create(email, Secrets::hashPassword(password), language);
    return context.sessions.start(userId, request.deviceId()).toJson();
}

ApiError invalidCredentials(int failuresInRow)
{
    QJsonObject detail { { QStringLiteral("code"), QStringLiteral("invalid_credentials") } };
    // Below the threshold the member is absent, not false, so clients must treat a missing
    // "reset_recommended" as no.
    if (failuresInRow >= LoginThrottle::resetRecommendedAfter)
        detail.insert(QStringLiteral("reset_recommended"), true);
    return ApiError(401, detail);
}

ApiReply login(ServerContext &context, const ApiRequest &request)
{
    // Unlike emailMember(), this does not test whether the address is plausible: a malformed one
    // finds no account and ends in the same 401 as a wrong password.
    const QString email = normalizeEmail(Body::requiredText(request.body, QStringLiteral("email")));
    const QString password = Body::requiredText(request.body, QStringLiteral("password"));
    Body::optionalText(request.body, QStringLiteral("email_code"));
    Body::optionalText(request.body, QStringLiteral("totp_code"));
    // Comes before the lookup and the password check, so an attempt refused here costs no key
    // derivation.
    context.loginThrottle.refuseWhenLocked(email);
    const std::optional<UserRecord> user = context.users.findByEmail(email);
    // Without an account the password still goes through a key derivation, so a quick answer does
    // not reveal that the address is unknown. The comma operator drops that call's missing result
    // and yields false.
    const bool matches = user ? Secrets::verifyPassword(password, user->passwordHash)
                              : (Secrets::verifyAgainstNothing(password), false);
    // Failures are recorded for unknown addresses too, so the throttle's count gives both cases
    // the same kind of answer.
    if (!matches)
        throw invalidCredentials(context.loginThrottle.recordFailure(email));
    context.loginThrottle.recordSuccess(email);
    // user holds a value here, because matches can be true only on the branch that found an
    // account.
    return context.sessions.start(user->id, request.deviceId()).toJson();
}

ApiReply refresh(ServerContext &context, const ApiRequest &request)
{
    const QString token = Body::requiredText(request.body, QStringLiteral("refresh_token"));
    return context.sessions.refresh(token).toJson();
}

ApiReply resetPassword(ServerContext &context, const ApiRequest &request)
{
    const QString email = emailMember(request);
    const QString code = Body::requiredText(request.body, QStringLiteral("code")).trimmed();
    const QString password = newPassword(
        request, QStringLiteral("new_password"), QStringLiteral("confirm_new_password"));
    if (!context.emailCodes.consume(email, QStringLiteral("password_reset"), code))
        throw ApiError(400, QStringLiteral("invalid_code"));
    const std::optional<UserRecord> user = context.users.findByEmail(email);
    // Answers exactly as for a wrong code, so the reply does not say that the address has no
    // account.
    if (!user)
        throw ApiError(400, QStringLiteral("invalid_code"));
    context.users.setPasswordHash(user->id, Secrets::hashPassword(password));
    // Reported as a success, as login() does after a right password, since the failures before the
    // reset concerned the old one.
    context.loginThrottle.recordSuccess(email);
    // No session starts here, unlike after registration; the client has to log in with the new
    // password.
    return QJsonObject { { QStringLiteral("status"), QStringLiteral("password_changed") } };
}

} // namespace

void addAuthRoutes(ApiRouter &router, ServerContext &context)
{
    // These routes are public because their callers may have no valid access token yet, or no
    // longer; the handlers check the code, password or refresh token themselves.
    router.add(Method::Post, QStringLiteral("/api/auth/email-code"), Access::Public,
        withContext(context, requestEmailCode));
    router.add(Method::Post, QStringLiteral("/api/auth/register"), Access::Public,
        withContext(context, registerAccount));
    router.add(Method::Post, QStringLiteral("/api/auth/login"), Access::Public,
        withContext(context, login));
    router.add(Method::Post, QStringLiteral("/api/auth/refresh"), Access::Public,
        withContext(context, refresh));
    router.add(Method::Post, QStringLiteral("/api/auth/password/reset"), Access::Public,
        withContext(context, resetPassword));
}
