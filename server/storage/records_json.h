#pragma once

#include <QJsonObject>
#include <QSqlRecord>

// The JSON forms of stored records, one per table, as the list endpoints and
// later the single-record endpoints answer them. Each takes a row selected with
// all columns of its table.
QJsonObject cloudFileJson(const QSqlRecord &row);
QJsonObject exchangePostJson(const QSqlRecord &row);
QJsonObject bookJson(const QSqlRecord &row);
QJsonObject forumTopicJson(const QSqlRecord &row);
// A category row with its "topic_count" column.
QJsonObject forumCategoryJson(const QSqlRecord &row);
