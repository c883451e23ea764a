#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class Database;

// Notifications of one user: {"id", "kind", "title", "body", "read_at",
// "created_at", "payload"}. Only chat messages make them for now (kind
// "chat.message", payload {"chat_id", "message_id"}).
class Notifications
{
public:
    static constexpr int defaultListLimit = 20;
    static constexpr int maxListLimit = 100;

    explicit Notifications(Database &database);

    void addChatMessage(const QString &userId, const QString &chatId, const QString &messageId,
        const QString &title, const QString &body);
    // Marks the user's unread notifications of the chat read; returns how many.
    qint64 markChatRead(const QString &userId, const QString &chatId);

    qint64 unreadCount(const QString &userId) const;
    // {"unread_count", "latest": the newest notification or null}.
    QJsonObject summary(const QString &userId) const;
    // Newest first.
    QJsonArray list(const QString &userId, bool unreadOnly, int limit) const;

private:
    Database &m_database;
};
