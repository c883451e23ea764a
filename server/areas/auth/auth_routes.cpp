/*
 * Serves the public account endpoints: asking for an e-mail code, registering, signing in,
 * refreshing tokens and resetting a password. addAuthRoutes binds each path to its handler through
 * limited, which counts the request before the handler runs. The handlers read the body first,
 * refuse by throwing ApiError, and work through the services held in ServerContext. Registration
 * and reset spend an e-mail code before they open their transaction. Sign-in passes the throttle,
 * the password and the second factor in that order, and starts a session only after all three.
 */
#include "areas/account_security/account_security.h"
#include "areas/admin/audit.h"
#include "areas/auth/auth_area.h"
#include "areas/auth/email_codes.h"
#include "areas/auth/login_throttle.h"
#include "areas/auth/second_factors.h"
#include "areas/auth/sessions.h"
#include "areas/auth/users.h"
#include "areas/chats/starting_chats.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "engine/request_limits.h"
#include "engine/secrets.h"
#include "realtime/event_hub.h"
#include "storage/database.h"

namespace {

using Method = ApiRouter::Method;

// Login does not use this helper: it only normalizes the address, so an implausible one with no
// account ends there as wrong credentials instead of a 422.
QString emailMember(const ApiRequest &request)
{
    const QString email = normalizeEmail(Body::requiredText(request.body, QStringLiteral("email")));
    if (!isPlausibleEmail(email))
        throw ApiError(422, QStringLiteral("invalid_email"));
    return email;
}

// A new password and its confirmation: equal first, then acceptable.
QString newPassword(const ApiRequest &request, const QString &key, const QString &confirmKey)
{
    const QString password = Body::requiredText(request.body, key);
    if (password != Body::requiredText(request.body, confirmKey))
        throw ApiError(400, QStringLiteral("password_mismatch"));
    checkNewPassword(password);
    return password;
}

ApiReply requestEmailCode(ServerContext &context, const ApiRequest &request)
{
    const QString email = emailMember(request);
    const QString purpose = Body::requiredText(request.body, QStringLiteral("purpose"));
    if (!EmailCodes::isKnownPurpose(purpose))
        throw ApiError(422, QStringLiteral("invalid_purpose"));
    // issue throws its own 429 during a cooldown or a lock, so the answer below is built only for
    // a code that was really stored.
    const IssuedEmailCode issued = context.emailCodes.issue(email, purpose);
    QJsonObject answer {
        { QStringLiteral("retry_after_seconds"), issued.retryAfterSeconds },
        { QStringLiteral("attempts_left_before_lockout"), issued.attemptsLeftBeforeLockout },
    };
    // With devCodes off, the code leaves the server only through the outbox and the caller sees
    // just the counters.
    if (context.options.devCodes)
        answer.insert(QStringLiteral("dev_code"), issued.code);
    return answer;
}

ApiReply registerAccount(ServerContext &context, const ApiRequest &request)
{
    const QString email = emailMember(request);
    const QString code = Body::requiredText(request.body, QStringLiteral("code")).trimmed();
    const QString language = Body::optionalText(request.body, QStringLiteral("language"))
                                 .value_or(QStringLiteral("ru"));
    // Language and password are checked before the code is consumed, so a typing mistake does not
    // cost the user the code.
    if (!isSupportedLanguage(language))
        throw ApiError(422, QStringLiteral("invalid_language"));
    const QString password
        = newPassword(request, QStringLiteral("password"), QStringLiteral("confirm_password"));
    // Hashed before the code is spent, the request's first write, so the hash
    // holds no lock.
    const QString passwordHash = Secrets::hashPassword(password);
    // The code comes first: only someone who reads the mailbox learns that the
    // address already has an account.
    if (!context.emailCodes.consume(email, QStringLiteral("register"), code))
        throw ApiError(400, QStringLiteral("invalid_code"));
    if (context.users.findByEmail(email))
        throw ApiError(409, QStringLiteral("email_taken"));
    // The account, its starting chats and the audit row are committed together. The spent code
    // lies outside this transaction and stays spent even if a later step fails.
    Transaction transaction(context.database);
    const QString userId = context.users.create(email, passwordHash, language);
    joinStartingChats(context, userId);
    Audit::record(context.database, userId, QStringLiteral("auth.registered"),
        QStringLiteral("user:") + userId, { { QStringLiteral("language"), language } });
    transaction.commit();
    // The session starts after the commit, when the user row it belongs to is in place. The 0
    // stands where login passes the number of failures before the sign-in.
    return AccountSecurity::startSession(context, userId, request, 0).toJson();
}

// Takes the count that recordFailure returned. With resetRecommendedAfter at 3, the first two
// failures in a row get the bare code and the third adds reset_recommended.
ApiError invalidCredentials(int failuresInRow)
{
    QJsonObject detail { { QStringLiteral("code"), QStringLiteral("invalid_credentials") } };
    if (failuresInRow >= LoginThrottle::resetRecommendedAfter)
        detail.insert(QStringLiteral("reset_recommended"), true);
    return ApiError(401, detail);
}

// A missing member and one of blanks only both come back as an empty string, which
// requireSecondFactor treats as not given.
QString trimmedMember(const ApiRequest &request, const QString &key)
{
    return Body::optionalText(request.body, key).value_or(QString()).trimmed();
}

// With TOTP on, the password alone does not sign in: a current TOTP code or an
// unused "login" e-mail code must come with it. The client sends the one value
// the user typed under both names, so each is tried in turn.
void requireSecondFactor(ServerContext &context, const UserRecord &user, const ApiRequest &request)
{
    if (!user.twoFactorEnabled)
        return;
    const QString totpCode = trimmedMember(request, QStringLiteral("totp_code"));
    const QString emailCode = trimmedMember(request, QStringLiteral("email_code"));
    if (totpCode.isEmpty() && emailCode.isEmpty())
        throw ApiError(401, QStringLiteral("two_factor_required"));
    // TOTP goes first, so when it is accepted a waiting e-mail code is not spent. When the same
    // value arrives under both names and fails as TOTP, it is also tried as an e-mail code, and a
    // miss there counts against a live "login" code.
    if (!totpCode.isEmpty() && context.secondFactors.acceptTotp(user.id, totpCode))
        return;
    if (!emailCode.isEmpty()
        && context.emailCodes.consume(user.email, QStringLiteral("login"), emailCode))
        return;
    // A wrong second factor adds to the same counter as a wrong password. consume may throw its
    // own 429 before this point, and then no sign-in failure is counted.
    throw invalidCredentials(context.loginThrottle.recordFailure(user.email));
}

// The detail comes in two shapes: a plain string such as "two_factor_required", or an object with
// a "code" member as invalidCredentials builds it. Both are reduced to the bare code for the audit
// row and the comparison.
QString refusalCode(const ApiError &refusal)
{
    return refusal.detail.isObject()
        ? refusal.detail.toObject().value(QStringLiteral("code")).toString()
        : refusal.detail.toString();
}

// A refused sign-in names the account when the address has one, never what
// was typed. Asking for the second factor is a step of a sign-in, not a failure.
void auditFailedSignIn(ServerContext &context, const std::optional<UserRecord> &user,
    const ApiRequest &request, const ApiError &refusal)
{
    const QString reason = refusalCode(refusal);
    if (reason == QLatin1String("two_factor_required"))
        return;
    Audit::record(context.database, user ? std::optional(user->id) : std::nullopt,
        QStringLiteral("auth.sign_in_failed"),
        user ? QStringLiteral("user:") + user->id : QStringLiteral("unknown_account"),
        { { QStringLiteral("reason"), reason },
            { QStringLiteral("ip_prefix"),
                AccountSecurity::ipPrefix(request.client().ipAddress) } });
}

ApiReply login(ServerContext &context, const ApiRequest &request)
{
    const QString email = normalizeEmail(Body::requiredText(request.body, QStringLiteral("email")));
    const QString password = Body::requiredText(request.body, QStringLiteral("password"));
    // The values are not used here, since requireSecondFactor reads them again. An exception from
    // either read leaves before the try block, so it is neither counted as a failure nor audited.
    Body::optionalText(request.body, QStringLiteral("email_code"));
    Body::optionalText(request.body, QStringLiteral("totp_code"));
    const std::optional<UserRecord> user = context.users.findByEmail(email);
    try {
        // This must come before the password check: while the address is locked even the right
        // password is refused. The refusal itself is not counted, so trying during a lock does not
        // prolong it.
        context.loginThrottle.refuseWhenLocked(email);
        // An unknown address still goes through a verification call, and the comma expression then
        // yields false. It is counted and answered like a wrong password, and user is certain to
        // hold a value once matches is true.
        const bool matches = user ? Secrets::verifyPassword(password, user->passwordHash)
                                  : (Secrets::verifyAgainstNothing(password), false);
        if (!matches)
            throw invalidCredentials(context.loginThrottle.recordFailure(email));
        requireSecondFactor(context, *user, request);
    } catch (const ApiError &refusal) {
        // The refusal keeps the request's writes, this row with the counted failure.
        auditFailedSignIn(context, user, request, refusal);
        throw;
    }
    // Read before recordSuccess deletes the row, or the new session would be told of 0 failures.
    // Both lines come after the second factor, so a correct password alone does not clear the
    // count.
    const int failedBefore = context.loginThrottle.failuresInRow(email);
    context.loginThrottle.recordSuccess(email);
    const IssuedTokens tokens
        = AccountSecurity::startSession(context, user->id, request, failedBefore);
    Audit::record(context.database, user->id, QStringLiteral("auth.sign_in"),
        QStringLiteral("user:") + user->id,
        { { QStringLiteral("session_id"), tokens.sessionId },
            { QStringLiteral("second_factor"), user->twoFactorEnabled } });
    return tokens.toJson();
}

// Needs no access token and no address: the refresh token in the body is the only credential, and
// the session store decides on it.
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
    const QString passwordHash = Secrets::hashPassword(password);
    if (!context.emailCodes.consume(email, QStringLiteral("password_reset"), code))
        throw ApiError(400, QStringLiteral("invalid_code"));
    // An address without an account gets the same "invalid_code" as a wrong code, so the answer
    // does not tell the two apart.
    const std::optional<UserRecord> user = context.users.findByEmail(email);
    if (!user)
        throw ApiError(400, QStringLiteral("invalid_code"));
    // The new hash, the end of the old sessions and the audit row belong together: a changed
    // password with the old sessions still alive would defeat the reset.
    Transaction transaction(context.database);
    context.users.setPasswordHash(user->id, passwordHash);
    // Whoever knew the old password may hold a session: none survives the reset.
    const QStringList ended = context.sessions.endAll(user->id);
    Audit::record(context.database, user->id, QStringLiteral("auth.password_reset"),
        QStringLiteral("user:") + user->id,
        { { QStringLiteral("ended_sessions"), int(ended.size()) } });
    transaction.commit();
    // Live connections are told only after the commit, when the sessions have ended in the
    // database too.
    context.realtime.endSessions(ended);
    // Clearing the failures also lifts a password lock, so the user can sign in with the new
    // password at once. No session is started here.
    context.loginThrottle.recordSuccess(email);
    return QJsonObject { { QStringLiteral("status"), QStringLiteral("password_changed") } };
}

// Each account endpoint counts its requests per client address.
ApiRouter::Handler limited(ServerContext &context, const QString &path, ContextHandler handler)
{
    // The path and the handler are copied into the closure but the context is held by reference,
    // so it must outlive the router. The path is the key of the count, which gives each endpoint
    // its own, and an exception from count keeps the handler from running.
    return [&context, path, handler](const ApiRequest &request) {
        context.requestLimits.count(path, request.peerAddress());
        return handler(context, request);
    };
}

} // namespace

// Every route here is a public POST, as its caller has no session yet or is renewing one. A new
// entry in the table gets the request count without further work. The table may go away on return
// because the closures keep their own copies.
void addAuthRoutes(ApiRouter &router, ServerContext &context)
{
    const std::pair<const char *, ContextHandler> routes[] = {
        { "/api/auth/email-code", requestEmailCode },
        { "/api/auth/register", registerAccount },
        { "/api/auth/login", login },
        { "/api/auth/refresh", refresh },
        { "/api/auth/password/reset", resetPassword },
    };
    for (const auto &[path, handler] : routes) {
        const QString pattern = QString::fromLatin1(path);
        router.add(Method::Post, pattern, Access::Public, limited(context, pattern, handler));
    }
}
