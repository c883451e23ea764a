#include "areas/account_security/account_security_area.h"

namespace {

// What the security center shows of device sessions, the security events,
// and a TOTP enrolment waiting for its first code.
QStringList deviceSecurity()
{
    return {
        QStringLiteral(
            "ALTER TABLE device_sessions ADD COLUMN ip_address TEXT NOT NULL DEFAULT ''"),
        QStringLiteral(
            "ALTER TABLE device_sessions ADD COLUMN user_agent TEXT NOT NULL DEFAULT ''"),
        QStringLiteral(
            "ALTER TABLE device_sessions ADD COLUMN risk_level TEXT NOT NULL DEFAULT 'normal'"),
        QStringLiteral(
            "ALTER TABLE device_sessions ADD COLUMN risk_reasons TEXT NOT NULL DEFAULT '[]'"),
        QStringLiteral("ALTER TABLE device_sessions ADD COLUMN revoked_reason TEXT"),
        QStringLiteral("ALTER TABLE users ADD COLUMN totp_pending_secret TEXT"),
        QStringLiteral("CREATE TABLE security_events ("
                       " id TEXT PRIMARY KEY,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " session_id TEXT,"
                       " event_type TEXT NOT NULL,"
                       " severity TEXT NOT NULL,"
                       " ip_prefix TEXT NOT NULL DEFAULT '',"
                       " user_agent TEXT NOT NULL DEFAULT '',"
                       " acknowledged INTEGER NOT NULL DEFAULT 0,"
                       " seq INTEGER NOT NULL,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX security_events_user ON security_events(user_id, seq)"),
    };
}

} // namespace

// The security center's tables. Its step changes tables of the sign-in area,
// so it comes after that area.
AreaSchema accountSecuritySchema()
{
    return { QStringLiteral("account_security"),
        {
            { .sharedVersion = 4, .statements = deviceSecurity() },
        } };
}
