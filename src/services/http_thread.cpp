#include "services/http_thread.h"

#include "services/download_sink.h"
#include "services/errors.h"
#include "services/file_transfer.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <atomic>

namespace {

// Waits on the calling thread for one answer; the network thread hands it over
// through a queued call, so it is only ever touched on the calling thread.
// Progress reports are merged: while one is queued, later ones only update the
// figures it will read, so a fast transfer does not flood the calling thread.
class PendingAnswer : public QObject
{
    Q_OBJECT

public:
    explicit PendingAnswer(TransferProgress onProgress, QObject *parent)
        : QObject(parent)
        , m_onProgress(std::move(onProgress))
    { }

    void deliver(HttpAnswer value)
    {
        answer = std::move(value);
        Q_EMIT arrived();
    }

    // Called on the network thread.
    void reportProgress(qint64 done, qint64 total)
    {
        if (!m_onProgress)
            return;
        m_done = done;
        m_total = total;
        if (m_queued.exchange(true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_queued = false;
                m_onProgress(m_done, m_total);
            },
            Qt::QueuedConnection);
    }

    HttpAnswer answer;

Q_SIGNALS:
    void arrived();

private:
    TransferProgress m_onProgress;
    std::atomic<qint64> m_done { 0 };
    std::atomic<qint64> m_total { -1 };
    std::atomic<bool> m_queued { false };
};

void deliver(PendingAnswer *pending, HttpAnswer answer)
{
    QMetaObject::invokeMethod(
        pending,
        [pending, answer = std::move(answer)]() mutable { pending->deliver(std::move(answer)); },
        Qt::QueuedConnection);
}

// The functions below run on the network thread. The pending answer outlives
// the thread: the thread is stopped before the answers waiting on it are deleted.

void deliverWhenFinished(QNetworkReply *reply, PendingAnswer *pending)
{
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, pending] {
        reply->deleteLater();
        deliver(pending, readAnswer(*reply));
    });
}

void startUpload(QNetworkAccessManager &http, const QNetworkRequest &request, MultipartBody *body,
    PendingAnswer *pending)
{
    QNetworkReply *reply = http.post(request, body);
    body->setParent(reply);
    QObject::connect(reply, &QNetworkReply::uploadProgress, pending, &PendingAnswer::reportProgress,
        Qt::DirectConnection);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, pending] {
        reply->deleteLater();
        HttpAnswer answer = readAnswer(*reply);
        if (body->failed()) // the file, not the network, ended the request
            answer.failure = std::make_exception_ptr(VeluntIoError(body->errorString()));
        deliver(pending, std::move(answer));
    });
}

void startDownload(QNetworkAccessManager &http, const QNetworkRequest &request,
    DownloadTarget target, PendingAnswer *pending)
{
    QNetworkReply *reply = http.get(request);
    auto *sink = new DownloadSink(reply, std::move(target));
    QObject::connect(reply, &QNetworkReply::readyRead, sink, [sink, pending] {
        if (sink->take())
            pending->reportProgress(sink->received(), sink->declaredLength());
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, sink, pending] {
        reply->deleteLater();
        deliver(pending, sink->finish());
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

template <typename Start>
QCoro::Task<HttpAnswer> HttpThread::run(Start start, TransferProgress onProgress)
{
    auto *pending = new PendingAnswer(std::move(onProgress), this);
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, pending, start = std::move(start)]() mutable {
            start(*worker->http, pending);
        });
    co_await qCoro(pending, &PendingAnswer::arrived);
    HttpAnswer answer = std::move(pending->answer);
    pending->deleteLater(); // it is still inside its own signal
    co_return answer;
}

QCoro::Task<HttpAnswer> HttpThread::send(
    QNetworkRequest request, QByteArray method, QByteArray payload)
{
    auto start = [request, method, payload](QNetworkAccessManager &http, PendingAnswer *pending) {
        deliverWhenFinished(http.sendCustomRequest(request, method, payload), pending);
    };
    co_return co_await run(std::move(start), {});
}

QCoro::Task<HttpAnswer> HttpThread::upload(
    QNetworkRequest request, std::unique_ptr<MultipartBody> body, TransferProgress onProgress)
{
    body->moveToThread(&m_thread);
    auto start = [request, body = body.release()](QNetworkAccessManager &http,
                     PendingAnswer *pending) { startUpload(http, request, body, pending); };
    co_return co_await run(std::move(start), std::move(onProgress));
}

QCoro::Task<HttpAnswer> HttpThread::download(
    QNetworkRequest request, DownloadTarget target, TransferProgress onProgress)
{
    auto start = [request, target = std::move(target)](
                     QNetworkAccessManager &http, PendingAnswer *pending) mutable {
        startDownload(http, request, std::move(target), pending);
    };
    co_return co_await run(std::move(start), std::move(onProgress));
}

#include "http_thread.moc"
