/*
 * Turns raw server texts into short labels and maps risk and severity words to colours. The
 * functions are independent of each other and keep no state between calls, apart from one compiled
 * pattern. Input that is not recognised still gives a usable result: a shortened text or the
 * caller's own colour.
 */
#include "features/security/security_text.h"

#include <QDateTime>
#include <QRegularExpression>

namespace SecurityText {

namespace {

constexpr qsizetype userAgentLimit = 42;
// 39 characters and the three dots make 42, so a cut text is exactly as long as the limit.
constexpr qsizetype userAgentKept = 39;
constexpr qsizetype rawTimeKept = 19;
constexpr qsizetype shortIdLimit = 12;

const QColor darkAmber(0xFF, 0xA0, 0x00); // amber 700

} // namespace

QColor teal()
{
    return QColor(0x00, 0x96, 0x88);
}

QColor deepOrange()
{
    return QColor(0xFF, 0x57, 0x22);
}

QColor redAccent()
{
    return QColor(0xFF, 0x52, 0x52);
}

QString compactUserAgent(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString compact = text.trimmed();
    // Collapsed before measuring, so blanks that are not shown do not count towards the limit.
    compact.replace(blanks, QStringLiteral(" "));
    if (compact.size() > userAgentLimit)
        return compact.left(userAgentKept) + QStringLiteral("...");
    return compact;
}

QString formatSecurityTime(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    // Text that does not parse is shown rather than hidden: of 24 characters the first 19 stay.
    if (!parsed.isValid())
        return trimmed.left(rawTimeKept);
    // A time with a zone is converted: 14:30 UTC shows as 16:30 at UTC+2. One without a zone is
    // taken as local already.
    return parsed.toLocalTime().toString(QStringLiteral("dd.MM HH:mm"));
}

QString shortUserId(const QString &id)
{
    if (id.size() <= shortIdLimit)
        return id;
    // Head and tail never overlap, as more than 12 characters are left here; a 20-character id
    // becomes 15.
    return id.left(8) + QStringLiteral("...") + id.right(4);
}

QString bareHandle(const QString &handle)
{
    // Trimmed first, as a leading blank would hide the "@" from the loop. "@@ann" gives "ann", "@"
    // alone an empty text.
    QString bare = handle.trimmed();
    while (bare.startsWith(QLatin1Char('@')))
        bare.remove(0, 1);
    return bare;
}

QColor riskColor(const QString &level, const QColor &primary)
{
    const QString key = level.toLower();
    if (key == QLatin1String("critical"))
        return redAccent();
    if (key == QLatin1String("high"))
        return deepOrange();
    if (key == QLatin1String("elevated") || key == QLatin1String("medium"))
        return darkAmber;
    if (key == QLatin1String("low") || key == QLatin1String("normal"))
        return teal();
    return primary;
}

// Differs from riskColor at the lower end: "low" is the primary colour here but teal there.
QColor severityColor(const QString &severity, const QColor &primary, const QColor &secondary)
{
    const QString key = severity.toLower();
    if (key == QLatin1String("critical"))
        return redAccent();
    if (key == QLatin1String("high"))
        return deepOrange();
    if (key == QLatin1String("warning") || key == QLatin1String("medium"))
        return darkAmber;
    if (key == QLatin1String("info") || key == QLatin1String("low"))
        return primary;
    return secondary;
}

} // namespace SecurityText
