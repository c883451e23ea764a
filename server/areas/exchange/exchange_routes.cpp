// The exchange. An upload is multipart/form-data like a cloud upload (the file
// in the part "upload", the text fields "content_language", "localized_names"
// and "localized_descriptions"), streamed to disk by the engine and held to the
// same limits; it stays its uploader's alone until published. Publishing,
// reacting and saving to the cloud are JSON.
#include "areas/admin/operations.h"
#include "areas/admin/worker_pool.h"
#include "areas/admin/worker_queue.h"
#include "areas/auth/users.h"
#include "areas/books/library_jobs.h"
#include "areas/exchange/exchange.h"
#include "areas/exchange/exchange_area.h"
#include "areas/exchange/exchange_input.h"
#include "areas/exchange/exchange_jobs.h"
#include "areas/files/cloud_files.h"
#include "areas/files/stored_upload.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "engine/multipart_reader.h"
#include "storage/database.h"

#include <QFile>
#include <QUrl>

namespace {

using Method = ApiRouter::Method;

// An uploader's exchange files have a room of the cloud quota's size.
qint64 uploadAllowance(ServerContext &context, const ApiRequest &request)
{
    // With a quota of 100 and 70 used the room is 30. This is an early answer from the committed
    // rows; upload asks the quota again in its transaction, because other uploads may have
    // finished in between.
    const qint64 room
        = context.options.cloudQuotaBytes - context.exchange.usedBytes(request.user().userId);
    return StoredUpload::allowance(request, context.options.maxCloudFileBytes, room);
}

ApiReply feed(ServerContext &context, const ApiRequest &)
{
    return context.exchange.feed();
}

// Walks the parts of the body file, saves the file under a name the server chose, then adds the
// row and queues the classification before one commit. The row is written last, so no row exists
// for bytes that were not saved.
ApiReply upload(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    const Exchange &exchange = context.exchange;
    QFile body(request.bodyFile);
    if (!body.open(QIODevice::ReadOnly))
        throw ApiError(500, QStringLiteral("upload_unreadable"));
    MultipartReader reader(body, *multipartBoundary(request.header("content-type")));
    // These defaults stand for the optional parts: the language stays "und" and both maps stay
    // empty unless their part arrives.
    NewExchangeAsset asset { user.id, QString(), exchange.newStoredName(), QString(),
        QStringLiteral("und"), 0, {}, {} };
    StoredFile stored(exchange.pathOf(asset.storedName));
    bool hasFile = false;
    using namespace ExchangeInput;
    // The parts may come in any order, since the asset is stored only after the loop: a language
    // sent after the file still counts. Parts with other names are passed over.
    while (const std::optional<MultipartPart> part = reader.nextPart()) {
        if (part->name == QLatin1String("content_language")) {
            asset.contentLanguage = StoredUpload::checkedLanguage(reader.readText(64));
        } else if (part->name == QLatin1String("localized_names")) {
            asset.localizedNames = localizedMap(QStringLiteral("localized_names"),
                reader.readText(maxLocalizedFieldBytes), maxTitleLength);
        } else if (part->name == QLatin1String("localized_descriptions")) {
            asset.localizedDescriptions = localizedMap(QStringLiteral("localized_descriptions"),
                reader.readText(maxLocalizedFieldBytes), maxDescriptionLength);
        } else if (part->name == QLatin1String("upload") && part->fileName && !hasFile) {
            // The flag makes the first file win; a later "upload" part is skipped, and so is one
            // that carries no file name.
            hasFile = true;
            asset.originalName = StoredUpload::checkedName(*part->fileName);
            asset.sizeBytes = stored.save(reader, context.options.maxCloudFileBytes);
        }
    }
    if (!hasFile)
        throw ApiError(422, QStringLiteral("missing_upload"));
    // A worker looks at the bytes; the answer waits for its verdict.
    asset.fileType = QStringLiteral("unknown");
    // The sum and the insert share one transaction. With a quota of 100 and 60 used, two uploads
    // of 30 both get past the early check, but the second one here finds 90 + 30 = 120 and is
    // refused.
    Transaction transaction(context.database);
    if (exchange.usedBytes(user.id) + asset.sizeBytes > context.options.cloudQuotaBytes)
        throw StoredUpload::overQuota();
    const QJsonObject json = exchange.addAsset(asset);
    const QString assetId = json.value(QStringLiteral("asset_id")).toString();
    // The payload needs the id that addAsset made, so the job can only be queued after it.
    const QString task = context.operations.queue.enqueue(
        ExchangeJobs::classifyKind, ExchangeJobs::classifyPayload(assetId));
    transaction.commit();
    // Keeping the bytes comes after the commit: if anything above throws, the file is not marked
    // as kept for a row that does not exist.
    stored.keep();
    ApiReply reply(json, 201);
    // The callback runs after this function has returned, so it holds copies of the JSON and the
    // id, and a pointer to the context's exchange rather than to a local. It reads the asset again
    // to pick up the kind the worker set; if the asset is gone by then, the JSON goes out as it
    // was.
    reply.whenCommitted
        = answerAfterTask(context.operations.pool, task, [assets = &exchange, json, assetId] {
              QJsonObject classified = json;
              if (const std::optional<ExchangeAsset> seen = assets->findAsset(assetId))
                  classified.insert(QStringLiteral("file_type"), seen->fileType);
              return ApiReply(classified, 201);
          });
    return reply;
}

ApiReply publish(ServerContext &context, const ApiRequest &request)
{
    const ExchangeDraft draft = ExchangeInput::draftFrom(request.body);
    return ApiReply(context.exchange.publish(request.user().userId, draft), 201);
}

ApiReply react(ServerContext &context, const ApiRequest &request)
{
    return context.exchange.react(request.user().userId, request.pathArgs.value(0),
        ExchangeInput::reactionFrom(request.body));
}

ApiReply download(ServerContext &context, const ApiRequest &request)
{
    // The asset is looked up before the view is counted, so a lookup that throws counts nothing.
    const QString postId = request.pathArgs.value(0);
    const ExchangeAsset asset = context.exchange.assetOfPost(postId);
    context.exchange.countView(postId, request.user().userId);
    // The filename* form takes UTF-8 as percent escapes: "été.pdf" is sent as "%C3%A9t%C3%A9.pdf".
    // Quotes and line breaks are escaped too, so a name cannot break out of the header.
    const QByteArray disposition
        = "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(asset.originalName);
    return ApiReply::fromFile(asset.storedPath, QByteArrayLiteral("application/octet-stream"),
        { { QByteArrayLiteral("content-disposition"), disposition } });
}

// The copy is made before the row that names it, outside the write lock; the
// quota is asked again inside it, so two saves at once cannot both pass.
ApiReply saveToCloud(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    const QString postId = request.pathArgs.value(0);
    const ExchangeAsset asset = context.exchange.assetOfPost(postId);
    const CloudFiles files(context.database, context.options.dataDir);
    // Each call sums the user's rows afresh, which is what makes the second call below worth
    // making.
    const auto overQuota = [&] {
        return files.usedBytes(user.id) + asset.sizeBytes > context.options.cloudQuotaBytes;
    };
    // Refusing here spares copying bytes that could not be kept anyway.
    if (overQuota())
        throw StoredUpload::overQuota();
    const QString storedName = files.newStoredName();
    StoredFile copy(files.pathOf(storedName));
    // QFile::copy does not overwrite: it fails when the target exists, so the stored name must be
    // unused and nothing may create the file beforehand.
    if (!QFile::copy(asset.storedPath, files.pathOf(storedName)))
        throw ApiError(500, QStringLiteral("storage_failed"));
    Transaction transaction(context.database);
    if (overQuota())
        throw StoredUpload::overQuota();
    // The asset's kind goes along, so the copy is not judged by its name again. An asset still
    // marked "unknown" hands on that word, since add falls back to the name only for an empty
    // kind.
    const QJsonObject json = files.add(user.id, asset.originalName, storedName, asset.sizeBytes,
        asset.contentLanguage, asset.fileType);
    // As for a cloud upload: a worker makes the library entry, the answer waits for it.
    const QString task = context.operations.queue.enqueue(LibraryJobs::readMetadataKind,
        LibraryJobs::readMetadataPayload(
            user.id, json.value(QStringLiteral("id")).toString(), asset.contentLanguage));
    transaction.commit();
    copy.keep();
    // Counted after the commit, so a save refused for quota or a failed copy leaves no view.
    context.exchange.countView(postId, user.id);
    ApiReply reply(json, 201);
    reply.whenCommitted
        = answerAfterTask(context.operations.pool, task, [json] { return ApiReply(json, 201); });
    return reply;
}

} // namespace

// Binds the handlers to their paths. The "{}" in a path is the post's id, which the handlers read
// as pathArgs.value(0). The upload route also takes an allowance function, and its lambda holds
// the context by reference, so the context must outlive the router.
void addExchangeRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Get, QStringLiteral("/api/exchange"), Access::Authenticated,
        withContext(context, feed));
    router.addUpload(
        Method::Post, QStringLiteral("/api/exchange/upload"), Access::Authenticated,
        [&context](const ApiRequest &request) { return uploadAllowance(context, request); },
        withContext(context, upload));
    router.add(Method::Post, QStringLiteral("/api/exchange/publish"), Access::Authenticated,
        withContext(context, publish));
    router.add(Method::Post, QStringLiteral("/api/exchange/{}/react"), Access::Authenticated,
        withContext(context, react));
    router.add(Method::Post, QStringLiteral("/api/exchange/{}/save-to-cloud"),
        Access::Authenticated, withContext(context, saveToCloud));
    router.add(Method::Get, QStringLiteral("/api/exchange/{}/download"), Access::Authenticated,
        withContext(context, download));
}
