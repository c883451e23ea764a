#include "areas/chats/chats_area.h"

namespace {

// Chats, their members and their messages.
QStringList chatsAndMessages()
{
    return {
        // activity: the sequence number of the chat's last message, or of the
        // last message anywhere when the chat was created; orders the chat list.
        QStringLiteral("CREATE TABLE chats ("
                       " id TEXT PRIMARY KEY,"
                       " kind TEXT NOT NULL,"
                       " title TEXT NOT NULL DEFAULT '',"
                       " seed_key TEXT UNIQUE,"
                       " activity INTEGER NOT NULL DEFAULT 0,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE chat_members ("
                       " chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " last_read_seq INTEGER NOT NULL DEFAULT 0,"
                       " last_read_message_id TEXT,"
                       " last_read_at INTEGER,"
                       " joined_at INTEGER NOT NULL,"
                       " PRIMARY KEY (chat_id, user_id))"),
        QStringLiteral("CREATE INDEX chat_members_user ON chat_members(user_id)"),
        // sender_id has no reference: service messages come from "velunt".
        QStringLiteral("CREATE TABLE messages ("
                       " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " id TEXT NOT NULL UNIQUE,"
                       " chat_id TEXT NOT NULL REFERENCES chats(id) ON DELETE CASCADE,"
                       " sender_id TEXT NOT NULL,"
                       " plain_text TEXT NOT NULL,"
                       " blocks TEXT NOT NULL,"
                       " rich_ranges TEXT NOT NULL,"
                       " attachments TEXT NOT NULL,"
                       " reply_to_message_id TEXT,"
                       " forwarded_from_message_id TEXT,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX messages_chat ON messages(chat_id, seq)"),
    };
}

} // namespace

// The chats' tables.
AreaSchema chatsSchema()
{
    return { QStringLiteral("chats"),
        {
            { .sharedVersion = 2, .statements = chatsAndMessages() },
        } };
}
