/*
 * Builds a repeatable chat as JSON from a random generator with a fixed seed. messages() draws an
 * id and then the content for each index, and hands over the ids made so far, so a reply can only
 * point backwards; answer() serialises that same list. Ids, words and reply targets come from one
 * sequence of draws, so adding or dropping a draw changes everything after it.
 */
#include "chat_sample.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>

namespace ChatSample {

namespace {

const QStringList words = QStringLiteral(
    "the book is in my cloud tonight release build review call later spoiler chapter ending "
    "thanks see you tomorrow at nine привет книга облако сборка сегодня вечером спасибо глава "
    "финал 👍 ok 😂")
                              .split(QLatin1Char(' '));

QString hexId(QRandomGenerator &random)
{
    // Padding keeps leading zeros, so an id is 32 hex digits whatever is drawn: a draw of 255
    // fills its half with fourteen zeros and ff.
    return QString::number(random.generate64(), 16).rightJustified(16, QLatin1Char('0'))
        + QString::number(random.generate64(), 16).rightJustified(16, QLatin1Char('0'));
}

// One message as the server lists it.
QJsonObject message(
    QRandomGenerator &random, int index, const QStringList &earlierIds, const QString &id)
{
    const int count = 1 + int(random.bounded(40));
    QStringList sentence;
    for (int i = 0; i < count; ++i)
        sentence.append(words.at(int(random.bounded(qsizetype(words.size())))));
    QString text = sentence.join(QLatin1Char(' '));
    QJsonArray ranges;
    if (index % 8 == 3 && count > 2) {
        // The range runs from the second word up to the space before the last, end exclusive: "the
        // book is" gives 4 to 8, just "book". With fewer than three words nothing would lie
        // between. Offsets count UTF-16 units, so an emoji takes two.
        const qsizetype start = text.indexOf(QLatin1Char(' ')) + 1;
        const qsizetype end = text.lastIndexOf(QLatin1Char(' '));
        ranges.append(QJsonObject { { QStringLiteral("type"), QStringLiteral("spoiler") },
            { QStringLiteral("start"), start }, { QStringLiteral("end"), end } });
    }
    // Indexes 7, 17, 27 and so on reply.
    const QJsonValue replyTo = index % 10 == 7 && !earlierIds.isEmpty()
        ? QJsonValue(earlierIds.at(int(random.bounded(qsizetype(earlierIds.size())))))
        : QJsonValue(QJsonValue::Null);
    const QString sender = index % 3 == 0 ? me : QStringLiteral("u-%1").arg(index % 5);
    // created_at moves on one minute per index: 1500 is day 02 at 01:00. Days wrap after 28.
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("chat_id"), chatId },
        { QStringLiteral("sender_id"), sender },
        { QStringLiteral("plain_text"), text },
        { QStringLiteral("blocks"),
            QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
                { QStringLiteral("text"), text } } } },
        { QStringLiteral("rich_ranges"), ranges },
        { QStringLiteral("attachments"), QJsonArray() },
        { QStringLiteral("reply_to_message_id"), replyTo },
        { QStringLiteral("forwarded_from_message_id"), QJsonValue(QJsonValue::Null) },
        { QStringLiteral("created_at"),
            QStringLiteral("2024-05-%1T%2:%3:00Z")
                .arg(1 + index / 1440 % 28, 2, 10, QLatin1Char('0'))
                .arg(index / 60 % 24, 2, 10, QLatin1Char('0'))
                .arg(index % 60, 2, 10, QLatin1Char('0')) },
    };
}

} // namespace

QJsonArray messages(int count)
{
    QRandomGenerator random(20240501); // the same chat on every run
    QJsonArray list;
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        const QString id = hexId(random);
        list.append(message(random, i, ids, id));
        // Added only after the message is built, so none can answer itself.
        ids.append(id);
    }
    return list;
}

QByteArray answer(int count)
{
    return QJsonDocument(messages(count)).toJson(QJsonDocument::Compact);
}

} // namespace ChatSample
