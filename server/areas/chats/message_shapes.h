#pragma once

#include <QJsonArray>
#include <QString>

struct MessageDraft;

// The members of a message that carry structure, checked before anything is
// stored: every member's chat list decodes each stored message, so one of the
// wrong shape would break it for all of them. Each refuses with 422
// "invalid_<key>".
namespace MessageShapes {

constexpr qsizetype maxRanges = 1000;
constexpr qsizetype maxBlocks = 100;
constexpr qsizetype maxAttachments = 10;
constexpr qsizetype maxBlockTypeLength = 32;
// Bytes of a message's block list, and of everything it carries (its text,
// blocks, ranges and attachments), as stored: compact JSON in UTF-8. Every
// member's message list holds each message, so these bound that list too.
constexpr qsizetype maxBlockListBytes = 48 * 1024;
constexpr qsizetype maxMessageBytes = 256 * 1024;

// Objects {"type": "spoiler" | "style", "start", "end"} with integers
// 0 <= start < end <= the text's length in UTF-16 units, and optional
// "font_family" and "weight" texts.
void checkRichRanges(const QJsonArray &ranges, const QString &plainText);
// Objects {"type": text of at most maxBlockTypeLength, "text": text} whose
// texts together fit a message and whose list fits maxBlockListBytes, rebuilt
// from those two members: anything else a block brings is dropped.
QJsonArray checkedBlocks(const QJsonArray &blocks);
// Objects with a non-empty text "id" and otherwise only texts, numbers,
// booleans or nulls.
void checkAttachments(const QJsonArray &attachments);
// 413 "message_too_large" when the message carries more than maxMessageBytes.
void checkSize(const MessageDraft &draft);

} // namespace MessageShapes
