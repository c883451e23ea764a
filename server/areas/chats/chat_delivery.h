#pragma once

#include "areas/chats/chats.h"

#include <QJsonArray>
#include <QList>
#include <QString>

struct ServerContext;

// A message on its way into a chat; the sender is a member (or the service).
struct OutgoingMessage
{
    QString chatId;
    QString senderId;
    MessageDraft draft;
};

// Stores the messages as one change and, in the same writes, announces to
// everyone concerned (sent once the request's writes are committed):
// - the sender has read their own chat: read mark at the new message, their
//   "chat.message" notifications of that chat read;
// - every other member gets a "chat.message" notification (title: the chat as
//   that member sees it, body: the preview);
// - "chat:<id>" gets {"type": "chat.message.created", "chat_id", "message_id"};
// - "user:<id>" of every member gets {"type": "chat.summary.updated", "chat_id",
//   "last_message_preview", "unread_count"} with that member's own count;
// - "user:<id>" of each member whose notification count changed gets
//   {"type": "notifications.summary.updated", "unread_count"}.
// Returns the stored message records in order.
QJsonArray deliverMessages(ServerContext &context, const QList<OutgoingMessage> &messages);

// Marks the chat and its chat notifications read for the member and sends the
// member the summaries that changed: the chat's when the read mark moved, the
// notifications' when any was unread.
void markChatRead(ServerContext &context, const QString &chatId, const QString &userId);
