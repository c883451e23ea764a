#pragma once

#include <QJsonArray>

class Database;

// The public exchange: the cards users published, each pointing to an asset.
class Exchange
{
public:
    explicit Exchange(const Database &database);

    // Every post, newest first: the exchange is public, every signed-in user
    // sees every post. {"id", "author_id", "asset_id", "title", "description",
    // "file_type", "views", "likes", "dislikes", "tags", "language", "created_at"}.
    QJsonArray feed() const;

private:
    const Database &m_database;
};
