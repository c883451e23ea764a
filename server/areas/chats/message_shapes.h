#pragma once

#include <QJsonArray>
#include <QString>

// The members of a message that carry structure, checked before anything is
// stored: every member's chat list decodes each stored message, so one of the
// wrong shape would break it for all of them. Each refuses with 422
// "invalid_<key>".
namespace MessageShapes {

constexpr qsizetype maxRanges = 1000;
constexpr qsizetype maxBlocks = 100;
constexpr qsizetype maxAttachments = 10;

// Objects {"type": "spoiler" | "style", "start", "end"} with integers
// 0 <= start < end <= the text's length in UTF-16 units, and optional
// "font_family" and "weight" texts.
void checkRichRanges(const QJsonArray &ranges, const QString &plainText);
// Objects {"type": text, "text": text} whose texts together fit a message.
void checkBlocks(const QJsonArray &blocks);
// Objects with a non-empty text "id" and otherwise only texts, numbers,
// booleans or nulls.
void checkAttachments(const QJsonArray &attachments);

} // namespace MessageShapes
