/*
 * Builds the SQL for the notifications table, whose rows go when their user is deleted, and for
 * the index that serves its unread queries.
 */
#include "areas/notifications/notifications_area.h"

namespace {

// Notifications of each user.
QStringList userNotifications()
{
    // The index order fits the queries: unreadCount narrows by user_id and a null read_at, and
    // markChatRead adds chat_id. chat_id and read_at are nullable, and a null read_at means
    // unread.
    return {
        QStringLiteral("CREATE TABLE notifications ("
                       " id TEXT PRIMARY KEY,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " kind TEXT NOT NULL,"
                       " title TEXT NOT NULL,"
                       " body TEXT NOT NULL,"
                       " payload TEXT NOT NULL,"
                       " chat_id TEXT,"
                       " read_at INTEGER,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral(
            "CREATE INDEX notifications_user ON notifications(user_id, read_at, chat_id)"),
    };
}

} // namespace

// The notifications' table.
AreaSchema notificationsSchema()
{
    return { QStringLiteral("notifications"),
        {
            { .sharedVersion = 2, .statements = userNotifications() },
        } };
}
