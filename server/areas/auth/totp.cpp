/*
 * Computes and checks one-time codes and converts their secrets to and from Base32. A moment
 * becomes a step number, an HMAC of that step is made with the secret, and four of its bytes are
 * cut down to a decimal code. matchingStep repeats this for the steps around now and answers with
 * the step itself, which lets the caller refuse one already used.
 */
#include "areas/auth/totp.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Totp {
namespace {

const char base32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Dynamic truncation of RFC 4226, section 5.3.
quint32 truncatedValue(const QByteArray &mac)
{
    // The low four bits of the last byte give an offset of 0 to 15, so the four bytes read end at
    // index 18 at most, inside a 20-byte SHA-1 result. The mask 0x7f drops the top bit, so the
    // value fits 31 bits.
    const int offset = mac.back() & 0x0f;
    const auto byte = [&mac](int index) { return quint32(quint8(mac[index])); };
    return (byte(offset) & 0x7f) << 24 | byte(offset + 1) << 16 | byte(offset + 2) << 8
        | byte(offset + 3);
}

quint32 powerOfTen(int digits)
{
    // Nine digits is the limit, as ten to the tenth power no longer fits 32 bits.
    quint32 value = 1;
    for (int i = 0; i < digits; ++i)
        value *= 10;
    return value;
}

bool equalWithoutEarlyExit(const QString &left, const QString &right)
{
    if (left.size() != right.size())
        return false;
    char16_t difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= left[i].unicode() ^ right[i].unicode();
    return difference == 0;
}

} // namespace

qint64 stepAt(qint64 unixSeconds)
{
    return unixSeconds / stepSeconds;
}

QString codeForStep(const QByteArray &secret, qint64 step, int digits)
{
    QByteArray counter(8, Qt::Uninitialized);
    qToBigEndian(quint64(step), counter.data());
    const QByteArray mac
        = QMessageAuthenticationCode::hash(counter, secret, QCryptographicHash::Sha1);
    // A value of 81000042 leaves 42 for six digits, which is padded to 000042.
    const quint32 value = truncatedValue(mac) % powerOfTen(digits);
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

QString codeAt(const QByteArray &secret, qint64 unixSeconds, int digits)
{
    return codeForStep(secret, stepAt(unixSeconds), digits);
}

std::optional<qint64> matchingStep(
    const QByteArray &secret, const QString &typed, qint64 unixSeconds)
{
    if (typed.size() != loginDigits
        || !std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    std::optional<qint64> match;
    // At 59 seconds the step is 1, so steps 0, 1 and 2 are tried.
    const qint64 now = stepAt(unixSeconds);
    // Every candidate is computed and compared, so the time taken does not say which matched.
    for (qint64 step = now - acceptedDrift; step <= now + acceptedDrift; ++step) {
        if (equalWithoutEarlyExit(codeForStep(secret, step), typed))
            match = step;
    }
    return match;
}

QByteArray newSecret()
{
    QByteArray bytes(20, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

QString toBase32(const QByteArray &bytes)
{
    QString text;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            text.append(QLatin1Char(base32Alphabet[(buffer >> bits) & 0x1f]));
        }
    }
    // Left-over bits are filled with zeros on the right and no "=" is added. The single byte 0x66
    // gives 01100 and 11000, that is "MY".
    if (bits > 0)
        text.append(QLatin1Char(base32Alphabet[(buffer << (5 - bits)) & 0x1f]));
    return text;
}

std::optional<QByteArray> fromBase32(const QString &text)
{
    QByteArray bytes;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text) {
        if (c.isSpace() || c == QLatin1Char('='))
            continue;
        const char *found = c.unicode() < 128
            ? std::strchr(base32Alphabet, std::toupper(int(c.unicode())))
            : nullptr;
        // strchr also finds the terminating zero, so a NUL character has to be refused here.
        if (!found || *found == '\0')
            return std::nullopt;
        buffer = (buffer << 5) | quint32(found - base32Alphabet);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes.append(char((buffer >> bits) & 0xff));
        }
    }
    // Fewer than eight left-over bits are dropped: "MY" holds ten bits and gives back the one byte
    // 0x66.
    return bytes;
}

} // namespace Totp
