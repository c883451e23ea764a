/*
 * Lets signed-in users read and change their privacy settings and search for other users. An
 * update checks the body member by member on a copy of the settings and saves the copy at the end,
 * so a refused request changes nothing. A search finds matching ids first, then builds each
 * result, asking Privacy::allows what this viewer may see of that user.
 */
#include "areas/auth/users.h"
#include "areas/privacy/message_privacy.h"
#include "areas/privacy/privacy_area.h"
#include "areas/server_context.h"
#include "engine/api_router.h"
#include "storage/database.h"

#include <QJsonArray>

namespace {

using Method = ApiRouter::Method;

// These names must match the ones Privacy::allows compares. "everyone" has no branch there and
// falls through to its final yes, and so would a mode added only here.
const QStringList privacyModes { QStringLiteral("everyone"), QStringLiteral("mutual_chats"),
    QStringLiteral("allowlist"), QStringLiteral("denylist"), QStringLiteral("nobody") };
// Privacy::allows builds the same keys from the area name, as in "message" + "_deny_user_ids", so
// a key renamed on one side would leave its list without effect.
const QStringList listKeys { QStringLiteral("last_seen_allow_user_ids"),
    QStringLiteral("last_seen_deny_user_ids"), QStringLiteral("message_allow_user_ids"),
    QStringLiteral("message_deny_user_ids") };

constexpr qsizetype maxListedUsers = 1000;
constexpr qsizetype maxIdLength = 64;
constexpr qsizetype maxQueryLength = 64;
constexpr int maxSearchResults = 20;

ApiReply privacy(ServerContext &context, const ApiRequest &request)
{
    return signedInUser(context, request).privacySettings;
}

void acceptMode(const QJsonObject &body, const QString &key, QJsonObject &settings)
{
    const std::optional<QString> mode = Body::optionalText(body, key);
    if (!mode)
        return;
    if (!privacyModes.contains(*mode))
        throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
    settings.insert(key, *mode);
}

// Ids trimmed, blanks and repeats dropped, order kept.
void acceptList(const QJsonObject &body, const QString &key, QJsonObject &settings)
{
    // Null counts as absent and keeps the stored list; an empty array is what clears it.
    if (!body.contains(key) || body.value(key).isNull())
        return;
    QStringList ids;
    for (const QJsonValue &value : Body::optionalList(body, key)) {
        const QString id = value.toString().trimmed();
        // toString gives an empty string for a number or an object, so without the isString test
        // such an entry would be dropped as a blank instead of refused.
        if (!value.isString() || id.size() > maxIdLength)
            throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    // Counted after blanks and repeats are gone: 1200 entries with 300 repeats leave 900 and are
    // accepted.
    if (ids.size() > maxListedUsers)
        throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
    settings.insert(key, QJsonArray::fromStringList(ids));
}

// Members left out keep their value.
ApiReply updatePrivacy(ServerContext &context, const ApiRequest &request)
{
    const UserRecord user = signedInUser(context, request);
    // Starting from the stored settings is what preserves members the request does not mention,
    // because the whole object is written back below.
    QJsonObject settings = user.privacySettings;
    acceptMode(request.body, QStringLiteral("last_seen_mode"), settings);
    acceptMode(request.body, QStringLiteral("message_mode"), settings);
    for (const QString &key : listKeys)
        acceptList(request.body, key, settings);
    // Only a real JSON boolean is stored; the string "true" or the number 1 is refused.
    const QJsonValue service = request.body.value(QStringLiteral("allow_service_messages"));
    if (service.isBool())
        settings.insert(QStringLiteral("allow_service_messages"), service);
    else if (!service.isUndefined() && !service.isNull())
        throw ApiError(422, QStringLiteral("invalid_allow_service_messages"));
    context.users.setPrivacySettings(user.id, settings);
    return settings;
}

// Makes the typed text match literally in a LIKE pattern; the query must name the backslash as its
// ESCAPE character.
QString likePattern(const QString &text)
{
    QString escaped = text;
    // The backslash has to go first. "50%" becomes "50\%"; if backslashes were doubled last, it
    // would end as "50\\%", an escaped backslash followed by a live wildcard.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return escaped;
}

QJsonValue textOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject searchResult(ServerContext &context, const UserRecord &found, const QString &viewerId)
{
    // MAX over no rows is null, which COALESCE turns into 0, so 0 stands for a user with no
    // recorded time.
    const qint64 lastSeen = context.database.scalar(
        QStringLiteral("SELECT COALESCE(MAX(last_seen_at), 0) FROM device_sessions"
                       " WHERE user_id = ?"),
        { found.id });
    // The privacy check is skipped when there is no time to show. A hidden time and a missing one
    // both come out as null, so the viewer cannot tell them apart.
    const bool showLastSeen = lastSeen > 0
        && Privacy::allows(
            context, found.privacySettings, QStringLiteral("last_seen"), found.id, viewerId);
    return {
        { QStringLiteral("id"), found.id },
        { QStringLiteral("username"), textOrNull(found.username) },
        { QStringLiteral("first_name"), textOrNull(found.firstName) },
        { QStringLiteral("last_name"), textOrNull(found.lastName) },
        { QStringLiteral("avatar_path"), textOrNull(found.avatarPath) },
        { QStringLiteral("last_seen_at"),
            showLastSeen ? QJsonValue(isoTime(lastSeen)) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("can_message"),
            Privacy::allows(
                context, found.privacySettings, QStringLiteral("message"), found.id, viewerId) },
    };
}

// Users with a username, found by the start of the username or by a part of
// their names; the caller is left out.
ApiReply searchUsers(ServerContext &context, const ApiRequest &request)
{
    QString query = request.queryValue(QStringLiteral("q")).trimmed();
    // "@anna" searches for "anna", and a lone "@" ends up empty.
    while (query.startsWith(QLatin1Char('@')))
        query.remove(0, 1);
    // An empty pattern would turn into "%" and match every user with a username.
    if (query.isEmpty())
        return QJsonArray();
    if (query.size() > maxQueryLength)
        throw ApiError(422, QStringLiteral("invalid_q"));
    const QString pattern = likePattern(query.toLower());
    // The comparison in ORDER BY yields 1 for an exact username, so "ann" comes before "anna" and
    // is not cut off by the limit. It is bound to the plain lower-cased query, not the pattern,
    // because the escapes in "a\_b" would keep it from equalling "a_b". The bound values must
    // follow the order of the question marks.
    QSqlQuery rows = context.database.exec(
        QStringLiteral("SELECT id FROM users WHERE id <> ? AND username IS NOT NULL AND"
                       " (username_key LIKE ? ESCAPE '\\' OR lower(first_name) LIKE ? ESCAPE '\\'"
                       " OR lower(last_name) LIKE ? ESCAPE '\\')"
                       " ORDER BY username_key = ? DESC, username_key LIMIT ?"),
        { request.user().userId, pattern + QLatin1Char('%'),
            QLatin1Char('%') + pattern + QLatin1Char('%'),
            QLatin1Char('%') + pattern + QLatin1Char('%'), query.toLower(), maxSearchResults });
    // The ids are read out in full before the loop below, which runs further queries for each
    // user.
    QStringList ids;
    while (rows.next())
        ids.append(rows.value(0).toString());
    QJsonArray results;
    for (const QString &id : std::as_const(ids)) {
        // An id whose user can no longer be loaded is left out of the results.
        if (const std::optional<UserRecord> found = context.users.findById(id))
            results.append(searchResult(context, *found, request.user().userId));
    }
    return results;
}

} // namespace

void addPrivacyRoutes(ApiRouter &router, ServerContext &context)
{
    router.add(Method::Get, QStringLiteral("/api/profile/privacy"), Access::Authenticated,
        withContext(context, privacy));
    router.add(Method::Patch, QStringLiteral("/api/profile/privacy"), Access::Authenticated,
        withContext(context, updatePrivacy));
    router.add(Method::Get, QStringLiteral("/api/users/search"), Access::Authenticated,
        withContext(context, searchUsers));
}
