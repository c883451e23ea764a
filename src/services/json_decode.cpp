/*
 * Reads typed values out of JSON objects and throws VeluntFormatError when a present value has the
 * wrong type. Most keyed readers pass through expect, which lets a missing or null value through
 * so that each reader can apply its own default. The list and map readers take a value instead of
 * a key, and treat a missing or null one as empty. All conversion to integers goes through
 * truncate.
 */
#include "services/json_decode.h"

#include "services/errors.h"

#include <cmath>
#include <limits>

namespace VeluntJson {
namespace {

// QJsonObject::value gives undefined for a missing key, so this covers both a missing key and an
// explicit null.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    // Both arguments go in with one arg call, so a key that itself contains "%2" is left as it is.
    // Reading "7" as an integer under "age" gives: "age" must be a number.
    throw VeluntFormatError(QStringLiteral("\"%1\" must be %2").arg(key, QLatin1String(expected)));
}

QJsonValue expect(
    const QJsonObject &object, const QString &key, QJsonValue::Type type, const char *expected)
{
    const QJsonValue value = object.value(key);
    // An absent value is returned, not rejected, so callers must test isAbsent before using a
    // fallback.
    if (!isAbsent(value) && value.type() != type)
        wrongType(key, expected);
    return value;
}

} // namespace

QString requiredText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Does not use expect, because here a missing or null value must fail too; an empty string
    // still passes.
    if (!value.isString())
        wrongType(key, "text");
    return value.toString();
}

QString text(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = expect(object, key, QJsonValue::String, "text");
    // The fallback replaces only an absent value; an empty string that was sent stays empty.
    return isAbsent(value) ? fallback : value.toString();
}

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = expect(object, key, QJsonValue::String, "text");
    if (isAbsent(value))
        return std::nullopt;
    return value.toString();
}

qint64 truncate(double value)
{
    // NaN compares false with both limits, so without this test it would reach the cast, where the
    // result is undefined.
    if (std::isnan(value))
        return 0;
    // Just under 2^63, about 9.223e18, beyond which the cast would be undefined. Values from the
    // limit up clamp as well: 9.21e18 gives 9223372036854775807, while -2.7 simply becomes -2.
    // Infinities are caught by the same comparisons.
    constexpr double limit = 9.2e18;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

qint64 integer(const QJsonObject &object, const QString &key, qint64 fallback)
{
    const QJsonValue value = expect(object, key, QJsonValue::Double, "a number");
    return isAbsent(value) ? fallback : truncate(value.toDouble());
}

double number(const QJsonObject &object, const QString &key, double fallback)
{
    const QJsonValue value = expect(object, key, QJsonValue::Double, "a number");
    return isAbsent(value) ? fallback : value.toDouble();
}

bool boolean(const QJsonObject &object, const QString &key, bool fallback)
{
    const QJsonValue value = expect(object, key, QJsonValue::Bool, "a bool");
    return isAbsent(value) ? fallback : value.toBool();
}

bool isTrue(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // Never throws, unlike boolean(): the text "true" and the number 1 both give false.
    return value.isBool() && value.toBool();
}

void checkText(const QJsonObject &object, const QString &key)
{
    // The returned value is dropped; the call matters only for the exception it may throw.
    expect(object, key, QJsonValue::String, "text");
}

void checkNumber(const QJsonObject &object, const QString &key)
{
    expect(object, key, QJsonValue::Double, "a number");
}

void checkBool(const QJsonObject &object, const QString &key)
{
    expect(object, key, QJsonValue::Bool, "a bool");
}

void checkList(const QJsonObject &object, const QString &key)
{
    // Only a value that is not an array fails here; elements of the wrong type pass, and the error
    // does not name the key.
    mapList(object.value(key));
}

QJsonObject object(const QJsonObject &object, const QString &key)
{
    // toObject turns undefined and null into an empty object, so no isAbsent test is needed.
    return expect(object, key, QJsonValue::Object, "an object").toObject();
}

QStringList stringList(const QJsonValue &value)
{
    if (isAbsent(value))
        return {};
    if (!value.isArray())
        throw VeluntFormatError(QStringLiteral("expected a list of texts"));
    QStringList texts;
    for (const QJsonValue &element : value.toArray()) {
        const QString text = jsonTextForm(element).trimmed();
        // Trimming comes first, so an element of only spaces is dropped too, and positions in the
        // result may not match the array.
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

QList<QJsonObject> mapList(const QJsonValue &value)
{
    if (isAbsent(value))
        return {};
    if (!value.isArray())
        throw VeluntFormatError(QStringLiteral("expected a list of objects"));
    QList<QJsonObject> maps;
    for (const QJsonValue &element : value.toArray()) {
        // Other elements are skipped without an error: an array of one object, a 3 and a null
        // gives a list of one.
        if (element.isObject())
            maps.append(element.toObject());
    }
    return maps;
}

QMap<QString, qint64> integerMap(const QJsonValue &value)
{
    if (isAbsent(value))
        return {};
    if (!value.isObject())
        throw VeluntFormatError(QStringLiteral("expected an object of numbers"));
    QMap<QString, qint64> map;
    const QJsonObject source = value.toObject();
    for (auto it = source.begin(); it != source.end(); ++it) {
        // Stricter than integer(): a null value inside the map throws as well. {"a": 2.9} gives a
        // = 2, but {"a": 2.9, "b": null} fails as a whole and names "b".
        if (!it.value().isDouble())
            wrongType(it.key(), "a number");
        map.insert(it.key(), truncate(it.value().toDouble()));
    }
    return map;
}

QMap<QString, QString> textMap(const QJsonValue &value)
{
    if (isAbsent(value))
        return {};
    if (!value.isObject())
        throw VeluntFormatError(QStringLiteral("expected an object of texts"));
    QMap<QString, QString> map;
    const QJsonObject source = value.toObject();
    for (auto it = source.begin(); it != source.end(); ++it)
        map.insert(it.key(), jsonTextForm(it.value()));
    return map;
}

} // namespace VeluntJson
