/*
 * Checks the structured parts of a message against limits on count, shape and size, and throws an
 * ApiError at the first limit broken. Three checks each look at one JSON array, while checkSize
 * measures the text and all arrays together, so a message can pass the first three and still be
 * too large. checkedBlocks differs from the others in that its result matters: it returns a
 * rebuilt array, and the draft should carry that one when checkSize runs. No state is kept between
 * calls.
 */
#include "areas/chats/message_shapes.h"

#include "areas/chats/chats.h"
#include "engine/http_util.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>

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

qsizetype storedBytes(const QJsonObject &object)
{
    // Counts UTF-8 bytes including quotes and escapes, so the result can exceed the text's size():
    // "é" is one UTF-16 unit but two bytes.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).size();
}

qsizetype storedBytes(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact).size();
}

// The block's type and text; a block that is not an object, or whose type or
// text is missing or of another kind, gives nothing.
std::optional<QJsonObject> knownMembers(const QJsonValue &value)
{
    const QJsonObject block = value.toObject();
    const QJsonValue type = block.value(QStringLiteral("type"));
    const QJsonValue text = block.value(QStringLiteral("text"));
    if (!value.isObject() || !type.isString()
        || type.toString().size() > MessageShapes::maxBlockTypeLength || !isOptionalText(text))
        return std::nullopt;
    QJsonObject known { { QStringLiteral("type"), type } };
    // A missing text stays missing, while an explicit null is kept as null.
    if (!text.isUndefined())
        known.insert(QStringLiteral("text"), text);
    return known;
}

bool isRange(const QJsonValue &value, qsizetype textLength)
{
    const QJsonObject range = value.toObject();
    const QString type = range.value(QStringLiteral("type")).toString();
    const QJsonValue start = range.value(QStringLiteral("start"));
    const QJsonValue end = range.value(QStringLiteral("end"));
    // The end is exclusive: for "hello", 0 to 5 passes, but 5 to 5 and 0 to 6 fail. Offsets are
    // compared as doubles, so a huge number is refused without first being cast to an integer.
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

QJsonArray checkedBlocks(const QJsonArray &blocks)
{
    if (blocks.size() > maxBlocks)
        refuse(QStringLiteral("blocks"));
    QJsonArray checked;
    qsizetype textLength = 0;
    for (const QJsonValue &value : blocks) {
        // Nested members are refused as before; flat unknown ones are dropped.
        const std::optional<QJsonObject> block
            = isFlatObject(value.toObject()) ? knownMembers(value) : std::nullopt;
        if (!block)
            refuse(QStringLiteral("blocks"));
        // A missing or null text adds 0 here.
        textLength += block->value(QStringLiteral("text")).toString().size();
        checked.append(*block);
    }
    // The text limit applies to the sum over all blocks, and the byte limit to the rebuilt list,
    // so dropped members do not count.
    if (textLength > Chats::maxTextLength || storedBytes(checked) > maxBlockListBytes)
        refuse(QStringLiteral("blocks"));
    return checked;
}

void checkAttachments(const QJsonArray &attachments)
{
    if (attachments.size() > maxAttachments)
        refuse(QStringLiteral("attachments"));
    for (const QJsonValue &value : attachments) {
        const QJsonObject attachment = value.toObject();
        const QJsonValue id = attachment.value(QStringLiteral("id"));
        // Unlike blocks, attachments are not rebuilt: further flat members stay in the array and
        // count towards checkSize.
        if (!value.isObject() || !id.isString() || id.toString().isEmpty()
            || id.toString().size() > 128 || !isFlatObject(attachment))
            refuse(QStringLiteral("attachments"));
    }
}

void checkSize(const MessageDraft &draft)
{
    // The key names and punctuation of this object count towards the limit too; the reply and
    // forward ids do not.
    const QJsonObject carried { { QStringLiteral("plain_text"), draft.plainText },
        { QStringLiteral("blocks"), draft.blocks },
        { QStringLiteral("rich_ranges"), draft.richRanges },
        { QStringLiteral("attachments"), draft.attachments } };
    if (storedBytes(carried) > maxMessageBytes)
        throw ApiError(413, QStringLiteral("message_too_large"));
}

} // namespace MessageShapes
