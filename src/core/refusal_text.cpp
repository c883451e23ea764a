/*
 * Turns a failed request into a sentence for the user. authErrorMessage chooses its path by the
 * JSON type of the refusal's detail: an object is searched for a code and a retry time, a bare
 * string goes through a lookup table, and other shapes end as the status number or their JSON
 * text. failureText sits in front of it for callers that hold only a std::exception. A code or
 * text that is not recognised comes back unchanged, so the user still sees what the detail said.
 */
#include "core/refusal_text.h"

#include "services/errors.h"

#include <QHash>
#include <QJsonObject>

namespace {

// " Wait <S>s." when the refusal names its retry time, else nothing.
QString waitSuffix(const QJsonObject &detail)
{
    const QJsonValue seconds = detail.value(QStringLiteral("retry_after_seconds"));
    // A missing key reads as undefined and an explicit JSON null as null. Both must give an empty
    // string, because the rate_limited branch tests for that to choose its fallback sentence.
    if (seconds.isUndefined() || seconds.isNull())
        return {};
    return QStringLiteral(" Wait ") + jsonTextForm(seconds) + QStringLiteral("s.");
}

QString messageForCode(const QString &code, const QJsonObject &detail)
{
    if (code == QLatin1String("invalid_credentials")) {
        const bool resetRecommended
            = detail.value(QStringLiteral("reset_recommended")).toBool(false);
        return QStringLiteral("Invalid email or password.")
            + (resetRecommended ? QStringLiteral(" Password reset is recommended.") : QString());
    }
    if (code == QLatin1String("cooldown_active"))
        return QStringLiteral("Please wait before requesting another code.") + waitSuffix(detail);
    if (code == QLatin1String("rate_limited")) {
        const QString wait = waitSuffix(detail);
        return QStringLiteral("Too many requests.")
            + (wait.isEmpty() ? QStringLiteral(" Please try later.") : wait);
    }
    if (code == QLatin1String("email_code_locked"))
        return QStringLiteral("Too many code requests. Velunt paused new codes for this email.")
            + waitSuffix(detail);
    if (code == QLatin1String("email_code_attempts_locked"))
        return QStringLiteral("Too many wrong codes. Request a fresh code later.")
            + waitSuffix(detail);
    if (code == QLatin1String("password_attempts_locked"))
        return QStringLiteral("Too many password attempts. Try again later or reset password.")
            + waitSuffix(detail);
    return code;
}

QString messageForObject(const QJsonObject &detail)
{
    QJsonValue code = detail.value(QStringLiteral("code"));
    // Only an absent "code" falls through to "detail"; a "code" that is present but null is still
    // taken as the code.
    if (code.isUndefined())
        code = detail.value(QStringLiteral("detail"));
    if (code.isUndefined())
        return jsonTextForm(detail);
    return messageForCode(jsonTextForm(code), detail);
}

QString messageForText(const QString &detail)
{
    // Built once, on the first call. cooldown_active is also worded in messageForCode, for details
    // that arrive as objects, so a new wording has to be made in both places.
    static const QHash<QString, QString> texts {
        { QStringLiteral("email_taken"), QStringLiteral("This email is already registered.") },
        { QStringLiteral("invalid_code"), QStringLiteral("The email code is invalid or expired.") },
        { QStringLiteral("password_mismatch"), QStringLiteral("Passwords do not match.") },
        { QStringLiteral("cooldown_active"),
            QStringLiteral("Please wait before requesting another code.") },
        { QStringLiteral("username_taken"), QStringLiteral("This username is already taken.") },
        { QStringLiteral("root_username_reserved"),
            QStringLiteral("@Dormaven is reserved for the owner email.") },
    };
    return texts.value(detail, detail);
}

} // namespace

QString authErrorMessage(const VeluntApiException &exception)
{
    const QJsonValue &detail = exception.detail;
    if (detail.isObject())
        return messageForObject(detail.toObject());
    if (detail.isNull() || detail.isUndefined())
        return QStringLiteral("Request failed with status %1.").arg(exception.statusCode);
    if (detail.isString())
        return messageForText(detail.toString());
    return jsonTextForm(detail);
}

QString failureText(const std::exception &error, const QString &prefix)
{
    // The pointer form of dynamic_cast gives null for other exception types instead of throwing. A
    // refusal's text is returned without the prefix.
    if (const auto *refusal = dynamic_cast<const VeluntApiException *>(&error))
        return authErrorMessage(*refusal);
    return prefix + errorText(error);
}
