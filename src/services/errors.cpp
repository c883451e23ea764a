/*
 * Builds the text carried by the client's exceptions and sorts failures for callers that hold only
 * a std::exception. Constructors compose the full text once, errorText() reads it back, and
 * jsonTextForm() renders a server's detail inside it.
 */
#include "services/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

// m_utf8 is made from m_text because text has been moved from; this relies on m_text being
// declared first. Keeping the bytes lets what() return a pointer without allocating.
VeluntError::VeluntError(QString text)
    : m_text(std::move(text))
    , m_utf8(m_text.toUtf8())
{ }

// An absent detail is stored as Null, so readers test for one empty value.
VeluntApiException::VeluntApiException(
    int statusCode, QJsonValue detail, std::optional<std::chrono::seconds> retryAfter)
    : VeluntError(
        QStringLiteral("VeluntApiException(%1, %2)").arg(statusCode).arg(jsonTextForm(detail)))
    , statusCode(statusCode)
    , detail(detail.isUndefined() ? QJsonValue() : detail)
    , retryAfter(retryAfter)
{ }

VeluntStateError::VeluntStateError(const QString &message)
    : VeluntError(QStringLiteral("Bad state: ") + message)
{ }

VeluntFormatError::VeluntFormatError(const QString &message)
    : VeluntError(QStringLiteral("FormatException: ") + message)
{ }

bool isServiceUnavailable(const std::exception &error)
{
    // A disk failure is a plain VeluntIoError and does not match here. Answers 503 and 429 count,
    // 404 does not.
    if (dynamic_cast<const VeluntNetworkError *>(&error))
        return true;
    const auto *answer = dynamic_cast<const VeluntApiException *>(&error);
    return answer && (answer->statusCode >= 500 || answer->statusCode == 429);
}

QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const VeluntError *>(&error))
        return own->text();
    return QString::fromUtf8(error.what());
}

QString jsonTextForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QStringLiteral("null");
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}
