// The cloud file endpoints.
#include "features/files/cloud_file_api.h"

#include "services/json_decode.h"

namespace {

const QString filesPath = QStringLiteral("/cloud/files");

// The path of one file, built from the encoded id; downloads append "/download" to it and deletion
// uses it bare.
QString filePath(const QString &id)
{
    return filesPath + QLatin1Char('/') + VeluntApi::pathSegment(id);
}

} // namespace

QCoro::Task<QList<VeluntFileAsset>> CloudFileApi::listCloudFiles()
{
    co_return VeluntJson::decodeList<VeluntFileAsset>(co_await m_api.getList(filesPath));
}

// Strings are taken by value so that the coroutine owns them while it waits. The answer describes
// the stored file and must carry an id, which VeluntFileAsset::fromJson requires.
QCoro::Task<VeluntFileAsset> CloudFileApi::uploadCloudFilePath(
    QString contentLanguage, VeluntApi::Progress onProgress, QString path)
{
    const MultipartFields fields { { QStringLiteral("content_language"), contentLanguage } };
    const QJsonObject answer
        = co_await m_api._sendMultipartFile(filesPath, path, fields, onProgress);
    co_return VeluntFileAsset::fromJson(answer);
}

QCoro::Task<QString> CloudFileApi::downloadCloudFile(
    QString id, QString directory, QString suggestedName, VeluntApi::Progress onProgress)
{
    co_return co_await m_api._downloadToFile(
        filePath(id) + QStringLiteral("/download"), directory, suggestedName, onProgress);
}

// Answers nothing, so a return without an exception is the only sign of success.
QCoro::Task<> CloudFileApi::deleteCloudFile(QString id)
{
    co_await m_api.deleteJson(filePath(id));
}
