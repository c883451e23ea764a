/*
 * Keeps each cloud file as two halves, a row in cloud_files and a file in the storage folder, tied
 * together by the stored name. To add one, a caller takes a new stored name, writes the bytes to
 * its path and then adds the row, with the quota checked in the same transaction. Lookups and
 * removals match the owner as well as the id. An object holds just a reference to the database and
 * the folder's path, so it is cheap to make for a request but must not outlive the database.
 */
#include "areas/files/cloud_files.h"

#include "engine/secrets.h"
#include "storage/database.h"
#include "storage/row_json.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

namespace {

// The shape clients see. The stored name and the owner's id are left out.
QJsonObject cloudFileJson(const QSqlRecord &row)
{
    using namespace RowJson;
    return {
        { QStringLiteral("id"), text(row, "id") },
        { QStringLiteral("original_name"), text(row, "original_name") },
        { QStringLiteral("file_type"), text(row, "file_type") },
        { QStringLiteral("size_bytes"), integer(row, "size_bytes") },
        { QStringLiteral("content_language"), text(row, "content_language") },
        { QStringLiteral("preview_path"), textOrNull(row, "preview_path") },
        { QStringLiteral("created_at"), timeOrNull(row, "created_at") },
    };
}

} // namespace

CloudFiles::CloudFiles(const Database &database, const QString &dataDir)
    : m_database(database)
    , m_folder(QDir(dataDir).filePath(QStringLiteral("cloud")))
{ }

QString CloudFiles::newStoredName() const
{
    // Making the path succeeds when the folder is already there, so every new name can ask for it.
    QDir().mkpath(m_folder);
    return Secrets::newId();
}

QString CloudFiles::pathOf(const QString &storedName) const
{
    return QDir(m_folder).filePath(storedName);
}

QJsonArray CloudFiles::list(const QString &ownerId) const
{
    // Times are in seconds, so files added within the same second tie; rowid then puts the later
    // one first.
    return RowJson::all(
        m_database.exec(QStringLiteral("SELECT * FROM cloud_files WHERE owner_id = ?"
                                       " ORDER BY created_at DESC, rowid DESC"),
            { ownerId }),
        cloudFileJson);
}

qint64 CloudFiles::usedBytes(const QString &ownerId) const
{
    // SUM over no rows is NULL, which COALESCE turns into 0 for a user without files. Bytes
    // already on disk but without a row are not counted.
    return m_database.scalar(
        QStringLiteral("SELECT COALESCE(SUM(size_bytes), 0) FROM cloud_files WHERE owner_id = ?"),
        { ownerId });
}

QJsonObject CloudFiles::add(const QString &ownerId, const QString &originalName,
    const QString &storedName, qint64 sizeBytes, const QString &language,
    const QString &fileType) const
{
    const QString id = Secrets::newId();
    m_database.exec(QStringLiteral("INSERT INTO cloud_files (id, owner_id, original_name,"
                                   " file_type, size_bytes, content_language, stored_name,"
                                   " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        { id, ownerId, originalName, fileType.isEmpty() ? kindOf(originalName) : fileType,
            sizeBytes, language, storedName, nowSeconds() });
    // Reading the row back gives the answer the same fields and stored values as the list.
    return find(ownerId, id)->json;
}

std::optional<CloudFileRecord> CloudFiles::find(const QString &ownerId, const QString &id) const
{
    // Another user's file looks just like a missing one, so a caller cannot tell which it was.
    const std::optional<QSqlRecord> row = m_database.first(
        QStringLiteral("SELECT * FROM cloud_files WHERE id = ? AND owner_id = ?"), { id, ownerId });
    if (!row)
        return std::nullopt;
    return CloudFileRecord { id, ownerId, row->value(QStringLiteral("original_name")).toString(),
        pathOf(row->value(QStringLiteral("stored_name")).toString()), cloudFileJson(*row) };
}

// The row goes first: a download already under way keeps reading the open
// file, and a failure between the two leaves an orphan file, never a row
// without its bytes.
bool CloudFiles::remove(const QString &ownerId, const QString &id) const
{
    const std::optional<CloudFileRecord> file = find(ownerId, id);
    if (!file)
        return false;
    const QSqlQuery removed = m_database.exec(
        QStringLiteral("DELETE FROM cloud_files WHERE id = ? AND owner_id = ?"), { id, ownerId });
    // When two removals of one file overlap, both may find the record, but only one deletes the
    // row; the other answers false and leaves the bytes to the first.
    if (removed.numRowsAffected() < 1)
        return false;
    // The result is not needed: bytes that could not be deleted have no row any more, so
    // removeUnclaimedFiles takes them later.
    QFile::remove(file->storedPath);
    return true;
}

void CloudFiles::removeUnclaimedFiles() const
{
    QSet<QString> claimed;
    // All claimed names are gathered before the folder is walked, so each file costs one set
    // lookup instead of a query.
    QSqlQuery rows = m_database.exec(QStringLiteral("SELECT stored_name FROM cloud_files"));
    while (rows.next())
        claimed.insert(rows.value(0).toString());
    const QDir folder(m_folder);
    // Hidden and system entries are listed only when asked for. Subfolders are not listed, so they
    // stay untouched.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!claimed.contains(name))
            QFile::remove(folder.filePath(name));
    }
}

QString CloudFiles::kindOf(const QString &fileName)
{
    // Built once, on the first call. The extensions must be written in lower case, because the
    // lookup lowers the name's; one put in two lists would take the later kind.
    static const QHash<QString, QString> kinds = [] {
        QHash<QString, QString> map;
        const auto add = [&map](const char *kind, std::initializer_list<const char *> extensions) {
            for (const char *extension : extensions)
                map.insert(QLatin1String(extension), QLatin1String(kind));
        };
        add("book", { "pdf", "epub", "fb2", "mobi", "azw3", "djvu", "txt", "rtf", "doc", "docx" });
        add("video", { "mp4", "mkv", "avi", "mov", "webm", "m4v", "wmv", "mpeg", "mpg" });
        add("music", { "mp3", "wav", "flac", "ogg", "oga", "opus", "m4a", "aac", "wma" });
        add("photo", { "jpg", "jpeg", "png", "gif", "webp", "bmp", "heic", "tif", "tiff", "svg" });
        add("archive", { "zip", "rar", "7z", "tar", "gz", "tgz", "bz2", "xz", "zst" });
        return map;
    }();
    // "Photo.JPG" is looked up as "jpg" and "backup.tar.gz" as "gz". A name without a dot looks up
    // an empty string, which is in no list, and so is "unknown".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    return kinds.value(extension, QStringLiteral("unknown"));
}
