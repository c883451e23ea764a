// The incident view: the server's recent errors with the state of its workers
// and backups, and incident bundles. A bundle needs level 3, the phrase that
// acknowledges what it does, a reason and a fresh TOTP code of the caller.
#include "areas/admin/admin_area.h"
#include "areas/admin/admin_levels.h"
#include "areas/admin/audit.h"
#include "areas/admin/backups.h"
#include "areas/admin/incident_bundles.h"
#include "areas/admin/operations.h"
#include "areas/admin/recent_errors.h"
#include "areas/admin/worker_queue.h"
#include "areas/auth/login_throttle.h"
#include "areas/auth/second_factors.h"
#include "areas/auth/users.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "storage/database.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using Method = ApiRouter::Method;

// QStringLiteral takes only a literal, so the build must define the macro as a quoted string.
const QString confirmationPhrase = QStringLiteral(VELUNT_INCIDENT_CONFIRMATION);
// Counted in QString's UTF-16 units, so a character outside the basic plane takes two.
constexpr qsizetype maxReasonLength = 500;

// Shared by the status view and the answer to a new bundle, so both show a bundle in the same
// shape; null stands for no bundle.
QJsonValue bundleJson(const std::optional<IncidentBundles::Written> &bundle)
{
    if (!bundle)
        return QJsonValue::Null;
    return QJsonObject { { QStringLiteral("filename"), bundle->fileName },
        { QStringLiteral("size_bytes"), bundle->sizeBytes } };
}

// Reads each part separately, with no lock across them, so an error recorded meanwhile can make
// the count and the lines differ by one.
ApiReply status(ServerContext &context, const ApiRequest &)
{
    const Operations &operations = context.operations;
    return QJsonObject {
        { QStringLiteral("bundle_count"), operations.bundles.count() },
        { QStringLiteral("recent_error_count"), operations.recentErrors.count() },
        { QStringLiteral("recent_errors"),
            QJsonArray::fromStringList(operations.recentErrors.lines()) },
        { QStringLiteral("workers"),
            QJsonObject { { QStringLiteral("failed"),
                operations.queue.countWithStatus(QStringLiteral("failed")) } } },
        { QStringLiteral("backups"),
            QJsonObject { { QStringLiteral("status"), operations.backups.state() } } },
        { QStringLiteral("latest_bundle"), bundleJson(operations.bundles.latest()) },
    };
}

// The length is measured after trimming, so 500 characters with spaces around them pass and 501 do
// not. A reason of spaces alone is refused like a missing one, and the trimmed text is what the
// bundle and the audit trail receive.
QString checkedReason(const ApiRequest &request)
{
    const QJsonValue value = request.body.value(QStringLiteral("reason"));
    const QString reason = value.toString().trimmed();
    if (!value.isString() || reason.isEmpty() || reason.size() > maxReasonLength)
        throw ApiError(422, QStringLiteral("invalid_reason"));
    return reason;
}

// The phrase first: a request that does not know it is refused before
// anything of the caller is looked at or counted.
QString checkedBundleRequest(
    ServerContext &context, const UserRecord &user, const ApiRequest &request)
{
    if (request.body.value(QStringLiteral("confirmation")).toString() != confirmationPhrase)
        throw ApiError(400, QStringLiteral("confirmation_required"));
    const QString reason = checkedReason(request);
    // A missing code becomes empty text here instead of an error of its own, so an account without
    // two-factor still hears totp_required first.
    const QString code = Body::optionalText(request.body, QStringLiteral("totp_code"))
                             .value_or(QString())
                             .trimmed();
    if (!user.twoFactorEnabled)
        throw ApiError(403, QStringLiteral("totp_required"));
    // The code check is passed as a callback under the caller's email, so the throttle stands
    // between the request and acceptTotp. It comes last so that a wrong phrase or a bad reason
    // does not use up a guess or a valid code.
    if (!context.loginThrottle.guess(
            user.email, [&] { return context.secondFactors.acceptTotp(user.id, code); }))
        throw ApiError(400, QStringLiteral("invalid_totp_code"));
    return reason;
}

QByteArray jsonBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Collects the whole content in memory before an archive is opened. The caller appears by user id,
// not by email, and the error lines arrive already scrubbed by RecentErrors.
QList<IncidentBundles::Entry> bundleEntries(
    ServerContext &context, const UserRecord &user, const QString &reason)
{
    const Operations &operations = context.operations;
    const QJsonObject state { { QStringLiteral("created_at"), isoTime(nowSeconds()) },
        { QStringLiteral("reason"), reason }, { QStringLiteral("requested_by"), user.id },
        { QStringLiteral("workers"), operations.queue.summary() },
        { QStringLiteral("backups"), operations.backups.status() },
        { QStringLiteral("recent_error_count"), operations.recentErrors.count() } };
    // The added newline ends the last line; with no errors recorded the text file holds just that
    // newline.
    return {
        { QStringLiteral("recent-errors.txt"),
            operations.recentErrors.lines().join(QLatin1Char('\n')).toUtf8() + '\n' },
        { QStringLiteral("status.json"), jsonBytes(state) },
        { QStringLiteral("configuration.json"), jsonBytes(operations.configuration) },
    };
}

// Every bundle made or refused joins the audit trail; the reason is the
// staff member's own words, never a code.
void record(ServerContext &context, const ApiRequest &request, const QString &action,
    const QJsonObject &details)
{
    Audit::record(context.database, request.user().userId, action,
        QStringLiteral("incident_bundle"), details);
}

ApiReply createBundle(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    QString reason;
    // Only an ApiError counts as a refusal and is recorded as one; another kind of exception
    // passes through without an audit entry from here.
    try {
        reason = checkedBundleRequest(context, user, request);
    } catch (const ApiError &refusal) {
        record(context, request, QStringLiteral("incident_bundle_refused"),
            { { QStringLiteral("detail"), refusal.detail } });
        // A bare throw passes on the original exception, so the client gets the same status and
        // detail that the audit entry names.
        throw;
    }
    // The created entry is recorded only after the write succeeded, because it needs the file
    // name; an archive that cannot be written answers 500 and leaves no created entry.
    const std::optional<IncidentBundles::Written> bundle
        = context.operations.bundles.write(bundleEntries(context, user, reason));
    if (!bundle)
        throw ApiError(500, QStringLiteral("bundle_unwritable"));
    record(context, request, QStringLiteral("incident_bundle_created"),
        { { QStringLiteral("filename"), bundle->fileName }, { QStringLiteral("reason"), reason } });
    // The download member is null in every answer: the caller learns the file's name and size, and
    // the bundle stays in the server's folder.
    return QJsonObject { { QStringLiteral("bundle"), bundleJson(bundle) },
        { QStringLiteral("download"), QJsonValue::Null } };
}

} // namespace

// Looking and making ask for different levels: the status needs the operations level, a new bundle
// the incidents level. The level is declared with the route, while the phrase, reason and code are
// checked in the handler.
void addIncidentRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Get, QStringLiteral("/api/admin/incidents/status"),
        Access::Admin { AdminLevel::operations }, withContext(context, status));
    router.add(Method::Post, QStringLiteral("/api/admin/incidents/bundle"),
        Access::Admin { AdminLevel::incidents }, withContext(context, createBundle));
}
