#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class Database;

// The audit trail: every administrator action and every security event of an
// account, with who did it (a user, or nobody for the system and for sign-ins
// at an address without an account), what it was done to and a few facts.
// A row is written on the caller's thread, so it joins the request's
// transaction: it is kept exactly when the change it tells of is (and for a
// refusal, such as a failed sign-in, with the writes that record the refusal).
namespace Audit {

// The trail keeps the newest rows only: none older than maxAgeDays, at most maxRows.
constexpr qint64 maxRows = 50000;
constexpr qint64 maxAgeDays = 90;
// Entries the summary lists, and distinct actions it counts.
constexpr int recentLimit = 20;
constexpr int actionLimit = 100;

// Details are small facts, never secrets: tokens, codes, passwords and secrets
// stay out of them. Only flat members are kept (texts cut to maxDetailText
// characters, at most maxDetailMembers of them), so a row stays small.
constexpr int maxDetailMembers = 12;
constexpr qsizetype maxDetailText = 200;

void record(const Database &database, const std::optional<QString> &actorId, const QString &action,
    const QString &target, const QJsonObject &details = {});

// The JSON text of GET /admin/audit/summary: total, last_24h, latest_at,
// by_action (most frequent first, then by name), recent (newest first).
QByteArray summaryJson(const Database &database);

} // namespace Audit
