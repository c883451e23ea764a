/*
 * Composes requests byte by byte, sends them on connections of their own and boils the answers
 * down to values a test can compare. An upload runs from the field list through multipart() and
 * uploadRequest() to rawRequest(); the two builders also work alone, for a body or header upload()
 * would not make. publishBody() only builds JSON and leaves the posting to the caller.
 */
#pragma once

// Requests of the exchange routes over raw loopback HTTP, so the tests see
// exactly what the server answers and can send what no client would.
#include "server/raw_http.h"
#include "server/server_client.h"

#include <QJsonDocument>
#include <QUrl>

#include <utility>

namespace ExchangeRequests {

// Delimiter lines put two more dashes in front, giving "------exchange-test", so the bytes sent
// must not hold such a line themselves.
inline const QByteArray boundary = "----exchange-test";

using Fields = QList<std::pair<QByteArray, QByteArray>>;

// A multipart body with the text fields in order and the file part last.
inline QByteArray multipart(const Fields &fields, const QString &fileName, const QByteArray &bytes)
{
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name
            + "\"\r\n\r\n" + value + "\r\n";
    // A null name leaves the file part out; an empty but non-null one still sends it, with
    // filename="".
    if (!fileName.isNull())
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\""
            + fileName.toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes
            + "\r\n";
    return body + "--" + boundary + "--\r\n";
}

// extraHeaders goes right before the blank line that ends the head, so each header in it must end
// in \r\n.
inline QByteArray uploadRequest(const QString &token, const QByteArray &body,
    const QByteArray &extraHeaders = {},
    const QByteArray &contentType = "multipart/form-data; boundary=" + boundary)
{
    const QByteArray authorization
        = token.isEmpty() ? QByteArray() : "Authorization: Bearer " + token.toLatin1() + "\r\n";
    return requestHead("POST", "/api/exchange/upload",
               authorization + "Content-Type: " + contentType + "\r\nContent-Length: "
                   + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders)
        + body;
}

inline QJsonObject jsonOf(const RawReply &reply)
{
    return QJsonDocument::fromJson(reply.body).object();
}

// "<status> <detail>", the shape of a refusal.
inline QString refusalOf(const RawReply &reply)
{
    // A detail that is an object gives empty text here, leaving the status and a space; the Reply
    // overload also reads the code inside such an object.
    return QStringLiteral("%1 %2")
        .arg(reply.status)
        .arg(jsonOf(reply).value(QStringLiteral("detail")).toString());
}
inline QString refusalOf(const Reply &reply)
{
    return QStringLiteral("%1 %2").arg(reply.status).arg(reply.detailCode());
}

// Uploads bytes under fileName with the client's fields; the answer.
inline RawReply upload(quint16 port, const QString &token, const QString &fileName,
    const QByteArray &bytes, const QByteArray &language = "en")
{
    const Fields fields { { "content_language", language },
        { "localized_names", R"({"en":"Typed title"})" } };
    return rawRequest(port, uploadRequest(token, multipart(fields, fileName, bytes)));
}

inline QJsonObject publishBody(
    const QString &assetId, const QString &title = QStringLiteral("A card"))
{
    return { { QStringLiteral("asset_id"), assetId }, { QStringLiteral("title"), title },
        { QStringLiteral("description"), QStringLiteral("About it") },
        { QStringLiteral("language"), QStringLiteral("en") },
        { QStringLiteral("localized_titles"), QJsonObject() },
        { QStringLiteral("localized_descriptions"), QJsonObject() },
        { QStringLiteral("tags"), QJsonArray { QStringLiteral("one"), QStringLiteral("two") } } };
}

// The path enters the request line as it is, so any percent-encoding is the caller's work. Unlike
// in uploadRequest(), an empty token still sends the Authorization header.
inline RawReply get(quint16 port, const QString &path, const QString &token)
{
    return rawRequest(port,
        requestHead("GET", path.toUtf8(),
            "Authorization: Bearer " + token.toLatin1() + "\r\nConnection: close\r\n"));
}

} // namespace ExchangeRequests
