#pragma once

#include <QJsonObject>
#include <QString>

struct ServerContext;
struct UserRecord;

// The privacy settings as the server applies them.
namespace Privacy {

// "last_seen" or "message": whether the owner of the settings lets the viewer
// see their last-seen time or write to them.
bool allows(ServerContext &context, const QJsonObject &settings, const QString &area,
    const QString &ownerId, const QString &viewerId);

// Unless the user's message privacy lets the sender write to them (anyone may
// write to themselves): refused with 403 "message_privacy_restricted".
void refuseUnlessMayMessage(
    ServerContext &context, const UserRecord &user, const QString &senderId);

// A message into a direct chat must be allowed by every other member's message
// privacy, as refuseUnlessMayMessage. Group chats are open to their members,
// whom nobody can add against their message privacy.
void refuseWhenMessageForbidden(
    ServerContext &context, const QString &chatId, const QString &senderId);

} // namespace Privacy
