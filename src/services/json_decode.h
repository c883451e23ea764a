#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The decoding rules every record shares, implemented once:
// - a missing or null key gives the default;
// - a present value of the wrong type throws VeluntFormatError, which fails the
//   whole record (and with it the list or request that carried it);
// - JSON numbers become 64-bit integers by truncation toward zero;
// - lists keep only their object elements.
namespace VeluntJson {

QString requiredText(const QJsonObject &object, const QString &key);
QString text(const QJsonObject &object, const QString &key, const QString &fallback = {});
std::optional<QString> optionalText(const QJsonObject &object, const QString &key);
qint64 integer(const QJsonObject &object, const QString &key, qint64 fallback = 0);
double number(const QJsonObject &object, const QString &key, double fallback = 0.0);
bool boolean(const QJsonObject &object, const QString &key, bool fallback = false);
// true only for JSON true; any other value, of any type, is false.
bool isTrue(const QJsonObject &object, const QString &key);

// Type checks for keys that are read but not kept.
void checkText(const QJsonObject &object, const QString &key);
void checkNumber(const QJsonObject &object, const QString &key);
void checkBool(const QJsonObject &object, const QString &key);
void checkList(const QJsonObject &object, const QString &key);

// The object under key, or an empty object when missing or null; another type throws.
QJsonObject object(const QJsonObject &object, const QString &key);

// A JSON number truncated toward zero, clamped into the 64-bit range.
qint64 truncate(double value);

// Texts of a JSON array: each element's text form, trimmed, empty ones dropped.
// Null or missing gives an empty list; a value that is not an array throws.
QStringList stringList(const QJsonValue &value);
// The object elements of a JSON array, in order; null or missing gives an empty
// list; a value that is not an array throws.
QList<QJsonObject> mapList(const QJsonValue &value);
// A text-to-integer map whose values must be numbers (truncated).
QMap<QString, qint64> integerMap(const QJsonValue &value);
// A text-to-text map: keys and values in their text form.
QMap<QString, QString> textMap(const QJsonValue &value);

// The object elements of a list answer, each decoded by Record::fromJson, in order.
template<typename Record>
QList<Record> decodeList(const QJsonArray &array)
{
    QList<Record> records;
    records.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (element.isObject())
            records.append(Record::fromJson(element.toObject()));
    }
    return records;
}

} // namespace VeluntJson
