#pragma once

#include "features/chats/chat_records.h"

#include <QList>
#include <QObject>
#include <QString>

// A composer text with its "||spoiler||" markers turned into ranges.
struct PreparedMessageText
{
    QString text;
    QList<DemoRichRange> ranges;
};

// Removes each pair of "||" markers that encloses at least one code unit and
// records a spoiler range over what they enclosed (UTF-16 offsets in the result).
// An unmatched or empty pair stays in the text as typed.
PreparedMessageText prepareMessageText(const QString &text);

// One run of a rendered message: plain text, or a spoiler with its position in
// the sorted spoiler list (the index a view keeps to remember revealed ones).
struct RichTextRun
{
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool spoiler MEMBER spoiler)
    Q_PROPERTY(int spoilerIndex MEMBER spoilerIndex)
    Q_PROPERTY(bool bold MEMBER bold)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily)

public:
    QString text;
    bool spoiler = false;
    int spoilerIndex = -1;
    bool bold = false;
    QString fontFamily;

    bool operator==(const RichTextRun &) const = default;
};

// Splits a message into plain runs and spoiler runs. Only ranges of type
// "spoiler" inside the text count; one that overlaps an earlier spoiler is
// skipped, and the text continues plainly.
QList<RichTextRun> richTextRuns(const QString &text, const QList<DemoRichRange> &ranges);

// A message text as a one-line preview shows it (chat list, forward sheet,
// reply bar): each stretch under a "spoiler" range becomes "▒▒▒▒", whatever its
// length, so no preview shows what the room keeps blurred. Unlike the room, it
// errs on the side of hiding: ranges are clipped to the text, overlapping or
// touching ones merge into one stretch, and a boundary inside a surrogate pair
// takes in the whole pair. Ranges of other types change nothing.
QString previewText(const QString &text, const QList<DemoRichRange> &ranges);

// The preview of the newest message the server has stored (or that never goes
// there: samples, local chats); "" when there is none. A message not sent is
// nobody's last message but its writer's, so it never stands for the chat.
QString lastStoredPreview(const QList<DemoMessage> &messages);
