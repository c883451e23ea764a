#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class MultipartBody;
class QFile;
class QNetworkRequest;

// What came back for one request.
struct HttpAnswer
{
    std::optional<int> status; // nothing when no answer came
    QString errorString; // why, when nothing came
    QByteArray body;
    QByteArray retryAfter; // the "retry-after" header
    QString savedPath; // a download's file, when it was saved
    std::exception_ptr failure; // a local failure: the upload's file or the download's disk
};

// Bytes moved so far and in all (-1 when unknown), told on the calling thread.
using TransferProgress = std::function<void(qint64 done, qint64 total)>;
// Runs on the network thread once a download is answered 2xx: the file to write
// into, open; it may throw.
using DownloadTarget = std::function<std::unique_ptr<QFile>()>;

// Sends requests from a thread of its own. An answer arrives there chunk by
// chunk and is read there; the calling thread gets each whole answer in one
// event, so a long chat's list costs it no copying and no per-chunk work.
class HttpThread : public QObject
{
    Q_OBJECT

public:
    // A request with no bytes either way for stallLimit ends with an error.
    explicit HttpThread(std::chrono::milliseconds stallLimit, QObject *parent = nullptr);
    // Stops the thread; requests still under way never resume their callers.
    ~HttpThread() override;

    QCoro::Task<HttpAnswer> send(QNetworkRequest request, QByteArray method, QByteArray payload);
    // POSTs body, read lazily on the network thread; progress counts the body's bytes sent.
    QCoro::Task<HttpAnswer> upload(
        QNetworkRequest request, std::unique_ptr<MultipartBody> body, TransferProgress onProgress);
    // GETs into the file target opens, chunk by chunk as the answer arrives; an
    // answer outside 2xx is read whole into the body instead. A download that
    // fails in any way removes its file.
    QCoro::Task<HttpAnswer> download(
        QNetworkRequest request, DownloadTarget target, TransferProgress onProgress);

private:
    class Worker;
    template <typename Start> QCoro::Task<HttpAnswer> run(Start start, TransferProgress onProgress);

    QThread m_thread;
    Worker *m_worker; // lives on m_thread, owns the network access manager
};
