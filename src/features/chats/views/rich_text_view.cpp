/*
 * Connects QML to the rich text functions. rangesFromQml first turns the loosely typed ranges into
 * records. From there pieces cuts the text into runs, then flow pieces, then maps, while preview
 * goes straight to previewText. Nothing is kept between calls.
 */
#include "rich_text_view.h"

#include <QJSValue>
#include <QJsonObject>
#include <QVariantMap>

#include <algorithm>

namespace {

FlowPiece word(const QString &text, bool spaceAfter)
{
    FlowPiece piece;
    piece.text = text;
    piece.spaceAfter = spaceAfter;
    return piece;
}

FlowPiece lineBreak()
{
    FlowPiece piece;
    piece.lineBreak = true;
    return piece;
}

void appendWords(QList<FlowPiece> &pieces, const QString &text)
{
    QString current;
    // Ends the pending word. A space with no word pending is credited to the piece before it, even
    // a spoiler from an earlier run, so repeated blanks collapse: "a  b" gives "a" with a space,
    // then "b". At the start of the pieces or after a break there is no such piece, so an empty
    // one carries the space.
    const auto flush = [&](bool spaceAfter) {
        if (!current.isEmpty())
            pieces.append(word(current, spaceAfter));
        else if (spaceAfter && !pieces.isEmpty() && !pieces.last().lineBreak)
            pieces.last().spaceAfter = true;
        else if (spaceAfter)
            pieces.append(word(QString(), true)); // a space that starts a line
        current.clear();
    };
    for (const QChar c : text) {
        // Tested before isSpace, which is also true for a newline and would turn the break into a
        // space.
        if (c == QLatin1Char('\n')) {
            flush(false);
            pieces.append(lineBreak());
        } else if (c.isSpace()) {
            flush(true);
        } else {
            current += c;
        }
    }
    // Without this the last word of the run would be lost.
    flush(false);
}

QVariantMap toMap(const FlowPiece &piece)
{
    return {
        { QStringLiteral("text"), piece.text },
        { QStringLiteral("spaceAfter"), piece.spaceAfter },
        { QStringLiteral("lineBreak"), piece.lineBreak },
        { QStringLiteral("spoiler"), piece.spoiler },
        { QStringLiteral("spoilerIndex"), piece.spoilerIndex },
        { QStringLiteral("bold"), piece.bold },
        { QStringLiteral("fontFamily"), piece.fontFamily },
    };
}

} // namespace

QList<FlowPiece> flowPieces(const QList<RichTextRun> &runs)
{
    QList<FlowPiece> pieces;
    for (const RichTextRun &run : runs) {
        if (!run.spoiler) {
            appendWords(pieces, run.text);
            continue;
        }
        FlowPiece spoiler;
        // Spaces and newlines inside a spoiler stay in its text, as it bypasses appendWords.
        spoiler.text = run.text;
        spoiler.spoiler = true;
        spoiler.spoilerIndex = run.spoilerIndex;
        spoiler.bold = run.bold;
        spoiler.fontFamily = run.fontFamily;
        pieces.append(spoiler);
    }
    return pieces;
}

QList<DemoRichRange> rangesFromQml(const QVariant &ranges)
{
    if (ranges.metaType() == QMetaType::fromType<QList<DemoRichRange>>())
        return ranges.value<QList<DemoRichRange>>();
    // A JavaScript array can arrive wrapped in a QJSValue; it is unwrapped so that toList can walk
    // its elements.
    const QVariant plain = ranges.metaType() == QMetaType::fromType<QJSValue>()
        ? ranges.value<QJSValue>().toVariant()
        : ranges;
    QList<DemoRichRange> result;
    for (const QVariant &item : plain.toList()) {
        // The type is checked per item, so records and maps may be mixed in one list. An item that
        // is neither is skipped.
        if (item.metaType() == QMetaType::fromType<DemoRichRange>())
            result.append(item.value<DemoRichRange>());
        else if (item.canConvert<QVariantMap>())
            result.append(DemoRichRange::fromJson(QJsonObject::fromVariantMap(item.toMap())));
    }
    return result;
}

QVariantList RichText::pieces(const QString &text, const QVariant &ranges)
{
    const QList<RichTextRun> runs = richTextRuns(text, rangesFromQml(ranges));
    const bool anySpoiler
        = std::any_of(runs.begin(), runs.end(), [](const RichTextRun &run) { return run.spoiler; });
    QVariantList result;
    // richTextRuns always returns a run, so the test is for spoilers, not emptiness. Ranges that
    // were all dropped also end here.
    if (!anySpoiler)
        return result;
    for (const FlowPiece &piece : flowPieces(runs))
        result.append(toMap(piece));
    return result;
}

QString RichText::preview(const QString &text, const QVariant &ranges)
{
    return previewText(text, rangesFromQml(ranges));
}
