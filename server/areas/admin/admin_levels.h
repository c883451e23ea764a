#pragma once

// The administrator levels a user's "admin_level" holds, and what each opens.
// An administration route names the least level it needs with
// Access::Admin { level }; callers below it are refused with 403.
namespace AdminLevel {

// The administration panel and its support entry; no console.
constexpr int staff = 1;
// Every console refresh, and the outbox and worker actions.
constexpr int operations = 2;
// Incident bundles and changes of the storage policy.
constexpr int incidents = 3;

} // namespace AdminLevel
