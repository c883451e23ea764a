#pragma once

#include "features/chats/chat_records.h"

#include <QList>
#include <QString>

#include <optional>

// A message of the signed-in user that the server does not have yet.
struct UnsentMessage
{
    QString localId;
    QString chatId;
    QString text;
    QList<DemoRichRange> ranges;
    std::optional<QString> replyToId;
    // The server's reason when it refused the message; empty while it waits.
    QString refusal;

    // The message as its chat shows it, marked as not sent.
    DemoMessage toMessage() const;

    bool operator==(const UnsentMessage &) const = default;
};

// The unsent messages of one user, kept in a small file of their own so that
// neither a refresh nor a restart of the client loses them. The file is
// replaced whole on every change, so a crash leaves the old or the new list,
// never half of one. Without a folder the outbox lives in memory only.
class ChatOutbox
{
public:
    explicit ChatOutbox(QString folder = {});

    // Loads the outbox of userId unless it is the one loaded; an empty id
    // leaves an empty outbox.
    void useFor(const QString &userId);

    const QList<UnsentMessage> &messages() const { return m_messages; }
    std::optional<UnsentMessage> find(const QString &localId) const;
    // The chat's unsent messages, oldest first, as its room shows them.
    QList<DemoMessage> messagesOf(const QString &chatId) const;

    void add(const UnsentMessage &message);
    void remove(const QString &localId);
    void setRefusal(const QString &localId, const QString &refusal);

private:
    QString filePath() const;
    void load();
    void save() const;

    QString m_folder;
    QString m_userId;
    QList<UnsentMessage> m_messages;
};
