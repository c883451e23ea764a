// Routes for integration tests, added only when the server runs with
// --test-mode; without it their paths answer 404 like any unknown path. They
// take no token and skip the checks a real client goes through, so a test can
// set up what would otherwise need a second device or a mailbox:
//
//   POST /api/test/totp {"email"}
//     Switches TOTP on for the account with a fresh secret and answers
//     {"secret": "<Base32>"}, so the test can compute valid codes. Besides the
//     console line of the level-3 account --seed-demo makes, this is the only
//     place the server ever hands out a TOTP secret.
//
//   POST /api/test/chats {"title", "member_emails": [...], "fail_after_writes"}
//     Creates a group chat whose members are exactly those accounts and answers
//     the chat object as the first of them sees it. With "fail_after_writes"
//     true it fails unexpectedly (500) once the chat is written, so a test can
//     see a failed request leave nothing behind.
//
//   POST /api/test/upload?limit=N (any body, streamed to disk)
//     Takes a body of at most N bytes and answers {"bytes", "sha256"} of what
//     arrived, so a test can see an upload go through without being held.
//
//   GET /api/test/download?bytes=N
//     Answers a file of N bytes (each byte its offset modulo 251), sent from disk.
//
//   POST /api/test/admin-level {"email", "admin_level"}
//     Gives the account that administrator level (0 takes it away).
//
//   POST /api/test/outbox-fault {"channel", "fault"}
//     From now on every delivery of an event on the channel ("user:<id>",
//     "chat:<id>") fails ("fail"), or hangs with its row locked as a stuck
//     deliverer would leave it ("hold"), or neither ("none"; rows held so far
//     stay locked until released). Answers {"fault"}.
//
//   GET /api/test/admin
//     The one administration route there is before the consoles come: level 2
//     (operations) and a live session are needed, like any console. Answers
//     {"admin_level"} of the caller.
//
//   POST /api/test/worker-tasks {"hold_seconds", "fail", "recoverable",
//                                "crash", "max_attempts", "await"}
//     Queues a "probe" task that waits, then fails as asked (its category and
//     whether it is recoverable) or throws what no job expects ("crash").
//     Answers {"id", "status"}, the status after the task ran when "await".
//
//   POST /api/test/backups
//     Makes a backup now, as the schedule would, and answers {"task_id",
//     "status", "backup_id"} once the copy is made; its check follows.
//
//   POST /api/test/backups/verify {"backup_id"}
//     Checks that backup again and answers {"status"} of the check's task.
//
//   POST /api/test/fail {"message"}
//     Fails unexpectedly (500) with that message, as a server fault would.

#include "app/test_routes.h"
#include "areas/admin/admin_levels.h"
#include "areas/admin/backups.h"
#include "areas/admin/operations.h"
#include "areas/admin/worker_pool.h"
#include "areas/admin/worker_queue.h"
#include "areas/auth/second_factors.h"
#include "areas/auth/users.h"
#include "areas/chats/chats.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "realtime/event_outbox.h"
#include "storage/database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSaveFile>

#include <stdexcept>

namespace {

using Method = ApiRouter::Method;

UserRecord accountOf(ServerContext &context, const QJsonValue &email)
{
    const std::optional<UserRecord> user
        = context.users.findByEmail(normalizeEmail(email.toString()));
    if (!email.isString() || !user)
        throw ApiError(422, QStringLiteral("unknown_email"));
    return *user;
}

ApiReply enableTotp(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = accountOf(context, request.body.value(QStringLiteral("email")));
    return QJsonObject { { QStringLiteral("secret"), context.secondFactors.enableTotp(user.id) } };
}

ApiReply createChat(ServerContext &context, const ApiRequest &request)
{
    const QString title = Body::requiredText(request.body, QStringLiteral("title")).trimmed();
    if (title.isEmpty() || title.size() > Chats::maxTitleLength)
        throw ApiError(422, QStringLiteral("invalid_title"));
    QStringList memberIds;
    for (const QJsonValue &email :
        Body::optionalList(request.body, QStringLiteral("member_emails")))
        memberIds.append(accountOf(context, email).id);
    if (memberIds.isEmpty())
        throw ApiError(422, QStringLiteral("invalid_member_emails"));

    Transaction transaction(context.database);
    const QString chatId = context.chats.create(QStringLiteral("group"), title);
    for (const QString &memberId : std::as_const(memberIds))
        context.chats.join(chatId, memberId);
    transaction.commit();
    if (request.body.value(QStringLiteral("fail_after_writes")).toBool())
        throw std::runtime_error("asked to fail after its writes");
    return context.chats.summaryFor(chatId, memberIds.first());
}

qint64 uploadLimit(const ApiRequest &request)
{
    return request.queryValue(QStringLiteral("limit")).toLongLong();
}

ApiReply acceptUpload(const ApiRequest &request)
{
    QFile body(request.bodyFile);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!body.open(QIODevice::ReadOnly) || !hash.addData(&body))
        throw ApiError(500, QStringLiteral("upload_unreadable"));
    return QJsonObject { { QStringLiteral("bytes"), body.size() },
        { QStringLiteral("sha256"), QString::fromLatin1(hash.result().toHex()) } };
}

QString patternFile(const QString &dataDir, qint64 size)
{
    const QString path = QDir(dataDir).filePath(QStringLiteral("test-downloads/%1.bin").arg(size));
    if (QFileInfo(path).size() == size)
        return path;
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ApiError(500, QStringLiteral("download_unwritable"));
    QByteArray chunk(251 * 4096, Qt::Uninitialized);
    for (qsizetype i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i % 251);
    for (qint64 written = 0; written < size; written += chunk.size())
        file.write(chunk.constData(), std::min<qint64>(chunk.size(), size - written));
    if (!file.commit())
        throw ApiError(500, QStringLiteral("download_unwritable"));
    return path;
}

ApiReply download(ServerContext &context, const ApiRequest &request)
{
    const qint64 size = request.queryValue(QStringLiteral("bytes")).toLongLong();
    if (size < 0 || size > 4LL * 1024 * 1024 * 1024)
        throw ApiError(422, QStringLiteral("invalid_bytes"));
    return ApiReply::fromFile(
        patternFile(context.options.dataDir, size), QByteArrayLiteral("application/octet-stream"));
}

ApiReply setAdminLevel(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = accountOf(context, request.body.value(QStringLiteral("email")));
    const QJsonValue level = request.body.value(QStringLiteral("admin_level"));
    const int value = level.toInt(-1);
    if (value < 0)
        throw ApiError(422, QStringLiteral("invalid_admin_level"));
    context.users.setAdminLevel(user.id, value);
    return QJsonObject { { QStringLiteral("admin_level"), value } };
}

ApiReply setOutboxFault(ServerContext &context, const ApiRequest &request)
{
    const QString channel = Body::requiredText(request.body, QStringLiteral("channel"));
    const QString fault = Body::requiredText(request.body, QStringLiteral("fault"));
    const QHash<QString, EventOutbox::Fault> faults {
        { QStringLiteral("none"), EventOutbox::Fault::None },
        { QStringLiteral("fail"), EventOutbox::Fault::Fail },
        { QStringLiteral("hold"), EventOutbox::Fault::Hold },
    };
    if (!faults.contains(fault))
        throw ApiError(422, QStringLiteral("invalid_fault"));
    context.events.setFault(channel, faults.value(fault));
    return QJsonObject { { QStringLiteral("fault"), fault } };
}

ApiReply administration(ServerContext &context, const ApiRequest &request)
{
    return QJsonObject { { QStringLiteral("admin_level"),
        signedInUser(context, request).adminLevel } };
}

// The answer once the task ran (or the wait ended): {"id", "status"} and more.
ApiReply afterTask(ServerContext &context, const QString &taskId, QJsonObject answer = {})
{
    ApiReply reply(QJsonObject { { QStringLiteral("id"), taskId } });
    const Operations *operations = &context.operations;
    reply.whenCommitted = answerAfterTask(context.operations.pool, taskId, [=]() mutable {
        answer.insert(QStringLiteral("id"), taskId);
        answer.insert(QStringLiteral("status"), operations->queue.statusOf(taskId));
        return ApiReply(answer);
    });
    return reply;
}

ApiReply queueProbe(ServerContext &context, const ApiRequest &request)
{
    QJsonObject payload = request.body;
    payload.remove(QStringLiteral("await"));
    payload.remove(QStringLiteral("max_attempts"));
    const QString id = context.operations.queue.enqueue(QStringLiteral("probe"), payload,
        request.body.value(QStringLiteral("max_attempts")).toInt(1));
    if (request.body.value(QStringLiteral("await")).toBool())
        return afterTask(context, id);
    context.database.afterCommit([pool = &context.operations.pool] { pool->wake(); });
    return QJsonObject { { QStringLiteral("id"), id },
        { QStringLiteral("status"), QStringLiteral("pending") } };
}

ApiReply makeBackup(ServerContext &context, const ApiRequest &)
{
    const QString id = context.operations.queue.enqueue(QStringLiteral("backup_create"), {});
    ApiReply reply = afterTask(context, id);
    const Operations *operations = &context.operations;
    reply.whenCommitted = [next = std::move(reply.whenCommitted), operations] {
        ApiReply made = next();
        QJsonObject answer = made.body.toObject();
        answer.insert(QStringLiteral("task_id"), answer.take(QStringLiteral("id")));
        answer.insert(QStringLiteral("backup_id"),
            operations->backups.status().value(QStringLiteral("latest_id")));
        return ApiReply(answer);
    };
    return reply;
}

ApiReply verifyBackup(ServerContext &context, const ApiRequest &request)
{
    return afterTask(context,
        context.operations.queue.enqueue(QStringLiteral("backup_verify"),
            { { QStringLiteral("backup_id"),
                Body::requiredText(request.body, QStringLiteral("backup_id")) } },
            1));
}

[[noreturn]] ApiReply failUnexpectedly(ServerContext &, const ApiRequest &request)
{
    throw std::runtime_error(
        request.body.value(QStringLiteral("message")).toString().toStdString());
}

} // namespace

void addTestRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Post, QStringLiteral("/api/test/totp"), Access::Public,
        withContext(context, enableTotp));
    router.add(Method::Post, QStringLiteral("/api/test/chats"), Access::Public,
        withContext(context, createChat));
    router.addUpload(Method::Post, QStringLiteral("/api/test/upload"), Access::Public, uploadLimit,
        acceptUpload);
    router.add(Method::Get, QStringLiteral("/api/test/download"), Access::Public,
        withContext(context, download));
    router.add(Method::Post, QStringLiteral("/api/test/admin-level"), Access::Public,
        withContext(context, setAdminLevel));
    router.add(Method::Post, QStringLiteral("/api/test/outbox-fault"), Access::Public,
        withContext(context, setOutboxFault));
    router.add(Method::Get, QStringLiteral("/api/test/admin"),
        Access::Admin { AdminLevel::operations }, withContext(context, administration));
    router.add(Method::Post, QStringLiteral("/api/test/worker-tasks"), Access::Public,
        withContext(context, queueProbe));
    router.add(Method::Post, QStringLiteral("/api/test/backups"), Access::Public,
        withContext(context, makeBackup));
    router.add(Method::Post, QStringLiteral("/api/test/backups/verify"), Access::Public,
        withContext(context, verifyBackup));
    router.add(Method::Post, QStringLiteral("/api/test/fail"), Access::Public,
        withContext(context, failUnexpectedly));
}
