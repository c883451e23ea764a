#include "services/http_thread.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Waits on the calling thread for one answer; the network thread hands it over
// through a queued call, so it is only ever touched on the calling thread.
class PendingAnswer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void deliver(HttpAnswer value)
    {
        answer = std::move(value);
        Q_EMIT arrived();
    }

    HttpAnswer answer;

Q_SIGNALS:
    void arrived();
};

HttpAnswer answerOf(QNetworkReply &reply)
{
    HttpAnswer answer;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        answer.errorString = reply.errorString();
        return answer;
    }
    answer.status = status.toInt();
    answer.body = reply.readAll();
    answer.retryAfter = reply.rawHeader("retry-after");
    return answer;
}

// Runs on the network thread. The pending answer outlives the thread: the
// thread is stopped before the answers waiting on it are deleted.
void startRequest(QNetworkAccessManager &http, const QNetworkRequest &request,
    const QByteArray &method, const QByteArray &payload, PendingAnswer *pending)
{
    QNetworkReply *reply = http.sendCustomRequest(request, method, payload);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, pending] {
        reply->deleteLater();
        QMetaObject::invokeMethod(
            pending,
            [pending, answer = answerOf(*reply)]() mutable { pending->deliver(std::move(answer)); },
            Qt::QueuedConnection);
    });
}

} // namespace

// The network thread's side: the access manager, created on that thread so its
// internals belong there.
class HttpThread::Worker : public QObject
{
public:
    QNetworkAccessManager *http = nullptr;
};

HttpThread::HttpThread(std::chrono::milliseconds stallLimit, QObject *parent)
    : QObject(parent)
    , m_worker(new Worker)
{
    m_thread.setObjectName(QStringLiteral("Velunt HTTP"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, stallLimit] {
        worker->http = new QNetworkAccessManager(worker);
        worker->http->setTransferTimeout(int(stallLimit.count()));
    });
}

HttpThread::~HttpThread()
{
    m_thread.quit();
    m_thread.wait();
}

QCoro::Task<HttpAnswer> HttpThread::send(
    QNetworkRequest request, QByteArray method, QByteArray payload)
{
    auto *pending = new PendingAnswer(this);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, request, method, payload, pending] {
        startRequest(*worker->http, request, method, payload, pending);
    });
    co_await qCoro(pending, &PendingAnswer::arrived);
    HttpAnswer answer = std::move(pending->answer);
    pending->deleteLater(); // it is still inside its own signal
    co_return answer;
}

#include "http_thread.moc"
