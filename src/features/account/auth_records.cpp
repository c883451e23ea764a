/*
 * Turns the JSON of account replies into typed results and into sentences for the user. For a
 * refusal, authErrorMessage picks a path by the shape of the detail: an object goes through
 * messageForObject to messageForCode, a string is looked up in a table, and a missing detail falls
 * back to the HTTP status. Codes without a sentence of their own come out unchanged, so a new
 * server code appears on screen as it was sent. The consent texts are fixed strings chosen by
 * language.
 */
#include "features/account/auth_records.h"

#include "services/errors.h"
#include "services/json_decode.h"

namespace {

// " Wait <S>s." when the refusal names its retry time, else nothing.
QString waitSuffix(const QJsonObject &detail)
{
    const QJsonValue seconds = detail.value(QStringLiteral("retry_after_seconds"));
    // A missing key and an explicit null both mean that no wait is known. The suffix starts with a
    // space so it can follow a finished sentence: 45 gives " Wait 45s.".
    if (seconds.isUndefined() || seconds.isNull())
        return {};
    return QStringLiteral(" Wait ") + jsonTextForm(seconds) + QStringLiteral("s.");
}

// The detail object comes along because some sentences depend on its other fields, such as the
// wait or the reset advice.
QString messageForCode(const QString &code, const QJsonObject &detail)
{
    if (code == QLatin1String("invalid_credentials")) {
        // A value that is missing or not a boolean counts as false, so the advice appears only on
        // an explicit true.
        const bool resetRecommended
            = detail.value(QStringLiteral("reset_recommended")).toBool(false);
        return QStringLiteral("Invalid email or password.")
            + (resetRecommended ? QStringLiteral(" Password reset is recommended.") : QString());
    }
    if (code == QLatin1String("cooldown_active"))
        return QStringLiteral("Please wait before requesting another code.") + waitSuffix(detail);
    if (code == QLatin1String("rate_limited")) {
        const QString wait = waitSuffix(detail);
        // Exactly one of the two endings is used: the named wait if there is one, else the general
        // advice to try later.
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
    // "code" wins over "detail", which is read only when "code" is absent. For example, {
    // "detail": "rate_limited", "retry_after_seconds": 20 } gives "Too many requests. Wait 20s.".
    QJsonValue code = detail.value(QStringLiteral("code"));
    if (code.isUndefined())
        code = detail.value(QStringLiteral("detail"));
    // With neither key present, the whole object is shown as text rather than dropped.
    if (code.isUndefined())
        return jsonTextForm(detail);
    return messageForCode(jsonTextForm(code), detail);
}

QString messageForText(const QString &detail)
{
    // Built once, on the first call. A bare string carries no retry time, so its "cooldown_active"
    // sentence has no wait suffix.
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
    // The second argument is the fallback: a text not in the table is returned as it came.
    return texts.value(detail, detail);
}

} // namespace

EmailCodeResult EmailCodeResult::fromJson(const QJsonObject &json)
{
    EmailCodeResult result;
    // The fallback of 30 seconds equals the initial value of retryAfter, so a reply without the
    // field and a default-built result agree.
    result.retryAfter = std::chrono::seconds(
        VeluntJson::integer(json, QStringLiteral("retry_after_seconds"), 30));
    result.attemptsLeftBeforeLockout
        = VeluntJson::integer(json, QStringLiteral("attempts_left_before_lockout"), 0);
    result.devCode = VeluntJson::optionalText(json, QStringLiteral("dev_code"));
    return result;
}

QString authErrorMessage(const VeluntApiException &exception)
{
    const QJsonValue &detail = exception.detail;
    if (detail.isObject())
        return messageForObject(detail.toObject());
    // No detail leaves only the status to report, for example "Request failed with status 503.".
    if (detail.isNull() || detail.isUndefined())
        return QStringLiteral("Request failed with status %1.").arg(exception.statusCode);
    if (detail.isString())
        return messageForText(detail.toString());
    // Numbers, booleans and arrays end up here.
    return jsonTextForm(detail);
}

QString termsPreview(const QString &language)
{
    // The match is exact and case-sensitive, so "en-US" or "EN" gets the Russian text.
    if (language == QLatin1String("en"))
        return QStringLiteral(
            "Velunt is a public service for cloud files, chats, books, exchange, forum and "
            "support. "
            "Users must follow the Acceptable Use Policy, respect copyrights and avoid illegal "
            "content. Paid plans add limits and features without changing moderation and safety "
            "rules.");
    return QStringLiteral(
        "Velunt - публичный сервис для файлов, чатов, книг, обмена, форума и поддержки. "
        "Пользователь обязан соблюдать правила использования, уважать авторские права и не "
        "размещать незаконный контент. Платные подписки расширяют лимиты и функции, но не "
        "отменяют модерацию и требования безопасности.");
}

QString privacyPreview(const QString &language)
{
    // Uses the same exact match as termsPreview, so both dialogs show the same language for a
    // given code.
    if (language == QLatin1String("en"))
        return QStringLiteral(
            "Velunt processes account, security, billing, content metadata and support data to "
            "provide the service. Private chats are not directly available to admins and can be "
            "reviewed only through moderation cases. Full operator details must be filled before "
            "final public launch.");
    return QStringLiteral(
        "Velunt обрабатывает данные аккаунта, безопасности, платежей, метаданные контента и "
        "обращения поддержки для работы сервиса. Личные чаты недоступны администраторам напрямую "
        "и открываются только через дела модерации. Реквизиты оператора нужно заполнить перед "
        "окончательным публичным запуском.");
}
