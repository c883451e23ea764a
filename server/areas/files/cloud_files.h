#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class Database;

// A stored cloud file as its owner sees it, and where its bytes lie.
struct CloudFileRecord
{
    QString id;
    QString ownerId;
    QString originalName;
    QString storedPath;
    QJsonObject json;
};

// The users' cloud files: rows in the database, bytes in "<data dir>/cloud"
// under names the server chooses. A file's own name is only ever data; it
// never becomes part of a path.
class CloudFiles
{
public:
    CloudFiles(const Database &database, const QString &dataDir);

    // A new file name in the storage folder (created when missing).
    QString newStoredName() const;
    QString pathOf(const QString &storedName) const;
    // The user's files, newest first.
    QJsonArray list(const QString &ownerId) const;
    // Bytes the user's files take.
    qint64 usedBytes(const QString &ownerId) const;
    // Adds the file whose bytes were saved under storedName; answers its JSON.
    // Its kind is fileType when given (a copy keeps what the server saw of
    // the bytes), else kindOf its name.
    QJsonObject add(const QString &ownerId, const QString &originalName, const QString &storedName,
        qint64 sizeBytes, const QString &language, const QString &fileType = QString()) const;
    // The owner's file; nothing for an unknown id or another user's file.
    std::optional<CloudFileRecord> find(const QString &ownerId, const QString &id) const;
    // Removes the owner's file, row and bytes; false when there was none.
    bool remove(const QString &ownerId, const QString &id) const;
    // Deletes the files of the storage folder that no row names: what an upload
    // stopped between saving its bytes and committing its row left behind. Only
    // safe while no upload runs, so at start.
    void removeUnclaimedFiles() const;

    // "book", "video", "music", "photo", "archive" or "unknown", by extension.
    static QString kindOf(const QString &fileName);

private:
    const Database &m_database;
    QString m_folder;
};
