// Two-factor set-up and removal, e-mail and password changes. Every result
// goes to the security notice; the TOTP secret stays in memory only.
#include "features/security/security_store.h"
#include "services/errors.h"

#include <QPointer>

// Does nothing at all when signed out, so no notice is set either. Otherwise the steps run through
// runBusyStep, with m_credentialsBusy as the flag shared by the credential operations.
template <typename Steps>
QCoro::Task<> SecurityStore::runCredentialStep(QString failurePrefix, Steps steps)
{
    if (m_session.signedIn())
        co_await runBusyStep(&SecurityStore::m_credentialsBusy, failurePrefix, std::move(steps));
}

QCoro::Task<> SecurityStore::reloadUser()
{
    const QPointer<SecurityStore> alive(this);
    // The temporary SecurityApi lives until this co_await expression ends, so the request does not
    // lean on a member of the store, which may be deleted meanwhile.
    VeluntUser user = co_await SecurityApi(m_session.api()).me();
    if (!alive)
        co_return;
    // The session gets the new user first; _syncUserFlags runs after it, and only if the store
    // outlived this second wait.
    co_await m_session.rememberUser(std::move(user));
    if (alive)
        m_account._syncUserFlags();
}

QCoro::Task<> SecurityStore::beginTwoFactorSetup(QString currentPassword)
{
    // The lambda captures by reference. The parameters live in this coroutine's frame, which stays
    // suspended until the step has finished, so the references hold.
    co_await runCredentialStep(QStringLiteral("2FA setup failed: "), [&]() -> QCoro::Task<> {
        VeluntTotpSetup setup = co_await m_api.setupTwoFactor(currentPassword);
        m_totpSetup = std::move(setup);
        m_securityNotice = QStringLiteral("Scan the TOTP URI or copy the secret, then enter code");
    });
}

QCoro::Task<> SecurityStore::enableTwoFactor(QString code)
{
    co_await runCredentialStep(QStringLiteral("2FA enable failed: "), [&]() -> QCoro::Task<> {
        // A rejected code throws here and skips the rest, so m_totpSetup stays and the user can
        // try another code with the same secret.
        co_await m_api.enableTwoFactor(code.trimmed());
        // The user is read again because the server has just changed the account, and
        // _syncUserFlags needs the new state.
        co_await reloadUser();
        m_totpSetup.reset();
        m_securityNotice = QStringLiteral("2FA enabled");
        co_await refreshSecurity(true);
    });
}

QCoro::Task<> SecurityStore::disableTwoFactor(QString code, QString currentPassword)
{
    co_await runCredentialStep(QStringLiteral("2FA disable failed: "), [&]() -> QCoro::Task<> {
        // The code is trimmed, the password is not: spaces can be part of a password.
        co_await m_api.disableTwoFactor(code.trimmed(), currentPassword);
        co_await reloadUser();
        m_totpSetup.reset();
        m_securityNotice = QStringLiteral("2FA disabled");
        co_await refreshSecurity(true);
    });
}

QCoro::Task<EmailCodeResult> SecurityStore::requestEmailChangeCode(QString newEmail)
{
    // Errors are not caught here but reach the caller, and the result is returned even if the
    // store is gone; only the notice depends on it.
    const QPointer<SecurityStore> alive(this);
    const EmailCodeResult result
        = co_await SecurityApi(m_session.api()).requestEmailChangeCode(newEmail);
    if (alive) {
        setSecurityNotice(result.devCode
                ? QStringLiteral("Dev email change code: ") + *result.devCode
                : QStringLiteral("Email change code sent"));
    }
    co_return result;
}

void SecurityStore::startRequestEmailChangeCode(const QString &newEmail)
{
    // The lambda has no captures on purpose: the closure is destroyed at the end of this
    // statement, while its parameters are copied into the coroutine frame and last until it ends.
    [](QPointer<SecurityStore> store, QString email) -> QCoro::Task<> {
        try {
            co_await store->requestEmailChangeCode(email);
        } catch (const std::exception &error) {
            if (store)
                store->setSecurityNotice(
                    QStringLiteral("Email change code failed: ") + errorText(error));
        }
    }(this, newEmail);
}

QCoro::Task<> SecurityStore::changeAccountEmail(
    QString code, QString currentPassword, QString newEmail, std::optional<QString> totpCode)
{
    co_await runCredentialStep(QStringLiteral("Email change failed: "), [&]() -> QCoro::Task<> {
        co_await m_api.changeEmail(code.trimmed(), currentPassword, newEmail.trimmed(), totpCode);
        co_await reloadUser();
        m_securityNotice = QStringLiteral("Email changed");
        co_await refreshSecurity(true);
    });
}

void SecurityStore::startChangeAccountEmail(const QString &code, const QString &password,
    const QString &newEmail, bool withTotp, const QString &totpCode)
{
    // withTotp decides whether a code is passed on, so false with "123456" sends none. A blank
    // code with true is left out later, by SecurityApi::changeEmail.
    changeAccountEmail(
        code, password, newEmail, withTotp ? std::optional<QString>(totpCode) : std::nullopt);
}

QCoro::Task<> SecurityStore::changeAccountPassword(
    QString currentPassword, QString newPassword, QString confirmation)
{
    co_await runCredentialStep(QStringLiteral("Password change failed: "), [&]() -> QCoro::Task<> {
        // All three texts go out as typed, and no comparison is made here: a mismatch between
        // password and confirmation is left to the request to report. The user is not reloaded,
        // unlike after the other credential changes.
        co_await m_api.changePassword(currentPassword, newPassword, confirmation);
        m_securityNotice = QStringLiteral("Password changed. Other devices were signed out");
        co_await refreshSecurity(true);
    });
}
