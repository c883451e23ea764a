#pragma once

#include <QJsonObject>
#include <QString>

class Books;
class Database;

// The background job that turns an uploaded cloud file into a library entry:
// the file's bytes are the user's and may be slow or hostile to read, so a
// worker reads them, never a request thread.
namespace LibraryJobs {

inline const QString readMetadataKind = QStringLiteral("book_metadata");

QJsonObject readMetadataPayload(
    const QString &ownerId, const QString &fileId, const QString &language);

// Reads the metadata of the payload's cloud file and, when its bytes are a
// book, adds the book to its owner's library (once, however often it runs).
// Throws TaskFailure: "not_found" when the file is gone, "io" when its bytes
// cannot be read.
void readMetadata(const Database &database, const Books &books, const QString &dataDir,
    const QJsonObject &payload);

} // namespace LibraryJobs
