/*
 * Describes the tables behind accounts, sessions, e-mail codes and failed sign-ins. authSchema
 * lists three steps in a fixed order, since the later ones build on the first: the second alters
 * users and the third refers to device_sessions. The throttle and the e-mail codes lean on the
 * keys declared here, because their upserts replace or update a row through its primary key.
 * Nothing runs here; the functions only return SQL text.
 */
#include "areas/auth/auth_area.h"

namespace {

// Accounts, device sessions with their token pairs, e-mail codes and failed
// sign-ins.
QStringList accountsAndSessions()
{
    // Deleting a user cascades to the device sessions and from there to the token pairs, which
    // SQLite does only on connections with foreign keys switched on. username_key is unique but
    // nullable, and SQLite lets many rows hold NULL, so several accounts can lack a username.
    // email_codes has no reference to users because a registration code is issued before the
    // account exists. Its key of email and purpose is what makes a new code replace the earlier
    // one.
    return {
        QStringLiteral("CREATE TABLE users ("
                       " id TEXT PRIMARY KEY,"
                       " email TEXT NOT NULL UNIQUE,"
                       " password_hash TEXT NOT NULL,"
                       " username TEXT,"
                       " username_key TEXT UNIQUE,"
                       " first_name TEXT,"
                       " last_name TEXT,"
                       " language TEXT NOT NULL DEFAULT 'ru',"
                       " admin_level INTEGER NOT NULL DEFAULT 0,"
                       " admin_prefix_visible INTEGER NOT NULL DEFAULT 0,"
                       " two_factor_enabled INTEGER NOT NULL DEFAULT 0,"
                       " subscription_tier TEXT NOT NULL DEFAULT 'free',"
                       " subscription_prefix_visible INTEGER NOT NULL DEFAULT 0,"
                       " privacy_settings TEXT,"
                       " avatar_path TEXT,"
                       " bio TEXT,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE device_sessions ("
                       " id TEXT PRIMARY KEY,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " device_id TEXT NOT NULL,"
                       " created_at INTEGER NOT NULL,"
                       " last_seen_at INTEGER NOT NULL,"
                       " revoked_at INTEGER)"),
        QStringLiteral("CREATE INDEX device_sessions_user ON device_sessions(user_id)"),
        QStringLiteral("CREATE TABLE token_pairs ("
                       " session_id TEXT NOT NULL REFERENCES device_sessions(id) ON DELETE CASCADE,"
                       " access_hash TEXT NOT NULL UNIQUE,"
                       " refresh_hash TEXT NOT NULL UNIQUE,"
                       " access_expires_at INTEGER NOT NULL,"
                       " refresh_expires_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE email_codes ("
                       " email TEXT NOT NULL,"
                       " purpose TEXT NOT NULL,"
                       " code_hash TEXT NOT NULL,"
                       " sent_at INTEGER NOT NULL,"
                       " expires_at INTEGER NOT NULL,"
                       " wrong_attempts INTEGER NOT NULL DEFAULT 0,"
                       " PRIMARY KEY (email, purpose))"),
        QStringLiteral("CREATE TABLE email_code_requests ("
                       " email TEXT NOT NULL,"
                       " purpose TEXT NOT NULL,"
                       " requested_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX email_code_requests_key"
                       " ON email_code_requests(email, purpose, requested_at)"),
        QStringLiteral("CREATE TABLE login_failures ("
                       " email TEXT PRIMARY KEY,"
                       " failures INTEGER NOT NULL,"
                       " last_failure_at INTEGER NOT NULL)"),
    };
}

// Second factors, and e-mail addresses locked after wrong codes.
QStringList secondFactors()
{
    // SQLite adds a NOT NULL column only with a non-null default, so existing users get step 0 and
    // a NULL secret. The lockout table is keyed by address alone, which is why one lock covers
    // every purpose.
    return {
        // Second factors: the TOTP secret (Base32) and the last time step a
        // code was accepted for, so no code works twice.
        QStringLiteral("ALTER TABLE users ADD COLUMN totp_secret TEXT"),
        QStringLiteral("ALTER TABLE users ADD COLUMN totp_last_step INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("CREATE TABLE email_code_lockouts ("
                       " email TEXT PRIMARY KEY,"
                       " locked_until INTEGER NOT NULL)"),
    };
}

// Refresh tokens already spent, kept until they would have expired, so one
// presented again is recognised as reuse.
QStringList spentRefreshTokens()
{
    // The hash is the key, so a presented token is found directly and can be stored as spent only
    // once. The rows go with their session.
    return {
        QStringLiteral("CREATE TABLE spent_refresh_tokens ("
                       " refresh_hash TEXT PRIMARY KEY,"
                       " session_id TEXT NOT NULL REFERENCES device_sessions(id) ON DELETE CASCADE,"
                       " expires_at INTEGER NOT NULL)"),
    };
}

} // namespace

// The sign-in area's tables: accounts, device sessions with their tokens,
// e-mail codes, failed sign-ins and second factors.
AreaSchema authSchema()
{
    // Keep the order and the numbers: step 2 fails without the users table of step 1. A further
    // change belongs in a new step, as the existing ones show.
    return { QStringLiteral("auth"),
        {
            { .sharedVersion = 1, .statements = accountsAndSessions() },
            { .sharedVersion = 2, .statements = secondFactors() },
            { .sharedVersion = 3, .statements = spentRefreshTokens() },
        } };
}
