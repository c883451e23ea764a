/*
 * Keeps the TOTP state of accounts in the users table: an active secret, a pending one, the last
 * used time step and the on/off flag. Enrolment writes the pending secret and a matching code
 * moves it to the active place, while enableTotp skips that wait. Sign-in codes are checked
 * against the active secret alone, and an accepted one raises the stored step.
 */
#include "areas/auth/second_factors.h"

#include "areas/auth/totp.h"
#include "storage/database.h"

namespace {

// The time step a code matches for the base32 secret in the row's first column.
std::optional<qint64> matchingStep(const std::optional<QSqlRecord> &row, const QString &code)
{
    if (!row)
        return std::nullopt;
    const std::optional<QByteArray> secret = Totp::fromBase32(row->value(0).toString());
    // An empty text decodes to an empty key rather than to nothing, so it needs its own refusal.
    if (!secret || secret->isEmpty())
        return std::nullopt;
    return Totp::matchingStep(*secret, code, nowSeconds());
}

} // namespace

SecondFactors::SecondFactors(Database &database)
    : m_database(database)
{ }

QString SecondFactors::enableTotp(const QString &userId)
{
    const QString secret = Totp::toBase32(Totp::newSecret());
    // The step returns to 0 with the new secret, because steps used with the old one say nothing
    // about codes of this one.
    m_database.exec(QStringLiteral("UPDATE users SET totp_secret = ?, totp_last_step = 0,"
                                   " two_factor_enabled = 1 WHERE id = ?"),
        { secret, userId });
    return secret;
}

bool SecondFactors::acceptTotp(const QString &userId, const QString &code)
{
    const std::optional<QSqlRecord> row = m_database.first(
        QStringLiteral("SELECT totp_secret FROM users WHERE id = ? AND two_factor_enabled = 1"
                       " AND totp_secret IS NOT NULL"),
        { userId });
    const std::optional<qint64> step = matchingStep(row, code);
    if (!step)
        return false;
    // The comparison and the write are one statement, so of two requests with the same code only
    // one changes the row. With step 100 stored, a code of step 99 or 100 is refused and one of
    // step 101 passes.
    const QSqlQuery claim = m_database.exec(
        QStringLiteral("UPDATE users SET totp_last_step = ? WHERE id = ? AND totp_last_step < ?"),
        { *step, userId, *step });
    return claim.numRowsAffected() == 1;
}

QString SecondFactors::beginEnrolment(const QString &userId)
{
    const QString secret = Totp::toBase32(Totp::newSecret());
    // Only the pending column changes, so an active secret keeps working until the new one is
    // confirmed.
    m_database.exec(QStringLiteral("UPDATE users SET totp_pending_secret = ? WHERE id = ?"),
        { secret, userId });
    return secret;
}

bool SecondFactors::confirmEnrolment(const QString &userId, const QString &code)
{
    const std::optional<QSqlRecord> row
        = m_database.first(QStringLiteral("SELECT totp_pending_secret FROM users WHERE id = ?"
                                          " AND totp_pending_secret IS NOT NULL"),
            { userId });
    const std::optional<qint64> step = matchingStep(row, code);
    if (!step)
        return false;
    // The confirming code's step counts as used, so it cannot sign in afterwards.
    m_database.exec(QStringLiteral("UPDATE users SET totp_secret = totp_pending_secret,"
                                   " totp_pending_secret = NULL, totp_last_step = ?,"
                                   " two_factor_enabled = 1 WHERE id = ?"),
        { *step, userId });
    return true;
}

void SecondFactors::disable(const QString &userId)
{
    m_database.exec(
        QStringLiteral("UPDATE users SET totp_secret = NULL, totp_pending_secret = NULL,"
                       " totp_last_step = 0, two_factor_enabled = 0 WHERE id = ?"),
        { userId });
}
