#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Ids the client makes up for chats and messages the server does not have.
inline bool isLocalId(const QString &id)
{
    return id.startsWith(QLatin1String("local-"));
}

// A chat as the service lists it.
struct VeluntChat
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(qint64 unreadCount MEMBER unreadCount)
    Q_PROPERTY(QString lastMessagePreview MEMBER lastMessagePreview)
    Q_PROPERTY(bool muted MEMBER muted)

public:
    QString id;
    QString kind = QStringLiteral("group");
    QString title = QStringLiteral("Chat");
    qint64 unreadCount = 0;
    QString lastMessagePreview;
    bool muted = false;

    // "id" is required; "last_message_at" and "last_read_message_id" are
    // type-checked, not kept.
    static VeluntChat fromJson(const QJsonObject &json);

    bool operator==(const VeluntChat &) const = default;
};

// A message as the service stores it.
struct VeluntMessage
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString chatId MEMBER chatId)
    Q_PROPERTY(QString senderId MEMBER senderId)
    Q_PROPERTY(QString plainText MEMBER plainText)
    Q_PROPERTY(QList<QJsonObject> richRanges MEMBER richRanges)
    Q_PROPERTY(QString replyToMessageId READ replyToMessageIdText)
    Q_PROPERTY(QString forwardedFromMessageId READ forwardedFromMessageIdText)

public:
    QString id;
    QString chatId;
    QString senderId;
    QString plainText;
    QList<QJsonObject> richRanges;
    std::optional<QString> replyToMessageId;
    std::optional<QString> forwardedFromMessageId;

    QString replyToMessageIdText() const { return replyToMessageId.value_or(QString()); }
    QString forwardedFromMessageIdText() const
    {
        return forwardedFromMessageId.value_or(QString());
    }

    // "id", "chat_id" and "sender_id" are required; "blocks" and "attachments"
    // are checked to be lists (or null), not kept.
    static VeluntMessage fromJson(const QJsonObject &json);

    bool operator==(const VeluntMessage &) const = default;
};

// A range over a message text; offsets count UTF-16 code units, end exclusive.
// "spoiler" is the only type the client creates and renders specially.
struct DemoRichRange
{
    Q_GADGET
    QML_VALUE_TYPE(demoRichRange)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(qint64 start MEMBER start)
    Q_PROPERTY(qint64 end MEMBER end)
    Q_PROPERTY(QString fontFamily READ fontFamilyText)
    Q_PROPERTY(bool hasFontFamily READ hasFontFamily)
    Q_PROPERTY(QString weight READ weightText)

public:
    QString type = QStringLiteral("style");
    qint64 start = 0;
    qint64 end = 0;
    std::optional<QString> fontFamily;
    std::optional<QString> weight;

    QString fontFamilyText() const { return fontFamily.value_or(QString()); }
    bool hasFontFamily() const { return fontFamily.has_value(); }
    QString weightText() const { return weight.value_or(QString()); }

    static DemoRichRange fromJson(const QJsonObject &json);
    // "type", "start" and "end" always; "font_family" and "weight" only when present.
    QJsonObject toJson() const;

    bool operator==(const DemoRichRange &) const = default;
};

// One message as the chat screens show it: from the service, a sample, or a
// local copy kept while the service cannot be reached.
struct DemoMessage
{
    Q_GADGET
    QML_VALUE_TYPE(demoMessage)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString author MEMBER author)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString replyToId READ replyToIdText)
    Q_PROPERTY(bool hasReplyTo READ hasReplyTo)
    Q_PROPERTY(QString forwardedFromId READ forwardedFromIdText)
    Q_PROPERTY(bool hasForwardedFrom READ hasForwardedFrom)
    Q_PROPERTY(QList<DemoRichRange> ranges MEMBER ranges)
    Q_PROPERTY(bool mine READ isMine)
    Q_PROPERTY(bool notSent READ notSent)
    Q_PROPERTY(bool sending READ sending)
    Q_PROPERTY(QString sendError MEMBER sendError)

public:
    // Where a message of the signed-in user's stands on its way to the server.
    enum class Delivery {
        Stored, // the server has it (or it never goes there: samples, local chats)
        Sending, // a send is under way
        Waiting, // not sent; sent again when the server can be reached
        Refused, // not sent; the server refused it (sendError says why)
    };

    QString id;
    // "me" for the signed-in user's own messages, else the sender's id.
    QString author;
    QString text;
    std::optional<QString> replyToId;
    std::optional<QString> forwardedFromId;
    QList<DemoRichRange> ranges;
    Delivery delivery = Delivery::Stored;
    QString sendError;

    bool notSent() const { return delivery == Delivery::Waiting || delivery == Delivery::Refused; }
    bool sending() const { return delivery == Delivery::Sending; }
    QString replyToIdText() const { return replyToId.value_or(QString()); }
    bool hasReplyTo() const { return replyToId.has_value(); }
    QString forwardedFromIdText() const { return forwardedFromId.value_or(QString()); }
    bool hasForwardedFrom() const { return forwardedFromId.has_value(); }
    // The only test of ownership anywhere: the author is exactly "me".
    bool isMine() const { return author == QLatin1String("me"); }

    // The author is "me" when the sender is currentUserId; without a signed-in
    // user every message keeps its sender id.
    static DemoMessage fromApi(
        const VeluntMessage &message, const std::optional<QString> &currentUserId);

    bool operator==(const DemoMessage &) const = default;
};

// One chat as the chat list and the chat room show it.
struct DemoChat
{
    Q_GADGET
    QML_VALUE_TYPE(demoChat)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool isGroup MEMBER isGroup)
    Q_PROPERTY(QList<DemoMessage> messages MEMBER messages)
    Q_PROPERTY(qint64 unreadCount MEMBER unreadCount)
    Q_PROPERTY(QString lastMessagePreview MEMBER lastMessagePreview)

public:
    QString id;
    QString title;
    bool isGroup = false;
    // Oldest first.
    QList<DemoMessage> messages;
    qint64 unreadCount = 0;
    QString lastMessagePreview;

    // Only the kind "direct", exactly, is a person chat; every other kind is a group.
    static DemoChat fromApi(const VeluntChat &chat, const QList<VeluntMessage> &messages,
        const std::optional<QString> &currentUserId);
    // The chats shown before the first successful refresh.
    static QList<DemoChat> samples();

    bool operator==(const DemoChat &) const = default;
};
