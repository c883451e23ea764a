/*
 * Builds the JSON payload of a metadata job and later carries the job out: it finds the owner's
 * file, reads the book's metadata from it and adds a library entry. The slow reading happens
 * before the transaction, so the conditions are checked again inside it.
 */
#include "areas/books/library_jobs.h"

#include "areas/admin/task_failure.h"
#include "areas/books/book_metadata.h"
#include "areas/books/books.h"
#include "areas/files/cloud_files.h"
#include "storage/database.h"

#include <QFile>

QJsonObject LibraryJobs::readMetadataPayload(
    const QString &ownerId, const QString &fileId, const QString &language)
{
    return { { QStringLiteral("owner_id"), ownerId }, { QStringLiteral("file_id"), fileId },
        { QStringLiteral("language"), language } };
}

void LibraryJobs::readMetadata(const Database &database, const Books &books, const QString &dataDir,
    const QJsonObject &payload)
{
    const QString ownerId = payload.value(QStringLiteral("owner_id")).toString();
    const QString fileId = payload.value(QStringLiteral("file_id")).toString();
    const CloudFiles files(database, dataDir);
    const std::optional<CloudFileRecord> file = files.find(ownerId, fileId);
    if (!file)
        throw TaskFailure::notFound(QStringLiteral("cloud file %1 is gone").arg(fileId));
    // Opened only as a test and closed at once, so an unreadable file fails the job while a
    // readable one that is no book ends it quietly below.
    if (!QFile(file->storedPath).open(QIODevice::ReadOnly))
        throw TaskFailure::io(QStringLiteral("cloud file %1 cannot be read").arg(fileId));
    const std::optional<BookMetadata> book = BookFiles::read(
        file->storedPath, file->originalName, payload.value(QStringLiteral("language")).toString());
    if (!book)
        return;
    // The file may have been deleted while it was read; its row decides.
    Transaction transaction(database);
    // The holds check keeps a repeated run from adding the book twice.
    if (files.find(ownerId, fileId) && !books.holds(fileId))
        books.add(ownerId, fileId, *book);
    transaction.commit();
}
