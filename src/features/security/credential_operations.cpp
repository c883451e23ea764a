// Two-factor set-up and removal, e-mail and password changes. Every result
// goes to the security notice; the TOTP secret stays in memory only.
#include "features/security/security_store.h"
#include "services/errors.h"

// Builds on securityOperation, so the prefix and the remaining defaults match the store's other
// operations; the one difference is the guard made from the session.
Operation SecurityStore::signedInOperation(QString failurePrefix) const
{
    Operation operation = securityOperation(std::move(failurePrefix));
    operation.guard = OperationGuard::signedIn(m_session);
    return operation;
}

// Runs inside the steps of other operations. A throw here ends those steps too, so their success
// notice is not set.
QCoro::Task<> SecurityStore::reloadUser()
{
    // The temporary SecurityApi lives until this whole statement ends, which includes the wait, so
    // it is still there while me() runs.
    VeluntUser user = co_await whileAlive(this, SecurityApi(m_session.api()).me());
    // The new record has to be in the session before the flags are synced, hence the wait here.
    co_await whileAlive(this, m_session.rememberUser(std::move(user)));
    m_account._syncUserFlags();
}

QCoro::Task<> SecurityStore::beginTwoFactorSetup(QString currentPassword)
{
    // The lambda reads currentPassword by reference from this coroutine's frame. Both stay valid
    // because runOperation is awaited below before the frame ends.
    const auto steps = [&]() -> QCoro::Task<> {
        VeluntTotpSetup setup = co_await whileAlive(this, m_api.setupTwoFactor(currentPassword));
        // A later set-up replaces this one. It otherwise stays until two-factor is enabled or
        // disabled, or the store is reset on sign-out.
        m_totpSetup = std::move(setup);
        m_securityNotice = QStringLiteral("Scan the TOTP URI or copy the secret, then enter code");
    };
    co_await runOperation(
        *this, credentialsStatus(), signedInOperation(QStringLiteral("2FA setup failed: ")), steps);
}

QCoro::Task<> SecurityStore::enableTwoFactor(QString code)
{
    const auto steps = [&]() -> QCoro::Task<> {
        // Spaces pasted around the code are cut, so " 123456 " goes out as "123456".
        co_await whileAlive(this, m_api.enableTwoFactor(code.trimmed()));
        co_await reloadUser();
        // Reached after the server took the code and the user was reloaded. A rejected code throws
        // earlier and leaves the secret on show for another try.
        m_totpSetup.reset();
        m_securityNotice = QStringLiteral("2FA enabled");
        co_await refreshSecurity(true);
    };
    co_await runOperation(*this, credentialsStatus(),
        signedInOperation(QStringLiteral("2FA enable failed: ")), steps);
}

QCoro::Task<> SecurityStore::disableTwoFactor(QString code, QString currentPassword)
{
    const auto steps = [&]() -> QCoro::Task<> {
        co_await whileAlive(this, m_api.disableTwoFactor(code.trimmed(), currentPassword));
        co_await reloadUser();
        // This also drops a set-up that was begun but never confirmed with a code.
        m_totpSetup.reset();
        m_securityNotice = QStringLiteral("2FA disabled");
        co_await refreshSecurity(true);
    };
    co_await runOperation(*this, credentialsStatus(),
        signedInOperation(QStringLiteral("2FA disable failed: ")), steps);
}

// Runs outside runOperation, so it takes no busy flag, and setSecurityNotice has to do the
// notifying.
QCoro::Task<EmailCodeResult> SecurityStore::requestEmailChangeCode(QString newEmail)
{
    const EmailCodeResult result
        = co_await whileAlive(this, SecurityApi(m_session.api()).requestEmailChangeCode(newEmail));
    setSecurityNotice(result.devCode ? QStringLiteral("Dev email change code: ") + *result.devCode
                                     : QStringLiteral("Email change code sent"));
    co_return result;
}

void SecurityStore::startRequestEmailChangeCode(const QString &newEmail)
{
    // The store and the address are parameters, not captures: parameters are copied into the
    // coroutine's frame, while the lambda object is gone once this statement ends. The catch sits
    // inside because nobody awaits the task.
    [](SecurityStore *store, QString email) -> QCoro::Task<> {
        try {
            co_await store->requestEmailChangeCode(email);
        } catch (const std::exception &error) {
            store->setSecurityNotice(
                QStringLiteral("Email change code failed: ") + errorText(error));
        }
    }(this, newEmail);
}

QCoro::Task<> SecurityStore::changeAccountEmail(
    QString code, QString currentPassword, QString newEmail, std::optional<QString> totpCode)
{
    const auto steps = [&]() -> QCoro::Task<> {
        co_await whileAlive(
            this, m_api.changeEmail(code.trimmed(), currentPassword, newEmail.trimmed(), totpCode));
        co_await reloadUser();
        m_securityNotice = QStringLiteral("Email changed");
        co_await refreshSecurity(true);
    };
    co_await runOperation(*this, credentialsStatus(),
        signedInOperation(QStringLiteral("Email change failed: ")), steps);
}

void SecurityStore::startChangeAccountEmail(const QString &code, const QString &password,
    const QString &newEmail, bool withTotp, const QString &totpCode)
{
    // Without the TOTP field the argument is nullopt whatever totpCode holds. With it, an empty
    // field still passes an empty string, which the API leaves out as blank.
    changeAccountEmail(
        code, password, newEmail, withTotp ? std::optional<QString>(totpCode) : std::nullopt);
}

QCoro::Task<> SecurityStore::changeAccountPassword(
    QString currentPassword, QString newPassword, QString confirmation)
{
    const auto steps = [&]() -> QCoro::Task<> {
        // The passwords go out untrimmed, since spaces may belong to them.
        co_await whileAlive(this, m_api.changePassword(currentPassword, newPassword, confirmation));
        m_securityNotice = QStringLiteral("Password changed. Other devices were signed out");
        co_await refreshSecurity(true);
    };
    co_await runOperation(*this, credentialsStatus(),
        signedInOperation(QStringLiteral("Password change failed: ")), steps);
}
