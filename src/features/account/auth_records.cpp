/*
 * Decodes the answer to an e-mail code request and supplies the short legal texts. The decoded
 * wait ends up in the form's countdown, and the optional code and the attempts left go into its
 * message. The texts are fixed and chosen by language on each call.
 */
#include "features/account/auth_records.h"

#include "services/json_decode.h"

EmailCodeResult EmailCodeResult::fromJson(const QJsonObject &json)
{
    EmailCodeResult result;
    // The 30 equals the struct's own initial value and the wait AuthFlowForm applies to a refusal
    // without a retry time. An answer of 45 becomes 45 seconds here and starts the countdown at
    // 45.
    result.retryAfter = std::chrono::seconds(
        VeluntJson::integer(json, QStringLiteral("retry_after_seconds"), 30));
    result.attemptsLeftBeforeLockout
        = VeluntJson::integer(json, QStringLiteral("attempts_left_before_lockout"), 0);
    // Kept optional so that callers can choose their message by its presence; devCodeText gives
    // QML an empty text when there is none, and hasDevCode tells the two apart.
    result.devCode = VeluntJson::optionalText(json, QStringLiteral("dev_code"));
    return result;
}

QString termsPreview(const QString &language)
{
    // The match is exact and case-sensitive: "EN" or "en-US" falls through to the Russian text.
    if (language == QLatin1String("en"))
        return QStringLiteral(
            "Velunt is a public service for cloud files, chats, books, exchange, forum and "
            "support. "
            "Users must follow the Acceptable Use Policy, respect copyrights and avoid illegal "
            "content. Paid plans add limits and features without changing moderation and safety "
            "rules.");
    // Adjacent literals are joined into one string, so each piece but the last has to end with a
    // space.
    return QStringLiteral(
        "Velunt - публичный сервис для файлов, чатов, книг, обмена, форума и поддержки. "
        "Пользователь обязан соблюдать правила использования, уважать авторские права и не "
        "размещать незаконный контент. Платные подписки расширяют лимиты и функции, но не "
        "отменяют модерацию и требования безопасности.");
}

QString privacyPreview(const QString &language)
{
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
