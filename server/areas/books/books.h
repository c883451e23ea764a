#pragma once

#include "areas/books/book_metadata.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class Database;

// What a reader sends with a progress update.
struct ReadingProgress
{
    qint64 percent = 0;
    QString lastPosition;
    QJsonObject readerSettings;
};

// A book search: the words typed, "velunt" (the caller's library and the
// exchange's book cards) or "internet" (the shipped catalogue), and a
// language code to keep to, or empty for all.
struct BookQuery
{
    QString text;
    bool internet = false;
    QString language;
};

// Each user's own library of books with their reading progress. Every book
// names one of its owner's cloud files; removing the book leaves the file.
class Books
{
public:
    // Bounds of what a reader sends.
    static constexpr qsizetype maxPositionLength = 200;

    explicit Books(const Database &database);

    // The user's books, the most recently updated first, as many as the
    // bounds below hold. {"id", "asset_id", "title", "author",
    // "progress_percent", "language", "last_position", "reader_settings",
    // "offline_available"}.
    QJsonArray libraryOf(const QString &ownerId) const;
    static constexpr int maxLibraryBooks = 5000;
    static constexpr qsizetype maxLibraryBytes = 4 * 1024 * 1024;
    // Adds the owner's cloud file assetId as a book; answers its JSON.
    QJsonObject add(const QString &ownerId, const QString &assetId, const BookMetadata &book) const;
    // The owner's book after the change; nothing for an unknown id or another
    // user's book.
    std::optional<QJsonObject> updateProgress(
        const QString &ownerId, const QString &id, const ReadingProgress &progress) const;
    std::optional<QJsonObject> setOffline(
        const QString &ownerId, const QString &id, bool offline) const;
    bool remove(const QString &ownerId, const QString &id) const;
    // Whether a book names the cloud file.
    bool holds(const QString &assetId) const;

    // The best matches first, at most maxHitsPerSource of each source:
    // {"id", "source", "title", "subtitle", "language"} with "progress_percent"
    // for the caller's books and "likes" for exchange cards. Words match from
    // their start, without letter case or Latin accents; no words lists the
    // newest.
    QJsonArray search(const QString &ownerId, const BookQuery &query) const;
    static constexpr int maxHitsPerSource = 20;

private:
    QJsonArray libraryHits(
        const QString &ownerId, const QString &match, const QString &language) const;
    QJsonArray exchangeHits(const QString &match, const QString &language) const;
    QJsonArray catalogueHits(const QString &match, const QString &language) const;
    std::optional<QJsonObject> find(const QString &ownerId, const QString &id) const;

    const Database &m_database;
};
