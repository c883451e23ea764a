// File transfer of the transport: multipart uploads read from disk as they are
// sent, downloads written to disk as they arrive.
#include "services/errors.h"
#include "services/velunt_api.h"

#include <QNetworkRequest>

#include <algorithm>

namespace {

double fraction(qint64 done, qint64 total)
{
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

bool isSuccess(const HttpAnswer &reply)
{
    return !reply.failure && reply.status && *reply.status >= 200 && *reply.status <= 299;
}

} // namespace

QCoro::Task<QJsonObject> VeluntApi::_sendMultipartFile(
    QString path, QString filePath, MultipartFields fields, Progress onProgress)
{
    const auto attempt
        = [=, this] { return _sendMultipartFileOnce(path, filePath, fields, onProgress); };
    co_return co_await withRefreshRetry<QJsonObject>(attempt);
}

// The body declares its length: the network stack then reads the file as the
// socket takes it, where a body of unknown length would be buffered whole.
QCoro::Task<QJsonObject> VeluntApi::_sendMultipartFileOnce(
    QString path, QString filePath, MultipartFields fields, Progress onProgress)
{
    auto body = std::make_unique<MultipartBody>(filePath, fields, MultipartBody::newBoundary());
    const qint64 headSize = body->headSize();
    const qint64 fileSize = body->fileSize();
    QNetworkRequest request(resolve(path));
    _applyHeaders(request, false);
    request.setRawHeader("content-type", body->contentType());
    request.setRawHeader("X-Velunt-File-Size", QByteArray::number(fileSize));
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    onProgress(0.0);
    // Reports before any file byte went out, and Qt's closing (0, 0), say nothing.
    auto fileProgress = [onProgress, headSize, fileSize](qint64 sent, qint64 total) {
        if (fileSize >= 1 && total > 0 && sent > headSize)
            onProgress(fraction(sent - headSize, fileSize));
    };
    HttpAnswer reply = co_await m_http.upload(request, std::move(body), fileProgress);
    const QJsonValue result = co_await resultOf(std::move(reply), Answer::Object);
    onProgress(1.0);
    co_return result.toObject();
}

QCoro::Task<QString> VeluntApi::_downloadToFile(
    QString path, QString directory, QString suggestedName, Progress onProgress)
{
    const auto attempt
        = [=, this] { return _downloadToFileOnce(path, directory, suggestedName, onProgress); };
    co_return co_await withRefreshRetry<QString>(attempt);
}

// Progress starts once the file is open (a refused download reports none) and
// moves only when the answer declared its length.
QCoro::Task<QString> VeluntApi::_downloadToFileOnce(
    QString path, QString directory, QString suggestedName, Progress onProgress)
{
    QNetworkRequest request(resolve(path));
    _applyHeaders(request, false);
    request.setRawHeader("accept", "application/octet-stream");
    auto target
        = [directory, suggestedName] { return _uniqueDownloadFile(directory, suggestedName); };
    auto started = std::make_shared<bool>(false);
    auto received = [onProgress, started](qint64 done, qint64 total) {
        if (!std::exchange(*started, true))
            onProgress(0.0);
        if (total >= 1)
            onProgress(fraction(done, total));
    };
    HttpAnswer reply = co_await m_http.download(request, target, received);
    if (!isSuccess(reply)) {
        co_await resultOf(std::move(reply), Answer::Object);
        throw VeluntNetworkError(QStringLiteral("The download was not saved"));
    }
    if (!*started)
        onProgress(0.0);
    onProgress(1.0);
    co_return reply.savedPath;
}
