#include "areas/chats/message_preview.h"

#include "areas/chats/chats.h"

#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace {

const QString spoilerPlaceholder = QStringLiteral("▒▒▒▒");

struct Stretch
{
    qsizetype start;
    qsizetype end;
};

bool splitsSurrogatePair(const QString &text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at - 1).isHighSurrogate()
        && text.at(at).isLowSurrogate();
}

// Ranges are stored as the sender wrote them, so each is read leniently: a
// missing or non-numeric offset counts as 0, and offsets are clipped to the
// text and widened to whole characters.
std::optional<Stretch> spoilerStretch(const QString &text, const QJsonValue &range)
{
    const QJsonObject object = range.toObject();
    if (object.value(QStringLiteral("type")).toString() != QLatin1String("spoiler"))
        return std::nullopt;
    const auto offset = [&](const char *key) {
        const double value = object.value(QLatin1String(key)).toDouble(0);
        return qsizetype(std::clamp(value, 0.0, double(text.size())));
    };
    Stretch stretch { offset("start"), offset("end") };
    if (splitsSurrogatePair(text, stretch.start))
        --stretch.start;
    if (splitsSurrogatePair(text, stretch.end))
        ++stretch.end;
    if (stretch.start >= stretch.end)
        return std::nullopt;
    return stretch;
}

// Sorted, with overlapping and touching stretches merged.
QList<Stretch> spoilerStretches(const QString &text, const QJsonArray &richRanges)
{
    QList<Stretch> stretches;
    for (const QJsonValue &range : richRanges) {
        if (const std::optional<Stretch> stretch = spoilerStretch(text, range))
            stretches.append(*stretch);
    }
    std::sort(stretches.begin(), stretches.end(),
        [](const Stretch &a, const Stretch &b) { return a.start < b.start; });
    QList<Stretch> merged;
    for (const Stretch &stretch : std::as_const(stretches)) {
        if (!merged.isEmpty() && stretch.start <= merged.last().end)
            merged.last().end = std::max(merged.last().end, stretch.end);
        else
            merged.append(stretch);
    }
    return merged;
}

// Without spoilers the text itself comes back: an empty text stays empty, not
// null, which the notification store requires.
QString withSpoilersHidden(const QString &text, const QJsonArray &richRanges)
{
    const QList<Stretch> stretches = spoilerStretches(text, richRanges);
    if (stretches.isEmpty())
        return text;
    QString hidden;
    qsizetype cursor = 0;
    for (const Stretch &stretch : stretches) {
        hidden += QStringView(text).mid(cursor, stretch.start - cursor);
        hidden += spoilerPlaceholder;
        cursor = stretch.end;
    }
    hidden += QStringView(text).mid(cursor);
    return hidden;
}

} // namespace

QString messagePreview(const QString &plainText, const QJsonArray &richRanges)
{
    QString preview = withSpoilersHidden(plainText, richRanges).left(Chats::previewLength);
    if (!preview.isEmpty() && preview.back().isHighSurrogate())
        preview.chop(1);
    return preview;
}
