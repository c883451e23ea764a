/*
 * Converts the token pair from and to a JSON object, using the same two member names in both
 * directions.
 */
#include "services/token_pair.h"

#include "services/json_decode.h"

TokenPair TokenPair::fromJson(const QJsonObject &json)
{
    return { VeluntJson::requiredText(json, QStringLiteral("access_token")),
        VeluntJson::requiredText(json, QStringLiteral("refresh_token")) };
}

QJsonObject TokenPair::toJson() const
{
    return { { QStringLiteral("access_token"), accessToken },
        { QStringLiteral("refresh_token"), refreshToken } };
}
