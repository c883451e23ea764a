#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class Database;

// The community forum: its categories and topics.
class Forum
{
public:
    explicit Forum(const Database &database);

    // Adds the category unless one with its id exists, which stays as it is.
    // title: the category's name per language code.
    void addCategoryIfMissing(const QString &id, const QJsonObject &title, int position) const;

    // {"id", "title", "topic_count"} in their set order.
    QJsonArray categories() const;
    // Pinned topics first, then the most recently active. An empty category
    // means all; a query keeps the topics whose title, body or a tag contains it,
    // without regard to letter case in any script.
    QJsonArray topics(const QString &category, const QString &query) const;

private:
    const Database &m_database;
};
