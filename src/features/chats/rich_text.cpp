/*
 * Turns spoiler markers and ranges into what the composer, the room and the one-line previews
 * need. A composed text is parsed once into clean text plus spoiler ranges. Those ranges are then
 * read in two ways: the room gets runs to draw, and a preview gets text with every spoiler
 * replaced. All offsets are UTF-16 code units, with the end exclusive.
 */
#include "features/chats/rich_text.h"

#include <algorithm>

namespace {

const QString spoilerPlaceholder = QStringLiteral("▒▒▒▒");

struct HiddenStretch
{
    qsizetype start;
    qsizetype end;
};

bool splitsSurrogatePair(const QString &text, qsizetype at)
{
    // Offsets 0 and text.size() split nothing, and the bounds test must come first because at()
    // may not be called outside the text.
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate()
        && text.at(at).isLowSurrogate();
}

// The spoiler ranges clipped to the text and widened to whole characters,
// sorted, with overlapping and touching ones merged.
QList<HiddenStretch> hiddenStretches(const QString &text, const QList<DemoRichRange> &ranges)
{
    QList<HiddenStretch> stretches;
    for (const DemoRichRange &range : ranges) {
        if (range.type != QLatin1String("spoiler"))
            continue;
        qsizetype start = std::clamp<qint64>(range.start, 0, text.size());
        qsizetype end = std::clamp<qint64>(range.end, 0, text.size());
        // A start moves back and an end moves forward, so a range over half an emoji at 3-5 hides
        // 3-5 whole instead of leaving a lone surrogate in the preview.
        if (splitsSurrogatePair(text, start))
            --start;
        if (splitsSurrogatePair(text, end))
            ++end;
        if (start < end)
            stretches.append({ start, end });
    }
    std::sort(stretches.begin(), stretches.end(),
        [](const auto &a, const auto &b) { return a.start < b.start; });
    QList<HiddenStretch> merged;
    for (const HiddenStretch &stretch : stretches) {
        // The sort lets each stretch be compared with the last merged one alone. Touching
        // stretches join too: 2-5 and 5-8 give 2-8, hence one placeholder. The larger end is kept
        // because a stretch may lie inside the one before it.
        if (!merged.isEmpty() && stretch.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, stretch.end);
        else
            merged.append(stretch);
    }
    return merged;
}

} // namespace

PreparedMessageText prepareMessageText(const QString &text)
{
    const QString marker = QStringLiteral("||");
    PreparedMessageText prepared;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.mid(i, 2) == marker) {
            const qsizetype close = text.indexOf(marker, i + 2);
            // Fails both when no closing marker exists (-1) and when nothing lies between the two.
            // Otherwise "a||bc||d" finds the closing marker at 5, appends "bc", records the range
            // 1-3 and goes on at 7, giving "abcd".
            if (close > i + 2) {
                DemoRichRange range;
                range.type = QStringLiteral("spoiler");
                range.start = prepared.text.size();
                prepared.text += text.mid(i + 2, close - i - 2);
                range.end = prepared.text.size();
                prepared.ranges.append(range);
                i = close + 2;
                continue;
            }
        }
        prepared.text += text.at(i);
        ++i;
    }
    return prepared;
}

QList<RichTextRun> richTextRuns(const QString &text, const QList<DemoRichRange> &ranges)
{
    QList<DemoRichRange> spoilers;
    for (const DemoRichRange &range : ranges) {
        if (range.type == QLatin1String("spoiler") && range.start >= 0 && range.start < range.end
            && range.end <= text.size())
            spoilers.append(range);
    }
    // Stable, so of two spoilers with the same start the one given first is shown.
    std::stable_sort(spoilers.begin(), spoilers.end(),
        [](const auto &a, const auto &b) { return a.start < b.start; });

    QList<RichTextRun> runs;
    qsizetype cursor = 0;
    for (int k = 0; k < spoilers.size(); ++k) {
        const DemoRichRange &spoiler = spoilers.at(k);
        // The index k still advances over a skipped spoiler. With 2-5, 4-8 and 9-10, the second is
        // dropped, 5-9 is plain, and the last keeps index 2.
        if (spoiler.start < cursor)
            continue;
        if (cursor < spoiler.start)
            runs.append({ text.mid(cursor, spoiler.start - cursor), false, -1, false, QString() });
        runs.append({ text.mid(spoiler.start, spoiler.end - spoiler.start), true, k,
            spoiler.weight == QStringLiteral("bold"),
            spoiler.fontFamily.value_or(QStringLiteral("Comfortaa")) });
        cursor = spoiler.end;
    }
    // An empty message still yields one empty plain run, so the result is never an empty list.
    if (cursor < text.size() || runs.isEmpty())
        runs.append({ text.mid(cursor), false, -1, false, QString() });
    return runs;
}

QString previewText(const QString &text, const QList<DemoRichRange> &ranges)
{
    QString preview;
    qsizetype cursor = 0;
    // The stretches come sorted and apart, so the cursor only moves forward.
    for (const HiddenStretch &stretch : hiddenStretches(text, ranges)) {
        preview += QStringView(text).mid(cursor, stretch.start - cursor);
        preview += spoilerPlaceholder;
        cursor = stretch.end;
    }
    preview += QStringView(text).mid(cursor);
    return preview;
}

QString lastStoredPreview(const QList<DemoMessage> &messages)
{
    // Walks back from the end of the list and stops at the first stored message, even if its text
    // is empty.
    for (auto message = messages.crbegin(); message != messages.crend(); ++message) {
        if (message->delivery == DemoMessage::Delivery::Stored)
            return previewText(message->text, message->ranges);
    }
    return {};
}
