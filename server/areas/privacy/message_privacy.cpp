/*
 * Decides whether one user may see another's last-seen time or write to them, from the owner's
 * stored settings. allows turns a mode into yes or no, asking the database only for
 * "mutual_chats"; the two refuse functions turn a no into a 403, for a single user or for the
 * members of a direct chat.
 */
#include "areas/privacy/message_privacy.h"

#include "areas/auth/users.h"
#include "areas/chats/chats.h"
#include "areas/server_context.h"
#include "engine/http_util.h"
#include "storage/database.h"

#include <QJsonArray>

namespace Privacy {

namespace {

bool listed(const QJsonObject &settings, const QString &key, const QString &userId)
{
    // A missing list reads as an empty array, so an allowlist without its list admits nobody and a
    // denylist without one admits everyone.
    return settings.value(key).toArray().contains(QJsonValue(userId));
}

// Another chat than a direct one between them: a group both are members of.
// The chats the server keeps for everyone (the community) do not count: every
// account is in them, which says nothing of two people knowing each other.
bool shareGroupChat(ServerContext &context, const QString &ownerId, const QString &viewerId)
{
    return context.database.scalar(
               QStringLiteral("SELECT COUNT(*) FROM chat_members a JOIN chat_members b"
                              " ON a.chat_id = b.chat_id JOIN chats c ON c.id = a.chat_id"
                              " WHERE a.user_id = ? AND b.user_id = ? AND c.kind <> 'direct'"
                              " AND c.seed_key IS NULL"),
               { ownerId, viewerId })
        > 0;
}

} // namespace

bool allows(ServerContext &context, const QJsonObject &settings, const QString &area,
    const QString &ownerId, const QString &viewerId)
{
    // This comes before the mode, so that "nobody" or an empty allowlist does not shut owners out
    // of their own data.
    if (ownerId == viewerId)
        return true;
    const QString mode = settings.value(area + QStringLiteral("_mode")).toString();
    if (mode == QLatin1String("nobody"))
        return false;
    if (mode == QLatin1String("allowlist"))
        return listed(settings, area + QStringLiteral("_allow_user_ids"), viewerId);
    if (mode == QLatin1String("denylist"))
        return !listed(settings, area + QStringLiteral("_deny_user_ids"), viewerId);
    if (mode == QLatin1String("mutual_chats"))
        return shareGroupChat(context, ownerId, viewerId);
    // Reached for "everyone", but also for a mode that is absent or unknown: settings that were
    // never saved allow access.
    return true;
}

void refuseUnlessMayMessage(ServerContext &context, const UserRecord &user, const QString &senderId)
{
    if (!allows(context, user.privacySettings, QStringLiteral("message"), user.id, senderId))
        throw ApiError(403, QStringLiteral("message_privacy_restricted"));
}

void refuseWhenMessageForbidden(
    ServerContext &context, const QString &chatId, const QString &senderId)
{
    const std::optional<QSqlRecord> chat
        = context.database.first(QStringLiteral("SELECT kind FROM chats WHERE id = ?"), { chatId });
    // An unknown chat returns quietly as well, so a caller that needs the chat to exist must check
    // that itself.
    if (!chat || chat->value(0).toString() != QLatin1String("direct"))
        return;
    // The sender is usually among the members and passes, since allows accepts equal ids. The
    // first member who does not allow the sender ends the loop with the 403.
    for (const QString &memberId : context.chats.memberIds(chatId)) {
        if (const std::optional<UserRecord> member = context.users.findById(memberId))
            refuseUnlessMayMessage(context, *member, senderId);
    }
}

} // namespace Privacy
