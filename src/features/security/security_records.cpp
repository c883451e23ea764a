/*
 * Decodes the security center's JSON replies into value records. Each fromJson starts from a
 * default-built record and fills it field by field through the VeluntJson helpers, so defaults are
 * kept in the header. Risk reasons have their own converter, because their elements may be of
 * mixed types.
 */
#include "features/security/security_records.h"

#include "services/errors.h"
#include "services/json_decode.h"

#include <QJsonArray>

namespace {

// Every element in its text form; nothing trimmed or dropped.
QStringList reasonTexts(const QJsonValue &value)
{
    // A missing or null value counts as no reasons, while any other value that is not a list is an
    // error and stops the decoding of the whole session.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw VeluntFormatError(QStringLiteral("risk_reasons is not a list"));
    QStringList texts;
    // Strings are taken as they are and other values go through QVariant: "new_ip", 3 and true
    // give "new_ip", "3" and "true". A null element becomes an empty text, so the count stays the
    // same.
    for (const QJsonValue &element : value.toArray())
        texts.append(element.isString() ? element.toString() : element.toVariant().toString());
    return texts;
}

} // namespace

VeluntDeviceSession VeluntDeviceSession::fromJson(const QJsonObject &json)
{
    VeluntDeviceSession session;
    session.id = VeluntJson::text(json, QStringLiteral("id"));
    session.userAgent = VeluntJson::text(json, QStringLiteral("user_agent"));
    session.ipAddress = VeluntJson::text(json, QStringLiteral("ip_address"));
    // The record's own initial value, "normal", is passed as the third argument, so this default
    // is written only once, in the header.
    session.riskLevel = VeluntJson::text(json, QStringLiteral("risk_level"), session.riskLevel);
    session.riskReasons = reasonTexts(json.value(QStringLiteral("risk_reasons")));
    session.revoked = VeluntJson::boolean(json, QStringLiteral("revoked"));
    session.current = VeluntJson::boolean(json, QStringLiteral("current"));
    // Kept as an optional so that a session without this time stays distinct from one with an
    // empty text; lastSeenText gives an empty string for both.
    session.lastSeenAt = VeluntJson::optionalText(json, QStringLiteral("last_seen_at"));
    session.createdAt = VeluntJson::optionalText(json, QStringLiteral("created_at"));
    // Called for the check alone; no member receives these two values.
    VeluntJson::checkNumber(json, QStringLiteral("suspicious_events"));
    VeluntJson::checkText(json, QStringLiteral("revoked_reason"));
    return session;
}

VeluntSecurityEvent VeluntSecurityEvent::fromJson(const QJsonObject &json)
{
    VeluntSecurityEvent event;
    event.id = VeluntJson::text(json, QStringLiteral("id"));
    // The type and severity pass their initial values, "security_event" and "info", in the same
    // way as the risk level of a session.
    event.eventType = VeluntJson::text(json, QStringLiteral("event_type"), event.eventType);
    event.severity = VeluntJson::text(json, QStringLiteral("severity"), event.severity);
    event.ipPrefix = VeluntJson::text(json, QStringLiteral("ip_prefix"));
    event.acknowledged = VeluntJson::boolean(json, QStringLiteral("acknowledged"));
    event.createdAt = VeluntJson::optionalText(json, QStringLiteral("created_at"));
    VeluntJson::checkText(json, QStringLiteral("session_id"));
    VeluntJson::checkText(json, QStringLiteral("user_agent"));
    return event;
}

VeluntSecuritySummary VeluntSecuritySummary::fromJson(const QJsonObject &json)
{
    VeluntSecuritySummary summary;
    summary.activeSessions = VeluntJson::integer(json, QStringLiteral("active_sessions"));
    summary.revokedSessions = VeluntJson::integer(json, QStringLiteral("revoked_sessions"));
    summary.riskySessions = VeluntJson::integer(json, QStringLiteral("risky_sessions"));
    summary.unacknowledgedCritical
        = VeluntJson::integer(json, QStringLiteral("unacknowledged_critical"));
    // The highest risk starts from "normal", the same default as a single session's risk level, so
    // the two agree when the server names neither.
    summary.highestRisk
        = VeluntJson::text(json, QStringLiteral("highest_risk"), summary.highestRisk);
    return summary;
}

VeluntTotpSetup VeluntTotpSetup::fromJson(const QJsonObject &json)
{
    // The values are matched to members by position, so the order must stay secret, then uri, as
    // declared. Both are QString, and a swap would compile without complaint.
    return { VeluntJson::text(json, QStringLiteral("secret")),
        VeluntJson::text(json, QStringLiteral("uri")) };
}
