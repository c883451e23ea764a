#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <optional>

class QNetworkRequest;

// What came back for one request.
struct HttpAnswer
{
    std::optional<int> status; // nothing when no answer came
    QString errorString; // why, when nothing came
    QByteArray body;
    QByteArray retryAfter; // the "retry-after" header
};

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

private:
    class Worker;

    QThread m_thread;
    Worker *m_worker; // lives on m_thread, owns the network access manager
};
