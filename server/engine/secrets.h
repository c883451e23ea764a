#pragma once

#include <QByteArray>
#include <QString>

// Random identifiers, bearer tokens and password hashes. Nothing here keeps or
// prints a secret; callers store only the hashes.
namespace Secrets {

// Bytes from the operating system's cryptographically secure source.
QByteArray randomBytes(int count);

// 32 random bytes in URL-safe Base64 without padding (43 characters).
QString newToken();

// A random identifier for stored records (32 lowercase hex digits).
QString newId();

// Six random decimal digits, leading zeros kept.
QString newEmailCode();

// Lowercase hex SHA-256 of the UTF-8 text; what the database keeps of tokens and codes.
QByteArray sha256Hex(const QString &text);

// Compares without an early exit, so the time taken says nothing about where
// two secrets differ.
bool constantTimeEquals(const QByteArray &left, const QByteArray &right);

// PBKDF2-HMAC-SHA256 with a fresh 16-byte salt, stored as
// "pbkdf2-sha256$<iterations>$<salt>$<key>" (Base64 parts).
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);

// Spends the same time as a real verification; used when no account matches, so
// sign-in timing does not tell which e-mail addresses are registered.
void verifyAgainstNothing(const QString &password);

} // namespace Secrets
