/*
 * Turns the raw parts of a request into the values a route handler works with, and builds the
 * answers it gives back. Named headers are all looked up by headerValue, so one matching rule
 * holds throughout. Input that cannot be accepted leaves as a thrown ApiError, which lets a
 * handler read its values one after another without checking each. The ApiReply factories start
 * from a placeholder body and then set the member that carries the real content.
 */
#include "engine/http_util.h"

#include <QHostAddress>
#include <QUrlQuery>

// what() gives only the fixed text "refused"; code that logs or answers the error has to read
// status and detail.
ApiError::ApiError(int status, QJsonValue detail, std::optional<qint64> retryAfterSeconds)
    : std::runtime_error("refused")
    , status(status)
    , detail(std::move(detail))
    , retryAfterSeconds(retryAfterSeconds)
{ }

ApiError retryLater(int status, const QString &code, qint64 seconds)
{
    // At least one second, even when the caller's remainder is 0 or negative: 0 becomes 1, 42
    // stays 42.
    const qint64 wait = std::max<qint64>(seconds, 1);
    return ApiError(status,
        QJsonObject {
            { QStringLiteral("code"), code }, { QStringLiteral("retry_after_seconds"), wait } },
        wait);
}

namespace {

// A header's value as trimmed text. An absent header is an empty text, never a
// null one, which the database stores as NULL.
QString headerText(const ApiRequest &request, const QByteArray &name)
{
    const QString value = QString::fromUtf8(request.header(name)).trimmed();
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace

const AuthUser &ApiRequest::user() const
{
    if (!auth)
        throw ApiError(401, QStringLiteral("not_authenticated"));
    // Refers into this request, so it must not be kept longer than the request lives.
    return *auth;
}

QString ApiRequest::deviceId() const
{
    return headerText(*this, QByteArrayLiteral("x-velunt-device-id")).left(maxDeviceIdLength);
}

QString ApiRequest::queryValue(const QString &key) const
{
    // Form encoding sends a blank as "+" and a real plus as "%2B".
    QString raw
        = QUrlQuery(QString::fromLatin1(head.query)).queryItemValue(key, QUrl::FullyEncoded);
    // Must come before the percent-decoding: "a+b%2Bc" becomes "a b%2Bc" and then "a b+c". Decoded
    // first, the real plus would turn into a blank too.
    raw.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

QByteArray ApiRequest::header(const QByteArray &name) const
{
    return headerValue(head.headers, name);
}

QHostAddress ApiRequest::peerAddress() const
{
    return head.peer;
}

qint64 ApiRequest::contentLength() const
{
    bool numeric = false;
    const qint64 length
        = header(QByteArrayLiteral("content-length")).trimmed().toLongLong(&numeric);
    // An absent header is empty text and fails to parse, so it gives -1 like "abc" or "-5"; a
    // declared "0" stays 0.
    return numeric && length >= 0 ? length : -1;
}

ClientInfo ApiRequest::client() const
{
    constexpr qsizetype maxUserAgentLength = 512;
    return { head.peer.toString(),
        headerText(*this, QByteArrayLiteral("user-agent")).left(maxUserAgentLength) };
}

ApiReply::ApiReply(QJsonObject object, int status)
    : body(std::move(object))
    , status(status)
{ }

ApiReply::ApiReply(QJsonArray array, int status)
    : body(std::move(array))
    , status(status)
{ }

ApiReply ApiReply::fromFile(
    const QString &path, const QByteArray &contentType, HeaderList extraHeaders)
{
    ApiReply reply { QJsonObject {} };
    reply.file = FileBody { path, contentType };
    reply.headers = std::move(extraHeaders);
    return reply;
}

ApiReply ApiReply::fromPages(ListPages pages)
{
    ApiReply reply { QJsonArray {} };
    reply.pages = std::move(pages);
    return reply;
}

ApiReply ApiReply::fromJsonText(QByteArray json, int status)
{
    ApiReply reply { QJsonObject {}, status };
    reply.jsonText = std::move(json);
    return reply;
}

namespace Body {

QString requiredText(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    // A missing member reads as undefined, which is no string either, so one test covers both
    // cases. An empty text passes.
    if (!value.isString())
        throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
    return value.toString();
}

QJsonArray optionalList(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
    return value.toArray();
}

} // namespace Body

bool isFlatObject(const QJsonObject &object)
{
    for (const QJsonValue &value : object) {
        // One level is enough, since deeper nesting has to begin with a member that is itself an
        // object or a list.
        if (value.isObject() || value.isArray())
            return false;
    }
    return true;
}

std::optional<QString> bearerToken(const QByteArray &authorizationHeader)
{
    const QByteArray header = authorizationHeader.trimmed();
    const QByteArray scheme = QByteArrayLiteral("bearer ");
    // The letter case of the scheme is ignored, that of the token kept: "BEARER  aB" gives "aB".
    if (header.size() <= scheme.size() || header.left(scheme.size()).toLower() != scheme)
        return std::nullopt;
    const QString token = QString::fromLatin1(header.mid(scheme.size()).trimmed());
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

QByteArray headerValue(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        // The first match wins; later headers of the same name are not looked at.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}
