#pragma once

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A refusal: answered as {"detail": detail} with the status, and with a
// "retry-after" header when retryAfterSeconds is set.
class ApiError : public std::runtime_error
{
public:
    ApiError(int status, QJsonValue detail, std::optional<qint64> retryAfterSeconds = std::nullopt);

    int status;
    QJsonValue detail;
    std::optional<qint64> retryAfterSeconds;
};

// A refusal whose detail is {"code": code, "retry_after_seconds": seconds}, with
// the same number in the "retry-after" header.
ApiError retryLater(int status, const QString &code, qint64 seconds);

// The signed-in caller, as the bearer token names it.
struct AuthUser
{
    QString userId;
    QString sessionId;
};

// Who is calling, as far as the connection and its headers tell.
struct ClientInfo
{
    QString ipAddress;
    QString userAgent;
};

// What a route handler sees of one request.
struct ApiRequest
{
    const QHttpServerRequest &http;
    QStringList pathArgs; // the {} segments of the route pattern, percent-decoded
    QJsonObject body; // the JSON object body of POST, PUT and PATCH; empty otherwise
    std::optional<AuthUser> auth;

    const AuthUser &user() const;
    QString deviceId() const;
    QString queryValue(const QString &key) const;
    ClientInfo client() const;
};

// A handler's answer: a JSON object or array, 200 unless said otherwise.
struct ApiReply
{
    ApiReply(QJsonObject object, int status = 200);
    ApiReply(QJsonArray array, int status = 200);

    QJsonValue body;
    int status;
};

// Request body members. A missing member or one of the wrong type is refused
// with 422 and the detail "invalid_<key>".
namespace Body {
QString requiredText(const QJsonObject &body, const QString &key);
// Missing or null gives nothing; any other non-text value is refused.
std::optional<QString> optionalText(const QJsonObject &body, const QString &key);
// Missing or null gives an empty list; any other non-list value is refused.
QJsonArray optionalList(const QJsonObject &body, const QString &key);
} // namespace Body

// The longest device identifier kept with a session; longer values are cut.
constexpr qsizetype maxDeviceIdLength = 128;

// The token of an "authorization: Bearer <token>" header, or nothing.
std::optional<QString> bearerToken(const QByteArray &authorizationHeader);

// The header value of a request, matched without regard to letter case.
QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name);
