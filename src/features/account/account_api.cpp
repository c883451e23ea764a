// The account endpoints.
#include "features/account/account_api.h"

QCoro::Task<VeluntUser> AccountApi::me()
{
    co_return VeluntUser::fromJson(co_await m_api.getJson(QStringLiteral("/auth/me")));
}

QCoro::Task<TokenPair> AccountApi::login(
    QString email, QString emailCode, QString password, QString totpCode)
{
    // The two codes join the body only when filled in, so a plain password sign-in sends just the
    // e-mail and password.
    QJsonObject body { { QStringLiteral("email"), email },
        { QStringLiteral("password"), password } };
    if (!emailCode.isEmpty())
        body.insert(QStringLiteral("email_code"), emailCode);
    if (!totpCode.isEmpty())
        body.insert(QStringLiteral("totp_code"), totpCode);
    const TokenPair pair
        = TokenPair::fromJson(co_await m_api.postJson(QStringLiteral("/auth/login"), body));
    // Awaited before returning: the transport has the pair before the caller starts any follow-up
    // request. If this throws, the caller gets no pair.
    co_await m_api.setTokenPair(pair);
    co_return pair;
}

QCoro::Task<TokenPair> AccountApi::registerAccount(
    QString code, QString confirmPassword, QString email, QString language, QString password)
{
    // The confirmation is sent along with the password, and the language becomes part of the new
    // account's request.
    const QJsonObject body { { QStringLiteral("email"), email }, { QStringLiteral("code"), code },
        { QStringLiteral("password"), password },
        { QStringLiteral("confirm_password"), confirmPassword },
        { QStringLiteral("language"), language } };
    const TokenPair pair
        = TokenPair::fromJson(co_await m_api.postJson(QStringLiteral("/auth/register"), body));
    // Same order as in login: the pair reaches the transport first, then the caller.
    co_await m_api.setTokenPair(pair);
    co_return pair;
}

QCoro::Task<EmailCodeResult> AccountApi::requestEmailCode(QString email, QString purpose)
{
    // The sign-in form passes "login" or "register" as the purpose.
    const QJsonObject body { { QStringLiteral("email"), email },
        { QStringLiteral("purpose"), purpose } };
    co_return EmailCodeResult::fromJson(
        co_await m_api.postJson(QStringLiteral("/auth/email-code"), body));
}

QCoro::Task<VeluntUser> AccountApi::updateProfile(std::optional<QString> firstName,
    QString language, std::optional<QString> lastName, QString username)
{
    // Username and language go into every request. AccountStore passes plain strings for the
    // names, which become set optionals, so a name left empty there is sent as an empty text
    // rather than left out.
    QJsonObject body { { QStringLiteral("username"), username } };
    if (firstName)
        body.insert(QStringLiteral("first_name"), *firstName);
    if (lastName)
        body.insert(QStringLiteral("last_name"), *lastName);
    body.insert(QStringLiteral("language"), language);
    co_return VeluntUser::fromJson(co_await m_api.patchJson(QStringLiteral("/profile"), body));
}

QCoro::Task<> AccountApi::resetPassword(
    QString code, QString confirmNewPassword, QString email, QString newPassword)
{
    const QJsonObject body { { QStringLiteral("email"), email }, { QStringLiteral("code"), code },
        { QStringLiteral("new_password"), newPassword },
        { QStringLiteral("confirm_new_password"), confirmNewPassword } };
    // The answer is not used and no token pair is set, so a reset does not sign the user in.
    co_await m_api.postJson(QStringLiteral("/auth/password/reset"), body);
}
