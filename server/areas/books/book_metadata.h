#pragma once

#include <QString>

#include <optional>

// What a book file says about itself. The bytes come from users, so reading
// them is bounded: a zip's entries, the bytes unpacked and the time taken.
struct BookMetadata
{
    QString title;
    QString author;
    QString language = QStringLiteral("und");
};

namespace BookFiles {

// The most entries a zip may list, the most bytes one of its parts may unpack
// to, and how long reading one file may take.
constexpr qint64 maxZipEntries = 5000;
constexpr qint64 maxPartBytes = 256 * 1024;
constexpr int maxReadMilliseconds = 2000;

// The metadata of the file at path when its bytes are a book (EPUB, PDF, FB2,
// or UTF-8 text named .txt); the title falls back to the file's own name
// without its extension, the language to the one the uploader gave. Nothing
// when the file is not a book.
std::optional<BookMetadata> read(
    const QString &path, const QString &fileName, const QString &language);

} // namespace BookFiles
