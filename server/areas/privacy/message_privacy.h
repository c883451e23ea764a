#pragma once

#include <QJsonObject>
#include <QString>

struct ServerContext;

// The privacy settings as the server applies them.
namespace Privacy {

// "last_seen" or "message": whether the owner of the settings lets the viewer
// see their last-seen time or write to them.
bool allows(ServerContext &context, const QJsonObject &settings, const QString &area,
    const QString &ownerId, const QString &viewerId);

// A message into a direct chat must be allowed by every other member's message
// privacy; refused with 403 "message_privacy_restricted". Group chats are open
// to their members.
void refuseWhenMessageForbidden(
    ServerContext &context, const QString &chatId, const QString &senderId);

} // namespace Privacy
