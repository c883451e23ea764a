// Cloud files. Uploads are multipart/form-data with the file in the part
// "upload" and an optional text field "content_language"; the body is streamed
// to disk by the engine and parsed from there, never held whole.
#include "areas/auth/users.h"
#include "areas/files/cloud_files.h"
#include "areas/files/files_area.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "engine/multipart_reader.h"
#include "storage/database.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace {

using Method = ApiRouter::Method;

// Room for the field parts and the part heads around the file's bytes.
constexpr qint64 multipartAllowance = 64 * 1024;

CloudFiles cloudFiles(const ServerContext &context)
{
    return CloudFiles(context.database, context.options.dataDir);
}

ApiError tooLarge()
{
    return ApiError(413, QStringLiteral("file_too_large"));
}

ApiError overQuota()
{
    return ApiError(413, QStringLiteral("storage_quota_exceeded"));
}

// Runs on the head alone: a wrong content type, a file announced (or a body
// declared) beyond the size limit or the owner's free room is refused before
// any of its bytes are read.
qint64 uploadAllowance(ServerContext &context, const ApiRequest &request)
{
    if (!multipartBoundary(request.header("content-type")))
        throw ApiError(415, QStringLiteral("multipart_form_data_required"));
    const qint64 maxFile = context.options.maxCloudFileBytes;
    const qint64 room = std::max<qint64>(
        0, context.options.cloudQuotaBytes - cloudFiles(context).usedBytes(request.user().userId));
    bool announced = false;
    const qint64 fileSize = request.header("x-velunt-file-size").trimmed().toLongLong(&announced);
    const qint64 bodySize = request.contentLength();
    if ((announced && fileSize > maxFile) || bodySize > maxFile + multipartAllowance)
        throw tooLarge();
    if ((announced && fileSize > room) || bodySize > room + multipartAllowance)
        throw overQuota();
    return std::min(maxFile, room) + multipartAllowance;
}

QString checkedLanguage(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
    const QString language = text.trimmed();
    if (language.isEmpty())
        return QStringLiteral("und");
    if (!tag.match(language).hasMatch())
        throw ApiError(422, QStringLiteral("invalid_content_language"));
    return language;
}

QString checkedName(const QString &text)
{
    QString name = text.trimmed();
    if (name.size() > CloudFiles::maxNameLength) {
        qsizetype keep = CloudFiles::maxNameLength;
        if (name.at(keep - 1).isHighSurrogate())
            --keep;
        name.truncate(keep);
    }
    return name.isEmpty() ? QStringLiteral("file") : name;
}

// The stored bytes of an upload until the row that names them is committed.
class StoredFile
{
public:
    explicit StoredFile(QString path)
        : m_file(std::move(path))
    { }
    ~StoredFile()
    {
        if (!m_kept)
            m_file.remove();
    }

    // Copies the part's content into a new file; answers its size.
    qint64 save(MultipartReader &reader, qint64 maxBytes)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw ApiError(500, QStringLiteral("storage_failed"));
        bool tooLong = false;
        bool failed = false;
        const qint64 size = reader.readContent([&](const char *data, qint64 count) {
            tooLong = tooLong || m_file.pos() + count > maxBytes;
            if (!tooLong && !failed)
                failed = m_file.write(data, count) != count;
        });
        failed = failed || !m_file.flush();
        m_file.close();
        if (tooLong)
            throw tooLarge();
        if (failed)
            throw ApiError(500, QStringLiteral("storage_failed"));
        return size;
    }
    void keep() { m_kept = true; }

private:
    QFile m_file;
    bool m_kept = false;
};

ApiReply listFiles(ServerContext &context, const ApiRequest &request)
{
    return cloudFiles(context).list(request.user().userId);
}

ApiReply uploadFile(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    const CloudFiles files = cloudFiles(context);
    QFile body(request.bodyFile);
    if (!body.open(QIODevice::ReadOnly))
        throw ApiError(500, QStringLiteral("upload_unreadable"));
    MultipartReader reader(body, *multipartBoundary(request.header("content-type")));
    QString language = QStringLiteral("und");
    std::optional<QString> name;
    const QString storedName = files.newStoredName();
    StoredFile stored(files.pathOf(storedName));
    qint64 size = 0;
    while (const std::optional<MultipartPart> part = reader.nextPart()) {
        if (part->name == QLatin1String("content_language")) {
            language = checkedLanguage(reader.readText(64));
        } else if (part->name == QLatin1String("upload") && part->fileName && !name) {
            name = checkedName(*part->fileName);
            size = stored.save(reader, context.options.maxCloudFileBytes);
        }
    }
    if (!name)
        throw ApiError(422, QStringLiteral("missing_upload"));
    Transaction transaction(context.database);
    if (files.usedBytes(user.id) + size > context.options.cloudQuotaBytes)
        throw overQuota();
    const QJsonObject json = files.add(user.id, *name, storedName, size, language);
    transaction.commit();
    stored.keep();
    return ApiReply(json, 201);
}

std::optional<CloudFileRecord> ownFile(ServerContext &context, const ApiRequest &request)
{
    return cloudFiles(context).find(request.user().userId, request.pathArgs.value(0));
}

ApiReply downloadFile(ServerContext &context, const ApiRequest &request)
{
    const std::optional<CloudFileRecord> file = ownFile(context, request);
    if (!file)
        throw ApiError(404, QStringLiteral("file_not_found"));
    const QByteArray disposition
        = "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(file->originalName);
    return ApiReply::fromFile(file->storedPath, QByteArrayLiteral("application/octet-stream"),
        { { QByteArrayLiteral("content-disposition"), disposition } });
}

ApiReply deleteFile(ServerContext &context, const ApiRequest &request)
{
    const QString id = request.pathArgs.value(0);
    if (!cloudFiles(context).remove(request.user().userId, id))
        throw ApiError(404, QStringLiteral("file_not_found"));
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("deleted"), true } };
}

} // namespace

void addCloudFileRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Get, QStringLiteral("/api/cloud/files"), Access::Authenticated,
        withContext(context, listFiles));
    router.addUpload(
        Method::Post, QStringLiteral("/api/cloud/files"), Access::Authenticated,
        [&context](const ApiRequest &request) { return uploadAllowance(context, request); },
        withContext(context, uploadFile));
    router.add(Method::Get, QStringLiteral("/api/cloud/files/{}/download"), Access::Authenticated,
        withContext(context, downloadFile));
    router.add(Method::Delete, QStringLiteral("/api/cloud/files/{}"), Access::Authenticated,
        withContext(context, deleteFile));
}
