#pragma once

#include <QByteArray>
#include <QString>

// The kind of an uploaded file as the server itself sees it: "book", "video",
// "music", "photo", "archive" or "unknown", the kinds of the cloud files.
//
// The leading bytes decide where they name a format: a PDF is a book whatever
// it is called, a PNG a photo. A zip container takes the kind its name gives
// (an EPUB or a DOCX is a book) or is an archive; an EPUB is also known by the
// "mimetype" entry it starts with. Bytes that name no format give the kind of
// the extension only for the formats that have no signature of their own (plain
// text, FictionBook, SVG); any other extension whose bytes do not match is
// "unknown", so a program renamed to .jpg is not shown as a photo.
namespace FileKind {

// How many leading bytes of a file the look takes.
constexpr qint64 sniffBytes = 512;

QString of(const QString &fileName, const QByteArray &leadingBytes);

} // namespace FileKind
