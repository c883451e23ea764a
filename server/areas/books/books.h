#pragma once

#include <QJsonArray>
#include <QString>

class Database;

// Each user's own library of books with their reading progress.
class Books
{
public:
    explicit Books(const Database &database);

    // The user's books, the most recently updated first. {"id", "asset_id",
    // "title", "author", "progress_percent", "language", "last_position",
    // "reader_settings", "offline_available"}.
    QJsonArray libraryOf(const QString &ownerId) const;

private:
    const Database &m_database;
};
