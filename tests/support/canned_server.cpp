/*
 * Serves each request through a single missing-route handler, since no routes are registered. A
 * request is first copied into a RecordedRequest and appended to requests, then handed to the
 * test's handler, and the CannedAnswer it returns is written at once or after its delay. The
 * handler is looked up per request, so a test may replace it while the server runs.
 */
#include "support/canned_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTimer>

#include <memory>

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    default: return "OTHER";
    }
}

RecordedRequest record(const QHttpServerRequest &request)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    // Percent-encoding is kept and the query joined with '?', so a request for /api/items?limit=5
    // is recorded as exactly that, and count() matches only the same full string.
    recorded.path = request.url().path(QUrl::FullyEncoded);
    if (request.url().hasQuery())
        recorded.path += QLatin1Char('?') + request.url().query(QUrl::FullyEncoded);
    // Lower-casing makes lookups independent of the client's spelling; if a name repeats, the last
    // value replaces earlier ones.
    for (const auto &header : request.headers())
        recorded.headers.insert(header.first.toLower(), header.second);
    recorded.body = request.body();
    return recorded;
}

void answer(QHttpServerResponder &responder, const CannedAnswer &canned)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(canned.status));
    for (const auto &header : canned.headers)
        responder.writeHeader(header.first, header.second);
    responder.writeHeader("Content-Length", QByteArray::number(canned.body.size()));
    responder.writeBody(canned.body);
}

} // namespace

CannedServer::CannedServer(Handler handler)
    : handler(std::move(handler))
{
    m_server.setMissingHandler([this](const QHttpServerRequest &request,
                                      QHttpServerResponder &&responder) {
        requests.append(record(request));
        // Calling an empty std::function would throw, so without a handler the default answer goes
        // out: status 200 and no body.
        const CannedAnswer canned = this->handler ? this->handler(requests.last()) : CannedAnswer{};
        if (canned.delayMs <= 0) {
            answer(responder, canned);
            return;
        }
        // The responder can only be moved, so shared ownership keeps it alive until the timer
        // fires.
        auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
        QTimer::singleShot(canned.delayMs, this, [held, canned] { answer(*held, canned); });
    });
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
}

QString CannedServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/api").arg(m_port);
}

int CannedServer::count(const QString &path) const
{
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const RecordedRequest &r) { return r.path == path; }));
}
