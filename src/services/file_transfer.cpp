#include "services/file_transfer.h"

#include "services/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace {

// Windows counts a name in UTF-16 units, Linux in UTF-8 bytes (255 at most);
// the bytes cap leaves room for the " (N)" a taken name is given.
constexpr qsizetype maxNameUnits = 180;
constexpr qsizetype maxNameBytes = 255 - 12;
constexpr qsizetype maxExtensionLength = 16;
constexpr int maxCandidates = 100000;

bool isDotOrBlank(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(' ');
}

// Only the ends are trimmed: " .a b. " becomes "a b". Text made of dots and blanks alone, such as
// "..", becomes empty.
QString stripDotsAndBlanks(QString text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isDotOrBlank(text.at(start)))
        ++start;
    while (end > start && isDotOrBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Zero-width and bidirectional controls draw nothing themselves but can hide
// or reorder what follows: "evil\u202Etxt.exe" reads as "evilexe.txt".
bool isInvisibleControl(char16_t c)
{
    return (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2066 && c <= 0x2069);
}

// Control characters end or break a name on some systems; the others are
// refused by Windows or separate folders.
QString replaceForbidden(QString name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar &c : name) {
        if (forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f
            || isInvisibleControl(c.unicode()))
            c = QLatin1Char('_');
    }
    return name;
}

qsizetype utf8Length(char32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    return codePoint < 0x10000 ? 3 : 4; // a lone surrogate is written as U+FFFD
}

qsizetype utf8Length(const QString &text)
{
    return text.toUtf8().size();
}

// The longest start of text within both limits that ends on a code point.
QString leftWithin(const QString &text, qsizetype maxUnits, qsizetype maxBytes)
{
    qsizetype units = 0;
    qsizetype bytes = 0;
    while (units < text.size()) {
        const QChar c = text.at(units);
        const bool pair
            = c.isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate();
        const char32_t codePoint
            = pair ? QChar::surrogateToUcs4(c, text.at(units + 1)) : c.unicode();
        const qsizetype width = pair ? 2 : 1;
        if (units + width > maxUnits || bytes + utf8Length(codePoint) > maxBytes)
            break;
        units += width;
        bytes += utf8Length(codePoint);
    }
    return text.left(units);
}

bool fitsLimits(const QString &name)
{
    return name.size() <= maxNameUnits && utf8Length(name) <= maxNameBytes;
}

// Cut at the end of the stem, so the extension (a short one) survives.
QString withinLimits(const QString &name)
{
    if (fitsLimits(name))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && name.size() - dot <= maxExtensionLength;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    const QString stem = hasExtension ? name.left(dot) : name;
    const qsizetype keepUnits = std::max<qsizetype>(32, maxNameUnits - extension.size());
    const qsizetype keepBytes = maxNameBytes - utf8Length(extension);
    return stripDotsAndBlanks((leftWithin(stem, keepUnits, keepBytes) + extension).trimmed());
}

// Windows opens a device for these whatever the extension, and ignores the
// blanks before it ("con .txt").
bool isReservedDeviceName(const QString &name)
{
    static const QStringList fixed
        = { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
              QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$") };
    static const QString numbers = QStringLiteral("123456789\u00b9\u00b2\u00b3");
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    if (fixed.contains(stem))
        return true;
    const bool numbered = stem.size() == 4
        && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")));
    return numbered && numbers.contains(stem.at(3));
}

QString candidateName(const QString &name, int number)
{
    if (number == 0)
        return name;
    // The number goes before the last extension: "a.tar.gz" with 1 becomes "a.tar (1).gz". A name
    // such as ".env" has no stem before its dot and gets the number at its end.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= 1 ? name.left(dot) : name;
    const QString extension = dot >= 1 ? name.mid(dot) : QString();
    return QStringLiteral("%1 (%2)%3").arg(stem).arg(number).arg(extension);
}

// A link whose target is gone holds its name too: the exclusive create
// refuses it rather than follow it.
bool isTaken(const QString &path)
{
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

QByteArray quoted(const QString &text)
{
    return '"' + _multipartEscape(text).toUtf8() + '"';
}

} // namespace

QString _pathLeaf(const QString &path)
{
    // With no separator both searches give -1, so the cut starts at 0 and the whole text remains.
    // A path ending in a separator yields an empty leaf.
    const qsizetype cut
        = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

// A raw line break would end the part's header line early, so CR and LF are
// written percent-encoded, as browsers do; the filename* parameter keeps them.
QString _multipartEscape(const QString &text)
{
    QString escaped = text;
    // Backslashes come first; in the reverse order the backslash added before a quote would itself
    // be doubled.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return escaped;
}

QString _safeLocalFilename(const QString &name)
{
    const QString safe
        = withinLimits(stripDotsAndBlanks(replaceForbidden(_pathLeaf(name)).trimmed()));
    if (safe.isEmpty())
        return QStringLiteral("velunt-file.bin");
    if (isReservedDeviceName(safe))
        return withinLimits(QStringLiteral("velunt-") + safe);
    return safe;
}

std::unique_ptr<QFile> _uniqueDownloadFile(const QString &directory, const QString &suggestedName)
{
    const QDir folder(directory);
    if (!folder.mkpath(QStringLiteral(".")))
        throw VeluntIoError(
            QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(directory)));
    const QString name = _safeLocalFilename(suggestedName);
    for (int number = 0; number < maxCandidates; ++number) {
        const QString path = QDir::toNativeSeparators(folder.filePath(candidateName(name, number)));
        auto file = std::make_unique<QFile>(path);
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file;
        if (!isTaken(path))
            throw VeluntIoError(file->errorString());
    }
    throw VeluntIoError(QStringLiteral("No free file name for %1").arg(name));
}

MultipartBody::MultipartBody(
    const QString &filePath, const MultipartFields &fields, const QString &boundary)
    : m_boundary(boundary.toUtf8())
    , m_file(filePath, this)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw VeluntIoError(m_file.errorString());
    // Measured once: size(), the region borders and the declared length all use this value, so
    // bytes appended to the file later are not sent.
    m_fileSize = m_file.size();
    for (const auto &[key, value] : fields) {
        m_head += "--" + m_boundary + "\r\n";
        m_head += "Content-Disposition: form-data; name=" + quoted(key) + "\r\n\r\n";
        m_head += value.toUtf8() + "\r\n";
    }
    const QString fileName = _pathLeaf(filePath);
    m_head += "--" + m_boundary + "\r\n";
    m_head += "Content-Disposition: form-data; name=\"upload\"; filename=" + quoted(fileName)
        + "; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName, "!~*'()") + "\r\n";
    m_head += "Content-Type: application/octet-stream\r\n\r\n";
    m_tail = "\r\n--" + m_boundary + "--\r\n";
    // Opens this device itself, separately from m_file, once head, tail and file size are known.
    QIODevice::open(QIODevice::ReadOnly);
}

QString MultipartBody::newBoundary()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return QStringLiteral("----velunt-%1")
        .arg(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

QByteArray MultipartBody::contentType() const
{
    return "multipart/form-data; boundary=" + m_boundary;
}

qint64 MultipartBody::size() const
{
    return m_head.size() + m_fileSize + m_tail.size();
}

// The end position is accepted too. m_file is not moved here, because readFile() seeks before each
// read.
bool MultipartBody::seek(qint64 position)
{
    return position >= 0 && position <= size() && QIODevice::seek(position);
}

qint64 MultipartBody::readData(char *data, qint64 maxSize)
{
    // Each call serves one region and may return less than asked; the next call goes on from the
    // new position. With a head of 300 bytes and a file of 1000, a read at 290 returns at most 10
    // bytes, and the tail starts at 1300. An empty file makes fileEnd equal headSize, so reading
    // passes straight from head to tail.
    const qint64 position = pos();
    const qint64 headSize = m_head.size();
    const qint64 fileEnd = headSize + m_fileSize;
    if (position < headSize) {
        const qint64 count = std::min(maxSize, headSize - position);
        std::copy_n(m_head.constData() + position, count, data);
        return count;
    }
    if (position < fileEnd)
        return readFile(data, position - headSize, std::min(maxSize, fileEnd - position));
    const qint64 count = std::min(maxSize, size() - position);
    std::copy_n(m_tail.constData() + (position - fileEnd), count, data);
    return count;
}

// A file that shrank since it was measured fails the upload: the body would
// no longer match the length the request declared.
qint64 MultipartBody::readFile(char *data, qint64 offset, qint64 maxSize)
{
    // Stays -1 when the seek fails, which reports the file's own error; 0 means the end came
    // before the measured size.
    qint64 count = -1;
    if (m_file.seek(offset))
        count = m_file.read(data, maxSize);
    if (count <= 0) {
        m_failed = true;
        setErrorString(count < 0 ? m_file.errorString()
                                 : QStringLiteral("The file became shorter while it was sent"));
        return -1;
    }
    return count;
}
