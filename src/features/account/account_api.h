#pragma once

#include "core/velunt_user.h"
#include "features/account/auth_records.h"
#include "services/token_pair.h"
#include "services/velunt_api.h"

#include <optional>

// The account endpoints: the signed-in user, sign-in, registration, e-mail
// codes, profile and password recovery.
// Holds the transport by reference: keep it alive while its requests run.
class AccountApi
{
public:
    explicit AccountApi(VeluntApi &api)
        : m_api(api)
    { }

    QCoro::Task<VeluntUser> me();
    // login and registerAccount store the pair they receive (setTokenPair).
    QCoro::Task<TokenPair> login(
        QString email, QString emailCode, QString password, QString totpCode);
    QCoro::Task<TokenPair> registerAccount(
        QString code, QString confirmPassword, QString email, QString language, QString password);
    QCoro::Task<EmailCodeResult> requestEmailCode(QString email, QString purpose);
    // Names are sent only when given; an empty text is sent as given.
    QCoro::Task<VeluntUser> updateProfile(std::optional<QString> firstName, QString language,
        std::optional<QString> lastName, QString username);
    QCoro::Task<> resetPassword(
        QString code, QString confirmNewPassword, QString email, QString newPassword);

private:
    VeluntApi &m_api;
};
