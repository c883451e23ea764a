#pragma once

#include "engine/authenticator.h"

class Sessions;
class Users;

// The engine's authenticator over the device sessions and the accounts: a
// bearer token names a live session, the account keeps its admin level.
class TokenAuthenticator final : public Authenticator
{
public:
    TokenAuthenticator(Sessions &sessions, const Users &users);

    AuthUser authenticate(const QByteArray &authorizationHeader) const override;
    // 401 "not_authenticated" when the account behind the session is gone.
    int adminLevel(const AuthUser &caller) const override;

private:
    Sessions &m_sessions;
    const Users &m_users;
};
