#pragma once

#include "services/http_thread.h"

#include <QFile>
#include <QObject>

#include <exception>
#include <memory>

class QNetworkReply;

// The status, body and retry-after of a finished reply, or why none came.
HttpAnswer readAnswer(QNetworkReply &reply);

// Writes one download into its file on the network thread, chunk by chunk as
// it arrives. The file is opened once the answer is known to be 2xx; a reply
// that fails, is cut short or cannot be written leaves no file behind, and
// neither does one that is dropped unfinished (the sink dies with its reply).
class DownloadSink : public QObject
{
public:
    DownloadSink(QNetworkReply *reply, DownloadTarget target);
    ~DownloadSink() override;

    // Writes what arrived; true when the file grew.
    bool take();
    // The answer once the reply finished: the saved file, a failure, or the
    // answer outside 2xx read whole.
    HttpAnswer finish();

    qint64 received() const { return m_received; }
    // The answer's content length, -1 when it declared none.
    qint64 declaredLength() const { return m_declared; }

private:
    void decide();
    void fail(std::exception_ptr failure);
    bool closeFile();
    HttpAnswer discarded(HttpAnswer answer);

    QNetworkReply *m_reply;
    DownloadTarget m_target;
    std::unique_ptr<QFile> m_file;
    bool m_decided = false;
    bool m_saving = false;
    bool m_saved = false;
    qint64 m_received = 0;
    qint64 m_declared = -1;
    std::exception_ptr m_failure;
};
