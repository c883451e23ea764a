/*
 * Relays loopback connections to a target port and records the HTTP request lines that clients
 * send. accept() pairs each client socket with an upstream one, scan() collects the request lines
 * from the client's bytes in m_requests, and settles() waits until that list stops growing.
 * Traffic moves only while the event loop runs.
 */
#include "support/counting_proxy.h"

#include "support/test_support.h"

#include <QTest>

#include <QRegularExpression>
#include <QTcpSocket>

namespace {
// Request lines only: bodies are JSON and a client's WebSocket frames are masked.
const QRegularExpression requestLine(
    QStringLiteral("(GET|POST|PATCH|PUT|DELETE) (/\\S*) HTTP/1\\.1\\r\\n"));
} // namespace

CountingProxy::CountingProxy(quint16 targetPort)
    : m_targetPort(targetPort)
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, &CountingProxy::accept);
}

QString CountingProxy::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort());
}

void CountingProxy::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        auto *upstream = new QTcpSocket(client);
        // Unmatched bytes of this one connection, kept between reads and freed with the client
        // socket.
        auto *pending = new QByteArray;
        connect(client, &QObject::destroyed, [pending] { delete pending; });
        connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream, pending] {
            const QByteArray data = client->readAll();
            // Scanned before being passed on, so a request is recorded before the server can
            // answer it.
            scan(*pending, data);
            upstream->write(data);
        });
        connect(upstream, &QTcpSocket::readyRead, client,
            [client, upstream] { client->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        // A server that is not there refuses the client as it would without the proxy.
        connect(upstream, &QTcpSocket::errorOccurred, client, [client, upstream] {
            if (upstream->state() != QAbstractSocket::ConnectedState)
                client->abort();
        });
        connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
            upstream->disconnectFromHost();
            client->deleteLater();
        });
        upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
        // Blocks until the upstream is connected, so client bytes aren't read before then.
        upstream->waitForConnected(5000);
    }
}

void CountingProxy::scan(QByteArray &pending, const QByteArray &data)
{
    // Keeps the unmatched tail, so a request line split across reads still counts.
    pending += data;
    // Latin-1 maps each byte to one character, so match offsets are also byte offsets.
    const QString text = QString::fromLatin1(pending);
    qsizetype consumed = 0;
    QRegularExpressionMatchIterator matches = requestLine.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        m_requests.append(match.captured(1) + QLatin1Char(' ') + match.captured(2));
        consumed = match.capturedEnd();
    }
    // Drops what was counted and keeps at most 256 bytes: of 1000 with a match ending at 900, the
    // last 100 stay.
    pending = pending.mid(std::max<qsizetype>(consumed, pending.size() - 256));
}

bool CountingProxy::settles(std::chrono::milliseconds quiet)
{
    // No size equals -1, so at least one quiet period passes before success.
    qsizetype seen = -1;
    return waitUntil(
        [&] {
            if (m_requests.size() == seen)
                return true;
            seen = m_requests.size();
            QTest::qWait(int(quiet.count()));
            return false;
        },
        std::chrono::seconds(30));
}
