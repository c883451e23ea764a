#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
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

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// The head of an HTTP request as it arrived, before any of its body.
struct RequestHead
{
    QByteArray method; // upper case, as sent
    QByteArray path; // percent-encoded, without the query
    QByteArray query; // percent-encoded, without the "?"
    HeaderList headers;
    QHostAddress peer;
};

// Who is calling, as far as the connection and its headers tell; a header the
// client left out is an empty text.
struct ClientInfo
{
    QString ipAddress;
    QString userAgent;
};

// What a route handler sees of one request.
struct ApiRequest
{
    RequestHead head;
    QStringList pathArgs; // the {} segments of the route pattern, percent-decoded
    QJsonObject body; // the JSON object body of POST, PUT and PATCH; empty otherwise
    std::optional<AuthUser> auth;
    // Upload routes only: the file the body was streamed into. The handler may
    // move it away; whatever is left there is removed after the answer.
    QString bodyFile;

    const AuthUser &user() const;
    QString deviceId() const;
    QString queryValue(const QString &key) const;
    // A header's value, the name matched without regard to letter case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    QHostAddress peerAddress() const;
    // The declared body size in bytes, or -1 when none was declared.
    qint64 contentLength() const;
    ClientInfo client() const;
};

// A file answered from disk as it is sent, with its length announced.
struct FileBody
{
    QString path;
    QByteArray contentType;
};

// The elements of a list answer, a page at a time; an empty page ends the list.
using ListPages = std::function<QJsonArray()>;

// A handler's answer: a JSON object or array, 200 unless said otherwise, a file
// streamed from disk (ApiReply::fromFile), or a JSON array sent as it is made
// (ApiReply::fromPages).
struct ApiReply
{
    ApiReply(QJsonObject object, int status = 200);
    ApiReply(QJsonArray array, int status = 200);
    static ApiReply fromFile(
        const QString &path, const QByteArray &contentType, HeaderList extraHeaders = {});
    // The array the pages make, in chunked transfer encoding: each page is asked
    // for on a worker thread once the client has taken the one before, so a long
    // list is never held whole. A page that fails ends the connection before the
    // last chunk, so the client sees a broken answer, never a shorter list.
    static ApiReply fromPages(ListPages pages);
    // A JSON text made by the handler, sent as it is: for an object whose members
    // must go out in an order of the handler's (QJsonObject sorts them by name).
    static ApiReply fromJsonText(QByteArray json, int status = 200);

    QJsonValue body;
    int status;
    std::optional<FileBody> file;
    ListPages pages;
    QByteArray jsonText; // set by fromJsonText only; then body is unused
    HeaderList headers; // sent besides content-type and content-length
    // Set by a handler whose answer waits for what its writes started (work
    // they queued for a background worker): called once the request's writes
    // are committed, its answer sent in place of this one.
    std::function<ApiReply()> whenCommitted;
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

// Whether every member of the object is a plain value (text, number, bool or
// null), with no object or list nested in it. Structured members that others
// decode (message blocks, call signals) are kept to this, so no depth of
// nesting reaches them.
bool isFlatObject(const QJsonObject &object);

// The longest device identifier kept with a session; longer values are cut.
constexpr qsizetype maxDeviceIdLength = 128;

// The token of an "authorization: Bearer <token>" header, or nothing.
std::optional<QString> bearerToken(const QByteArray &authorizationHeader);

// The value of a header in the list, matched without regard to letter case.
QByteArray headerValue(const HeaderList &headers, const QByteArray &name);
