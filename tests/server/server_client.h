/*
 * Lets a test talk to the server in three ways that all block the caller until there is a result
 * or a timeout. ApiClient sends a request and turns the answer into a Reply, EventListener keeps a
 * WebSocket open and records what arrives, and rawGet() reads one answer from a bare TCP socket to
 * see whether the server hangs up. ApiClient needs setBaseUrl() before its first request. It waits
 * in a nested event loop, so listeners on the same thread go on recording events while a request
 * is under way.
 */
#pragma once

// Plain HTTP and WebSocket access to a running velunt-devserver, without the
// client's own transport, so the server tests see exactly what the server sends.

#include "support/test_support.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

#include <memory>
#include <optional>

// A default Reply, with status 0 and null json, stands for a request that did not finish in time.
struct Reply
{
    int status = 0;
    QJsonValue json;
    QByteArray raw; // the body as it arrived, members in the server's order
    QMap<QByteArray, QByteArray> headers; // lower-case names

    QJsonValue detail() const { return json.toObject().value(QStringLiteral("detail")); }
    QString detailCode() const
    {
        // The detail comes either as plain text or as an object with a code: {"detail":"x"} and
        // {"detail":{"code":"x"}} both give "x". Other shapes give an empty string.
        const QJsonValue value = detail();
        return value.isObject() ? value.toObject().value(QStringLiteral("code")).toString()
                                : value.toString();
    }
    QJsonObject object() const { return json.toObject(); }
    QJsonArray array() const { return json.toArray(); }
};

inline QByteArray bearer(const QString &token)
{
    // Empty stays empty rather than becoming "Bearer ", because send() and rawGet() leave the
    // header out for an empty value.
    return token.isEmpty() ? QByteArray() : "Bearer " + token.toLatin1();
}

inline QString randomPassword()
{
    // Id128 writes the UUID as 32 hex digits, without braces or dashes.
    return QUuid::createUuid().toString(QUuid::Id128);
}

// A signed-in account made for a test.
struct TestAccount
{
    QString email;
    QString password;
    // Empty when the registration failed.
    QString accessToken;
    QString id;
};

class ApiClient
{
public:
    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }

    Reply send(const QByteArray &method, const QString &path, const QByteArray &body = {},
        const QByteArray &authorization = {})
    {
        // Base and path are simply joined, so the path brings its own leading slash and the base
        // must not end in one.
        QNetworkRequest request(QUrl(m_baseUrl + path));
        request.setHeader(
            QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("X-Velunt-Device-Id", "test-device");
        if (!authorization.isEmpty())
            request.setRawHeader("authorization", authorization);
        std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, body));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop ends on the answer or after 15 seconds, whichever is first. With the loop as
        // its context, a timer still pending is dropped when send() returns and cannot fire into a
        // dead object.
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        loop.exec();
        Reply answer;
        if (!reply->isFinished())
            return answer;
        // A connection that failed has no status attribute, which reads as 0, the same as a
        // timeout.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.raw = reply->readAll();
        // A body that is not JSON, or is empty, parses to a null document and ends up as an empty
        // object; only raw tells it from a real {}.
        const QJsonDocument document = QJsonDocument::fromJson(answer.raw);
        answer.json
            = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        for (const auto &[name, value] : reply->rawHeaderPairs())
            answer.headers.insert(name.toLower(), value);
        return answer;
    }

    // Meant for array bodies: a value that is neither array nor object is sent as {}. An argument
    // that is already a QJsonObject picks the overload below.
    Reply post(const QString &path, const QJsonValue &body, const QString &token = {})
    {
        const QJsonDocument document
            = body.isArray() ? QJsonDocument(body.toArray()) : QJsonDocument(body.toObject());
        return send("POST", path, document.toJson(), bearer(token));
    }
    Reply post(const QString &path, const QJsonObject &body, const QString &token = {})
    {
        return send("POST", path, QJsonDocument(body).toJson(), bearer(token));
    }
    Reply patch(const QString &path, const QJsonObject &body, const QString &token)
    {
        return send("PATCH", path, QJsonDocument(body).toJson(), bearer(token));
    }
    Reply get(const QString &path, const QString &token)
    {
        return send("GET", path, {}, bearer(token));
    }

    Reply login(const QString &email, const QString &password, const QJsonObject &extra = {})
    {
        // extra goes in first, so the email and password arguments win over members of the same
        // name in it.
        QJsonObject body = extra;
        body.insert(QStringLiteral("email"), email);
        body.insert(QStringLiteral("password"), password);
        return post(QStringLiteral("/auth/login"), body);
    }

    Reply requestCode(const QString &email, const QString &purpose)
    {
        return post(QStringLiteral("/auth/email-code"),
            QJsonObject {
                { QStringLiteral("email"), email }, { QStringLiteral("purpose"), purpose } });
    }

    Reply registerWithCode(const QString &email, const QString &code, const QString &password)
    {
        return post(QStringLiteral("/auth/register"),
            QJsonObject { { QStringLiteral("email"), email }, { QStringLiteral("code"), code },
                { QStringLiteral("password"), password },
                { QStringLiteral("confirm_password"), password },
                { QStringLiteral("language"), QStringLiteral("en") } });
    }

    // Registers and signs in a new account; an empty token tells of a failure.
    TestAccount registerAccount(const QString &email)
    {
        // The code is read from dev_code in the server's own answer, so no mailbox is needed. No
        // step stops the chain: a missing code is sent on as an empty one, and a refused
        // registration leaves the token empty, so /auth/me is then asked without authorization.
        TestAccount account { email, randomPassword(), {}, {} };
        const QString code = requestCode(email, QStringLiteral("register"))
                                 .object()
                                 .value(QStringLiteral("dev_code"))
                                 .toString();
        account.accessToken = registerWithCode(email, code, account.password)
                                  .object()
                                  .value(QStringLiteral("access_token"))
                                  .toString();
        account.id = get(QStringLiteral("/auth/me"), account.accessToken)
                         .object()
                         .value(QStringLiteral("id"))
                         .toString();
        return account;
    }

private:
    QNetworkAccessManager m_network;
    QString m_baseUrl;
};

inline QByteArray eventsPath(const QString &key)
{
    // Encoding keeps the key within one path segment: "a/b:c" becomes "a%2Fb%3Ac".
    return "/ws/events/" + QUrl::toPercentEncoding(key);
}

// One open event channel that records every JSON object it receives. Every
// event the server sends carries an "event_id" so a repeat can be told; it is
// kept apart (eventIds()), and the events compare without it.
class EventListener
{
public:
    bool open(quint16 port, const QString &key, const QString &token)
    {
        QNetworkRequest request(QUrl(
            QStringLiteral("ws://127.0.0.1:%1").arg(port) + QString::fromLatin1(eventsPath(key))));
        request.setRawHeader("authorization", bearer(token));
        request.setRawHeader("X-Velunt-Device-Id", "test-device");
        // Connected before the socket opens, so that events sent right after the handshake are
        // recorded too.
        QObject::connect(
            &m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString &message) {
                QJsonObject event = QJsonDocument::fromJson(message.toUtf8()).object();
                // take() removes the id from the event before it is stored. Pongs are skipped,
                // which keeps m_eventIds in step with events(): the id at index 2 belongs to the
                // event at index 2.
                if (event.value(QStringLiteral("type")).toString() != QLatin1String("pong"))
                    m_eventIds.append(event.take(QStringLiteral("event_id")).toString());
                m_received.append(event);
            });
        m_socket.open(request);
        return waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }

    // Waits until everything the server sent before this call has arrived: the
    // server answers a ping after the events queued ahead of it.
    bool settle()
    {
        // Pongs from earlier calls stay in the record, so the wait is for one more than now: with
        // two recorded, it ends at the third.
        const qsizetype pongs = ofType(QStringLiteral("pong")).size();
        m_socket.sendTextMessage(QStringLiteral("{\"type\":\"ping\"}"));
        return waitUntil([&] { return ofType(QStringLiteral("pong")).size() > pongs; });
    }

    QList<QJsonObject> ofType(const QString &type) const
    {
        QList<QJsonObject> matching;
        for (const QJsonObject &event : m_received) {
            if (event.value(QStringLiteral("type")).toString() == type)
                matching.append(event);
        }
        return matching;
    }

    // Everything received except pongs.
    QList<QJsonObject> events() const
    {
        QList<QJsonObject> all;
        for (const QJsonObject &event : m_received) {
            if (event.value(QStringLiteral("type")).toString() != QLatin1String("pong"))
                all.append(event);
        }
        return all;
    }

    // The "event_id" of each event but the pongs, in the order received; empty
    // for one that came without.
    QStringList eventIds() const { return m_eventIds; }

    void clear()
    {
        // Both lists go together, or the ids would no longer line up with the events. The channel
        // stays open.
        m_received.clear();
        m_eventIds.clear();
    }

    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Waits for the channel to be closed, by either side.
    bool waitUntilClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        // Also true at once for a socket that was never opened.
        return waitUntil(
            [this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeout);
    }
    // The code of the close frame the server sent, once closed.
    QWebSocketProtocol::CloseCode closeCode() const { return m_socket.closeCode(); }
    QString closeReason() const { return m_socket.closeReason(); }

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_received;
    QStringList m_eventIds;
};

// The status line and JSON body of an HTTP answer read straight off a socket,
// and whether the server closed the connection after it.
struct RawAnswer
{
    // Stays 0 when no complete answer arrived.
    int status = 0;
    QJsonObject body;
    bool closedByServer = false;
};

inline RawAnswer rawGet(
    quint16 port, const QByteArray &path, const QByteArray &authorization, bool webSocketUpgrade)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // The key is a fixed value, and the accept header the server derives from it is not checked.
    if (webSocketUpgrade)
        request += "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    if (!authorization.isEmpty())
        request += "Authorization: " + authorization + "\r\n";
    socket.write(request + "\r\n");
    static const QRegularExpression length(
        QStringLiteral("content-length:\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    QByteArray received;
    RawAnswer answer;
    // An answer may come in several pieces, so they are gathered until head and body are whole; 5
    // seconds without new data, or a closed connection, ends the wait.
    while (socket.waitForReadyRead(5000)) {
        received += socket.readAll();
        const qsizetype headerEnd = received.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            continue;
        const QString head = QString::fromLatin1(received.left(headerEnd));
        const QRegularExpressionMatch match = length.match(head);
        // No Content-Length counts as no body, which lets a 101 answer finish at its blank line.
        const qsizetype bodyLength = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        // The 4 is the blank line's \r\n\r\n: with headerEnd 100 and a 20-byte body, 124 bytes
        // must be there.
        if (received.size() < headerEnd + 4 + bodyLength)
            continue;
        answer.status = head.section(QLatin1Char(' '), 1, 1).toInt();
        answer.body = QJsonDocument::fromJson(received.mid(headerEnd + 4, bodyLength)).object();
        break;
    }
    // The state is checked first because waitForDisconnected() returns false on a socket that is
    // already closed. The request never asks for a close, so a true here is the server's own
    // decision; a connection kept open, such as an accepted upgrade, costs the full 3 seconds.
    answer.closedByServer
        = socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(3000);
    return answer;
}

// An events-path request with a WebSocket upgrade: status 101 when accepted.
inline RawAnswer rawUpgrade(quint16 port, const QByteArray &path, const QString &token)
{
    // Only the handshake is tried: the socket is local to rawGet(), so an accepted channel is gone
    // on return.
    return rawGet(port, path, bearer(token), true);
}
