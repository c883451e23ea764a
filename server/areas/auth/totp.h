#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Time-based one-time passwords (RFC 6238 over the HOTP of RFC 4226): HMAC-SHA1,
// 30-second steps counted from the Unix epoch. Secrets travel as Base32 (RFC 4648).
namespace Totp {

constexpr qint64 stepSeconds = 30;
constexpr int loginDigits = 6;
// Codes of this many steps before and after the current one are still accepted,
// so a clock a little off does not lock anyone out.
constexpr qint64 acceptedDrift = 1;

// The time step a moment falls into.
qint64 stepAt(qint64 unixSeconds);

// The code of one time step, zero-padded to the given number of digits (1 to 9).
QString codeForStep(const QByteArray &secret, qint64 step, int digits = loginDigits);
QString codeAt(const QByteArray &secret, qint64 unixSeconds, int digits = loginDigits);

// The step whose code the typed one is, searching the accepted drift around the
// moment; nothing when it matches none (or is not loginDigits digits).
std::optional<qint64> matchingStep(
    const QByteArray &secret, const QString &typed, qint64 unixSeconds);

// 20 random bytes, the size RFC 4226 recommends for SHA-1.
QByteArray newSecret();

QString toBase32(const QByteArray &bytes);
// Letter case, blanks and "=" padding are ignored; nothing for other characters.
std::optional<QByteArray> fromBase32(const QString &text);

} // namespace Totp
