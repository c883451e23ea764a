/*
 * Streams a reply into a file, or reads it whole when the status is outside 2xx. take and finish
 * both start with decide, which makes that choice once and opens the file. The first failure is
 * kept in m_failure for finish to report, and the file survives only if finish reaches m_saved.
 */
#include "services/download_sink.h"

#include "services/errors.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// The most the network stack reads ahead of the file: a slow disk holds the
// transfer back instead of filling memory.
constexpr qint64 readAheadBytes = 1024 * 1024;

bool isSuccess(const QVariant &status)
{
    return status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
}

} // namespace

HttpAnswer readAnswer(QNetworkReply &reply)
{
    HttpAnswer answer;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer came, so only the error text is filled in.
    if (!status.isValid()) {
        answer.errorString = reply.errorString();
        return answer;
    }
    answer.status = status.toInt();
    answer.body = reply.readAll();
    answer.retryAfter = reply.rawHeader("retry-after");
    return answer;
}

DownloadSink::DownloadSink(QNetworkReply *reply, DownloadTarget target)
    : QObject(reply)
    , m_reply(reply)
    , m_target(std::move(target))
{
    reply->setReadBufferSize(readAheadBytes);
}

DownloadSink::~DownloadSink()
{
    // Touches the file alone: as a child of the reply, the sink may be destroyed while the reply
    // is being torn down.
    if (m_file && !m_saved) {
        m_file->close();
        m_file->remove();
    }
}

void DownloadSink::decide()
{
    if (m_decided)
        return;
    m_decided = true;
    if (!isSuccess(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute))) {
        // Zero lifts the limit; take does not read such a body, so a longer one would otherwise
        // stall at the read-ahead size.
        m_reply->setReadBufferSize(0); // a refusal's body is read whole
        return;
    }
    m_saving = true;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    m_declared = length.isValid() ? length.toLongLong() : -1;
    try {
        m_file = m_target();
    } catch (...) {
        fail(std::current_exception());
    }
}

void DownloadSink::fail(std::exception_ptr failure)
{
    // Recorded before the abort, so finish reports the real cause rather than the cancellation
    // that abort leaves on the reply.
    if (!m_failure)
        m_failure = failure;
    if (m_reply->isRunning())
        m_reply->abort();
}

bool DownloadSink::take()
{
    decide();
    if (!m_saving || !m_file || m_failure)
        return false;
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return false;
    // A partial write is a failure too, such as 4096 of 8192 bytes on a full disk.
    if (m_file->write(chunk) != chunk.size()) {
        fail(std::make_exception_ptr(VeluntIoError(m_file->errorString())));
        return false;
    }
    m_received += chunk.size();
    return true;
}

HttpAnswer DownloadSink::discarded(HttpAnswer answer)
{
    if (m_file) {
        m_file->close();
        m_file->remove();
        m_file.reset();
    }
    return answer;
}

bool DownloadSink::closeFile()
{
    // Written data may still sit in QFile's buffer, so a full disk can show up only at this flush.
    if (!m_file->flush())
        return false;
    m_file->close();
    return m_file->error() == QFile::NoError;
}

HttpAnswer DownloadSink::finish()
{
    decide();
    if (!m_saving)
        return readAnswer(*m_reply);
    HttpAnswer answer;
    if (!m_failure && m_reply->error() != QNetworkReply::NoError) {
        answer.errorString = m_reply->errorString();
        return discarded(answer);
    }
    // Fetches what arrived since the last call; a write error here sets m_failure and skips the
    // checks below.
    take();
    // With 1000 bytes declared and 600 received the download fails as cut short; without a
    // declared length (-1) this cannot be checked.
    if (!m_failure && m_declared >= 0 && m_received != m_declared)
        m_failure = std::make_exception_ptr(
            VeluntNetworkError(QStringLiteral("The download ended after %1 of %2 bytes")
                                   .arg(m_received)
                                   .arg(m_declared)));
    if (!m_failure && !closeFile())
        m_failure = std::make_exception_ptr(VeluntIoError(m_file->errorString()));
    if (m_failure) {
        answer.failure = m_failure;
        return discarded(answer);
    }
    m_saved = true;
    answer.status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.savedPath = m_file->fileName();
    return answer;
}
