/*
 * Joins sessions and accounts behind the engine's authenticator: the token check is left to
 * Sessions, while the admin level is read from the account on each call, so a changed level counts
 * at once.
 */
#include "areas/auth/token_authenticator.h"

#include "areas/auth/sessions.h"
#include "areas/auth/users.h"

TokenAuthenticator::TokenAuthenticator(Sessions &sessions, const Users &users)
    : m_sessions(sessions)
    , m_users(users)
{ }

AuthUser TokenAuthenticator::authenticate(const QByteArray &authorizationHeader) const
{
    return m_sessions.authenticate(authorizationHeader);
}

int TokenAuthenticator::adminLevel(const AuthUser &caller) const
{
    const std::optional<UserRecord> user = m_users.findById(caller.userId);
    if (!user)
        throw ApiError(401, QStringLiteral("not_authenticated"));
    return user->adminLevel;
}
