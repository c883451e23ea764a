#pragma once

#include <QJsonObject>
#include <QString>

// The session's access and refresh tokens.
struct TokenPair
{
    QString accessToken;
    QString refreshToken;

    // Both members are required texts; anything else throws VeluntFormatError.
    static TokenPair fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const TokenPair &) const = default;
};
