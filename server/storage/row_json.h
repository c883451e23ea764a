#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

// The columns of a stored row as the JSON answers carry them; each area builds
// the JSON form of its rows from these. A row must have been selected with the
// column named.
namespace RowJson {

QString text(const QSqlRecord &row, const char *column);
qint64 integer(const QSqlRecord &row, const char *column);
bool flag(const QSqlRecord &row, const char *column);
QJsonValue textOrNull(const QSqlRecord &row, const char *column);
// A stored timestamp as ISO 8601 UTC text, or null.
QJsonValue timeOrNull(const QSqlRecord &row, const char *column);

// Columns holding JSON text; a damaged value reads as empty rather than failing the list.
QJsonArray array(const QSqlRecord &row, const char *column);
QJsonObject object(const QSqlRecord &row, const char *column);

using RowToJson = QJsonObject (*)(const QSqlRecord &);
// Every row the query selected, each in its JSON form, in order.
QJsonArray all(QSqlQuery query, RowToJson toJson);
// The first rows of the query, in order, while there are at most maxRows and
// their compact JSON array takes at most maxBytes: a list answer's bound.
QJsonArray within(QSqlQuery query, RowToJson toJson, qsizetype maxRows, qsizetype maxBytes);

} // namespace RowJson
