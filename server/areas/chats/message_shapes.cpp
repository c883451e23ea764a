#include "areas/chats/message_shapes.h"

#include "areas/chats/chats.h"
#include "engine/http_util.h"

#include <QJsonObject>

#include <cmath>

namespace {

[[noreturn]] void refuse(const QString &key)
{
    throw ApiError(422, QStringLiteral("invalid_%1").arg(key));
}

bool isInteger(const QJsonValue &value)
{
    const double number = value.toDouble();
    return value.isDouble() && std::isfinite(number) && std::trunc(number) == number;
}

bool isOptionalText(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() || value.isString();
}

bool isRange(const QJsonValue &value, qsizetype textLength)
{
    const QJsonObject range = value.toObject();
    const QString type = range.value(QStringLiteral("type")).toString();
    const QJsonValue start = range.value(QStringLiteral("start"));
    const QJsonValue end = range.value(QStringLiteral("end"));
    return value.isObject() && (type == QLatin1String("spoiler") || type == QLatin1String("style"))
        && isInteger(start) && isInteger(end) && start.toDouble() >= 0
        && start.toDouble() < end.toDouble() && end.toDouble() <= double(textLength)
        && isOptionalText(range.value(QStringLiteral("font_family")))
        && isOptionalText(range.value(QStringLiteral("weight")));
}

} // namespace

namespace MessageShapes {

void checkRichRanges(const QJsonArray &ranges, const QString &plainText)
{
    if (ranges.size() > maxRanges)
        refuse(QStringLiteral("rich_ranges"));
    for (const QJsonValue &range : ranges) {
        if (!isRange(range, plainText.size()))
            refuse(QStringLiteral("rich_ranges"));
    }
}

void checkBlocks(const QJsonArray &blocks)
{
    if (blocks.size() > maxBlocks)
        refuse(QStringLiteral("blocks"));
    qsizetype textLength = 0;
    for (const QJsonValue &value : blocks) {
        const QJsonObject block = value.toObject();
        if (!value.isObject() || !block.value(QStringLiteral("type")).isString()
            || !isOptionalText(block.value(QStringLiteral("text"))) || !isFlatObject(block))
            refuse(QStringLiteral("blocks"));
        textLength += block.value(QStringLiteral("text")).toString().size();
    }
    if (textLength > Chats::maxTextLength)
        refuse(QStringLiteral("blocks"));
}

void checkAttachments(const QJsonArray &attachments)
{
    if (attachments.size() > maxAttachments)
        refuse(QStringLiteral("attachments"));
    for (const QJsonValue &value : attachments) {
        const QJsonObject attachment = value.toObject();
        const QJsonValue id = attachment.value(QStringLiteral("id"));
        if (!value.isObject() || !id.isString() || id.toString().isEmpty()
            || id.toString().size() > 128 || !isFlatObject(attachment))
            refuse(QStringLiteral("attachments"));
    }
}

} // namespace MessageShapes
