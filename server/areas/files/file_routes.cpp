// Cloud files. Uploads are multipart/form-data with the file in the part
// "upload" and an optional text field "content_language"; the body is streamed
// to disk by the engine and parsed from there, never held whole.
#include "areas/admin/operations.h"
#include "areas/admin/worker_pool.h"
#include "areas/admin/worker_queue.h"
#include "areas/auth/users.h"
#include "areas/books/library_jobs.h"
#include "areas/files/cloud_files.h"
#include "areas/files/files_area.h"
#include "areas/files/stored_upload.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "engine/multipart_reader.h"
#include "storage/database.h"

#include <QFile>
#include <QJsonArray>
#include <QUrl>

namespace {

using Method = ApiRouter::Method;

CloudFiles cloudFiles(const ServerContext &context)
{
    // Made anew for each use; it refers to the context's database and keeps nothing between
    // requests.
    return CloudFiles(context.database, context.options.dataDir);
}

// Runs on the head alone, before any of the body: the file's size against the
// limit and the owner's free room.
qint64 uploadAllowance(ServerContext &context, const ApiRequest &request)
{
    // Only rows already added count, so two uploads under way at once may both be promised the
    // same room. The check in uploadFile's transaction settles which of them fits.
    const qint64 room
        = context.options.cloudQuotaBytes - cloudFiles(context).usedBytes(request.user().userId);
    return StoredUpload::allowance(request, context.options.maxCloudFileBytes, room);
}

ApiReply listFiles(ServerContext &context, const ApiRequest &request)
{
    return cloudFiles(context).list(request.user().userId);
}

// Moves the file from the body on disk to its place in the cloud folder, then adds its row and
// queues the metadata job before one commit. The slow writing is done before the transaction
// starts, so it does not hold up other writers.
ApiReply uploadFile(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    const CloudFiles files = cloudFiles(context);
    QFile body(request.bodyFile);
    if (!body.open(QIODevice::ReadOnly))
        throw ApiError(500, QStringLiteral("upload_unreadable"));
    // The parts are read in sequence from the body file, so that file must stay open for as long
    // as the reader is used.
    MultipartReader reader(body, *multipartBoundary(request.header("content-type")));
    QString language = QStringLiteral("und");
    // Doubles as the mark that a file was seen: the first "upload" part with a file name sets it,
    // and later ones are skipped.
    std::optional<QString> name;
    // The client's name goes into the row alone; the path on disk comes from this one.
    const QString storedName = files.newStoredName();
    StoredFile stored(files.pathOf(storedName));
    qint64 size = 0;
    // The language may come before or after the file, since both are used only once the loop is
    // done.
    while (const std::optional<MultipartPart> part = reader.nextPart()) {
        if (part->name == QLatin1String("content_language")) {
            language = StoredUpload::checkedLanguage(reader.readText(64));
        } else if (part->name == QLatin1String("upload") && part->fileName && !name) {
            name = StoredUpload::checkedName(*part->fileName);
            size = stored.save(reader, context.options.maxCloudFileBytes);
        }
    }
    // Checked before the transaction, so a form without a file writes no row and queues no job.
    if (!name)
        throw ApiError(422, QStringLiteral("missing_upload"));
    Transaction transaction(context.database);
    // A file that fills the quota exactly is accepted: with a quota of 100 and 80 used, 20 passes
    // and 21 is refused.
    if (files.usedBytes(user.id) + size > context.options.cloudQuotaBytes)
        throw StoredUpload::overQuota();
    const QJsonObject json = files.add(user.id, *name, storedName, size, language);
    // A worker reads the file's metadata (a book joins the library); the
    // answer waits for it, so the library the client reloads next holds it.
    const QString task = context.operations.queue.enqueue(LibraryJobs::readMetadataKind,
        LibraryJobs::readMetadataPayload(
            user.id, json.value(QStringLiteral("id")).toString(), language));
    // The order matters: the bytes are kept only once the row that names them is committed, so a
    // throw before this point keeps no file without a row.
    transaction.commit();
    stored.keep();
    ApiReply reply(json, 201);
    // The callback runs after this function has returned, so it holds its own copy of the JSON.
    // That copy was taken before the job ran, so nothing the job changes shows in the answer.
    reply.whenCommitted
        = answerAfterTask(context.operations.pool, task, [json] { return ApiReply(json, 201); });
    return reply;
}

std::optional<CloudFileRecord> ownFile(ServerContext &context, const ApiRequest &request)
{
    // Looks the file up under the signed-in user's id, so the id in the path alone is not enough
    // to reach it.
    return cloudFiles(context).find(request.user().userId, request.pathArgs.value(0));
}

ApiReply downloadFile(ServerContext &context, const ApiRequest &request)
{
    const std::optional<CloudFileRecord> file = ownFile(context, request);
    // An unknown id and another user's file give the same 404, so the answer does not reveal that
    // the file exists.
    if (!file)
        throw ApiError(404, QStringLiteral("file_not_found"));
    // Percent escapes keep any name within the header: a "b".pdf is sent as a%20%22b%22.pdf.
    const QByteArray disposition
        = "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(file->originalName);
    return ApiReply::fromFile(file->storedPath, QByteArrayLiteral("application/octet-stream"),
        { { QByteArrayLiteral("content-disposition"), disposition } });
}

ApiReply deleteFile(ServerContext &context, const ApiRequest &request)
{
    const QString id = request.pathArgs.value(0);
    // False also covers a file that another request removed first, so deleting the same file twice
    // answers 404 the second time.
    if (!cloudFiles(context).remove(request.user().userId, id))
        throw ApiError(404, QStringLiteral("file_not_found"));
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("deleted"), true } };
}

} // namespace

// Binds the handlers to their paths. Listing and uploading share one path and differ by method
// alone. The "{}" is the file's id, read as pathArgs.value(0). The allowance lambda holds the
// context by reference, so the context must outlive the router.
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
