/*
 * Keeps the unsent messages of one user in memory and mirrors them to a JSON file after changes.
 * useFor picks the user, and with it the file, so it has to run before messages are added or
 * looked up. Loading turns file entries back into messages and passes over those it cannot use;
 * saving writes the full list again. An empty folder or user id gives an empty path, which makes
 * both loading and saving do nothing.
 */
#include "features/chats/chat_outbox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtDebug>

namespace {

QJsonObject toJson(const UnsentMessage &message)
{
    QJsonArray ranges;
    for (const DemoRichRange &range : message.ranges)
        ranges.append(range.toJson());
    QJsonObject json { { QStringLiteral("local_id"), message.localId },
        { QStringLiteral("chat_id"), message.chatId }, { QStringLiteral("text"), message.text },
        { QStringLiteral("ranges"), ranges }, { QStringLiteral("refusal"), message.refusal } };
    // Written only when there is a target, so that "no reply" reads back as nullopt rather than as
    // an empty id.
    if (message.replyToId)
        json.insert(QStringLiteral("reply_to_id"), *message.replyToId);
    return json;
}

// A hand-edited or damaged entry is dropped rather than sent.
std::optional<UnsentMessage> fromJson(const QJsonObject &json)
{
    UnsentMessage message;
    message.localId = json.value(QStringLiteral("local_id")).toString();
    message.chatId = json.value(QStringLiteral("chat_id")).toString();
    message.text = json.value(QStringLiteral("text")).toString();
    message.refusal = json.value(QStringLiteral("refusal")).toString();
    const QJsonValue replyTo = json.value(QStringLiteral("reply_to_id"));
    if (replyTo.isString())
        message.replyToId = replyTo.toString();
    // Without these three the message could not be found again, addressed or shown.
    if (message.localId.isEmpty() || message.chatId.isEmpty() || message.text.isEmpty())
        return std::nullopt;
    // Each range is tried by itself: a bad one costs its styling, not the message. A missing list
    // reads as empty.
    for (const QJsonValue &range : json.value(QStringLiteral("ranges")).toArray()) {
        try {
            message.ranges.append(DemoRichRange::fromJson(range.toObject()));
        } catch (const std::exception &) { }
    }
    return message;
}

} // namespace

DemoMessage UnsentMessage::toMessage() const
{
    DemoMessage message;
    message.id = localId;
    message.author = QStringLiteral("me");
    message.text = text;
    message.ranges = ranges;
    message.replyToId = replyToId;
    // The refusal text doubles as the state, so no separate flag is stored: empty means waiting,
    // anything else refused.
    message.delivery
        = refusal.isEmpty() ? DemoMessage::Delivery::Waiting : DemoMessage::Delivery::Refused;
    message.sendError = refusal;
    return message;
}

ChatOutbox::ChatOutbox(QString folder)
    : m_folder(std::move(folder))
{ }

void ChatOutbox::useFor(const QString &userId)
{
    // Makes repeated calls cheap: the file is read again only when the user changes.
    if (userId == m_userId)
        return;
    m_userId = userId;
    // load() appends, so the previous user's messages must go first.
    m_messages.clear();
    load();
}

std::optional<UnsentMessage> ChatOutbox::find(const QString &localId) const
{
    for (const UnsentMessage &message : m_messages) {
        if (message.localId == localId)
            return message;
    }
    return std::nullopt;
}

QList<DemoMessage> ChatOutbox::messagesOf(const QString &chatId) const
{
    QList<DemoMessage> messages;
    for (const UnsentMessage &message : m_messages) {
        if (message.chatId == chatId)
            messages.append(message.toMessage());
    }
    return messages;
}

void ChatOutbox::add(const UnsentMessage &message)
{
    m_messages.append(message);
    save();
}

void ChatOutbox::remove(const QString &localId)
{
    const qsizetype removed = m_messages.removeIf(
        [&](const UnsentMessage &message) { return message.localId == localId; });
    // An unknown id changes nothing and so does not touch the disk.
    if (removed > 0)
        save();
}

void ChatOutbox::setRefusal(const QString &localId, const QString &refusal)
{
    for (UnsentMessage &message : m_messages) {
        if (message.localId == localId)
            message.refusal = refusal;
    }
    save();
}

// The user id names the file only through its hash: ids come from the server
// and never become paths.
QString ChatOutbox::filePath() const
{
    if (m_folder.isEmpty() || m_userId.isEmpty())
        return {};
    const QByteArray hash = QCryptographicHash::hash(m_userId.toUtf8(), QCryptographicHash::Sha256);
    // 32 hex digits are the first 16 of the hash's 32 bytes. The same user id gives the same name,
    // which is how a restart finds the file.
    return QDir(m_folder).filePath(
        QStringLiteral("outbox-%1.json").arg(QString::fromLatin1(hash.toHex().left(32))));
}

void ChatOutbox::load()
{
    QFile file(filePath());
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    // Damaged JSON yields an empty document, and each step after it an empty value, so the loop
    // below simply has nothing to read.
    const QJsonArray list = QJsonDocument::fromJson(file.readAll())
                                .object()
                                .value(QStringLiteral("messages"))
                                .toArray();
    for (const QJsonValue &element : list) {
        if (const std::optional<UnsentMessage> message = fromJson(element.toObject()))
            m_messages.append(*message);
    }
}

void ChatOutbox::save() const
{
    const QString path = filePath();
    if (path.isEmpty())
        return;
    QDir().mkpath(m_folder);
    QJsonArray list;
    for (const UnsentMessage &message : m_messages)
        list.append(toJson(message));
    // QSaveFile writes to a temporary file; the old outbox stays in place until commit() succeeds.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(QJsonObject { { QStringLiteral("messages"), list } })
                       .toJson(QJsonDocument::Compact));
        if (file.commit())
            return;
    }
    // Reached when opening or committing failed. The messages remain in memory, and the next
    // change tries to save again.
    qWarning("Unsent messages could not be saved: %s", qPrintable(file.errorString()));
}
