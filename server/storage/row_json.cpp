/*
 * Reads columns of a row as JSON values and whole queries as JSON arrays. all() and within() step
 * through a query that has already been run and pass each record to the caller's toJson, which can
 * build its object from the column readers.
 */
#include "storage/row_json.h"

#include "storage/database.h"

#include <QJsonDocument>
#include <QVariant>

namespace RowJson {

QString text(const QSqlRecord &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

qint64 integer(const QSqlRecord &row, const char *column)
{
    return row.value(QLatin1String(column)).toLongLong();
}

bool flag(const QSqlRecord &row, const char *column)
{
    return row.value(QLatin1String(column)).toLongLong() != 0;
}

// NULL gives null, while an empty text stays "".
QJsonValue textOrNull(const QSqlRecord &row, const char *column)
{
    const QVariant value = row.value(QLatin1String(column));
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(value.toString());
}

QJsonValue timeOrNull(const QSqlRecord &row, const char *column)
{
    const QVariant value = row.value(QLatin1String(column));
    return value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(isoTime(value.toLongLong()));
}

QJsonArray array(const QSqlRecord &row, const char *column)
{
    return QJsonDocument::fromJson(text(row, column).toUtf8()).array();
}

QJsonObject object(const QSqlRecord &row, const char *column)
{
    return QJsonDocument::fromJson(text(row, column).toUtf8()).object();
}

QJsonArray all(QSqlQuery query, RowToJson toJson)
{
    QJsonArray list;
    while (query.next())
        list.append(toJson(query.record()));
    return list;
}

// With maxBytes 100 and rows of 40 bytes the total goes 2, 43, 84, 125, so two rows are kept. The
// + 1 counts a comma per row. The row that passes the limit is dropped and ends the list, so a
// first row that is too large gives [].
QJsonArray within(QSqlQuery query, RowToJson toJson, qsizetype maxRows, qsizetype maxBytes)
{
    QJsonArray list;
    qsizetype bytes = 2; // the brackets
    while (list.size() < maxRows && query.next()) {
        const QJsonObject row = toJson(query.record());
        bytes += QJsonDocument(row).toJson(QJsonDocument::Compact).size() + 1;
        if (bytes > maxBytes)
            break;
        list.append(row);
    }
    return list;
}

} // namespace RowJson
