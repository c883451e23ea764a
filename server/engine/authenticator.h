#pragma once

#include "engine/http_util.h"

#include <QByteArray>

// Who a request's bearer token names, as the engine asks it. The sign-in area
// implements it, so the engine knows nothing of sessions or accounts.
class Authenticator
{
public:
    // The caller of an "authorization" header value; throws the 401 refusal when
    // the token is missing, unknown, expired or its session has ended.
    virtual AuthUser authenticate(const QByteArray &authorizationHeader) const = 0;
    // The caller's administrator level, 0 for everyone who is not staff.
    virtual int adminLevel(const AuthUser &caller) const = 0;

protected:
    ~Authenticator() = default;
};
