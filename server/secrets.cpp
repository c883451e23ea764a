/*
 * Makes random tokens, ids and e-mail codes, and turns passwords into salted PBKDF2 hashes that
 * can be checked later. hashPassword() writes the scheme, iteration count, salt and key into one
 * text, and verifyPassword() derives with the count and salt it reads back, so hashes made with
 * another count still verify.
 */
#include "secrets.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace Secrets {
namespace {

constexpr int passwordIterations = 120000;
constexpr int saltBytes = 16;
// Not part of the stored text: after a change, existing hashes would fail the length test in
// constantTimeEquals().
constexpr int keyBytes = 32;
constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray deriveKey(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, keyBytes);
}

} // namespace

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return bytes;
}

QString newToken()
{
    // 32 bytes become 43 characters once the padding is left out.
    return QString::fromLatin1(randomBytes(32).toBase64(base64Url));
}

QString newId()
{
    return QString::fromLatin1(randomBytes(16).toHex());
}

QString newEmailCode()
{
    // The bound is exclusive, so values run from 0 to 999999; 42 becomes "000042".
    const quint32 value = QRandomGenerator::system()->bounded(1000000u);
    return QStringLiteral("%1").arg(value, 6, 10, QLatin1Char('0'));
}

QByteArray sha256Hex(const QString &text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
}

bool constantTimeEquals(const QByteArray &left, const QByteArray &right)
{
    if (left.size() != right.size())
        return false;
    // Collects the differing bits of all bytes instead of stopping at the first mismatch, so the
    // time taken does not tell how much matched.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= static_cast<unsigned char>(left[i] ^ right[i]);
    return difference == 0;
}

QString hashPassword(const QString &password)
{
    const QByteArray salt = randomBytes(saltBytes);
    const QByteArray key = deriveKey(password, salt, passwordIterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(passwordIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    // Base64 has no "$", so neither salt nor key can add a part.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool numeric = false;
    const int iterations = parts[1].toInt(&numeric);
    if (!numeric || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return constantTimeEquals(deriveKey(password, salt, iterations), expected);
}

void verifyAgainstNothing(const QString &password)
{
    // Made once, so later calls cost just the derivation, as in verifyPassword().
    static const QByteArray salt = randomBytes(saltBytes);
    deriveKey(password, salt, passwordIterations);
}

} // namespace Secrets
