/*
 * Cuts a multipart body into parts while it is read, working on a single buffer. nextPart skips
 * what is left of the current content, looks at the two bytes behind the delimiter and parses the
 * part's headers, which leaves the buffer at the start of the content. readContent, or readText on
 * top of it, then consumes everything up to and including the next delimiter. m_inContent tells
 * which of the two positions the reader is at, so a part's content has to be read before nextPart
 * is called again, or it is dropped.
 */
#include "engine/multipart_reader.h"

#include "engine/http_util.h"

namespace {

constexpr qint64 chunkBytes = 256 * 1024;
// Keeps a part whose headers never end from drawing the whole body into the buffer.
constexpr qsizetype maxHeaderBytes = 16 * 1024;
// Also bounds the tail readContent holds back: a delimiter is at most 4 + 70 bytes, so 73 are
// kept.
constexpr qsizetype maxBoundaryLength = 70;

[[noreturn]] void refuse()
{
    throw ApiError(400, QStringLiteral("invalid_multipart"));
}

// "a\"b" read as a"b: a backslash takes the next character as it is. A quote
// that is never closed runs to the end of the value and is not part of it.
QByteArray unquoted(const QByteArray &value)
{
    if (!value.startsWith('"'))
        return value;
    const bool closed = value.size() >= 2 && value.endsWith('"');
    const qsizetype end = closed ? value.size() - 1 : value.size();
    QByteArray text;
    for (qsizetype i = 1; i < end; ++i) {
        // A backslash with nothing after it stays in the text as itself.
        if (value.at(i) == '\\' && i + 1 < end)
            ++i;
        text += value.at(i);
    }
    return text;
}

// Control characters (a NUL among them) become "_": a name is shown and saved
// by others, where they cut it short or hide what follows.
QString withoutControls(QString name)
{
    for (QChar &character : name) {
        if (character.category() == QChar::Other_Control)
            character = QLatin1Char('_');
    }
    return name;
}

// Splits "form-data; name=\"a;b\"; filename=..." at the semicolons outside quotes.
QList<QByteArray> parameters(const QByteArray &value)
{
    QList<QByteArray> items;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        // An escaped quote must not end the quoted stretch, or a semicolon after it would split
        // the value. The backslash is kept here, because unquoted takes it away later.
        if (quoted && c == '\\' && i + 1 < value.size()) {
            current += c;
            current += value.at(++i);
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ';' && !quoted) {
            items.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    // Added even when empty, so the list has at least one item and callers can use first()
    // unchecked.
    items.append(current.trimmed());
    return items;
}

// RFC 5987's UTF-8''percent-encoded form; nothing for any other charset.
std::optional<QString> extendedValue(const QByteArray &value)
{
    const QByteArray prefix = "utf-8''";
    if (!value.toLower().startsWith(prefix))
        return std::nullopt;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value.mid(prefix.size())));
}

MultipartPart partOf(const QByteArray &headers)
{
    MultipartPart part;
    bool disposition = false;
    std::optional<QString> plainName;
    std::optional<QString> extendedName;
    // Splitting at "\n" leaves a "\r" on the lines, which the trimming below removes.
    for (const QByteArray &line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "content-disposition")
            continue;
        const QList<QByteArray> items = parameters(line.mid(colon + 1).trimmed());
        disposition = items.first().toLower() == "form-data";
        for (const QByteArray &item : items.mid(1)) {
            const qsizetype equals = item.indexOf('=');
            const QByteArray key = item.left(equals).trimmed().toLower();
            const QByteArray value = item.mid(equals + 1).trimmed();
            if (key == "name")
                part.name = QString::fromUtf8(unquoted(value));
            else if (key == "filename")
                plainName = QString::fromUtf8(unquoted(value));
            else if (key == "filename*")
                extendedName = extendedValue(value);
        }
    }
    if (!disposition)
        refuse();
    // Chosen after all items are read, so filename* wins wherever it stands. One in another
    // charset gave nothing above, and the plain name is used.
    if (const std::optional<QString> given = extendedName ? extendedName : plainName)
        part.fileName = withoutControls(*given);
    return part;
}

} // namespace

std::optional<QByteArray> multipartBoundary(const QByteArray &contentType)
{
    const QList<QByteArray> items = parameters(contentType);
    if (items.first().toLower() != "multipart/form-data")
        return std::nullopt;
    for (const QByteArray &item : items.mid(1)) {
        const qsizetype equals = item.indexOf('=');
        if (item.left(equals).trimmed().toLower() != "boundary")
            continue;
        // The boundary keeps its letter case, unlike the names around it, as it has to match the
        // body byte for byte.
        const QByteArray boundary = unquoted(item.mid(equals + 1).trimmed());
        if (boundary.isEmpty() || boundary.size() > maxBoundaryLength)
            return std::nullopt;
        return boundary;
    }
    return std::nullopt;
}

// The body's first delimiter has no line break before it; reading as though
// one were there lets every delimiter be found the same way.
MultipartReader::MultipartReader(QIODevice &source, const QByteArray &boundary)
    : m_source(source)
    , m_delimiter("\r\n--" + boundary)
    , m_buffer("\r\n")
{ }

bool MultipartReader::fill(qsizetype bytes)
{
    // False means the source gave no more; what was read before stays in the buffer. An empty read
    // counts as the end, so the device must have its data ready, as a file does.
    while (m_buffer.size() < bytes) {
        const QByteArray chunk = m_source.read(chunkBytes);
        if (chunk.isEmpty())
            return false;
        m_buffer += chunk;
    }
    return true;
}

std::optional<MultipartPart> MultipartReader::nextPart()
{
    if (!m_started) {
        m_started = true;
        m_inContent = true; // the preamble, skipped like a part's content
    }
    if (m_inContent)
        skipContent();
    if (m_done)
        return std::nullopt;
    if (!fill(2))
        refuse();
    // Behind a delimiter, "--" closes the body and a line break opens another part. Anything else
    // is refused: with the boundary "ab", a content line "--abc" leaves "c" here.
    const QByteArray after = m_buffer.left(2);
    m_buffer.remove(0, 2);
    if (after == "--") {
        m_done = true;
        return std::nullopt;
    }
    if (after != "\r\n")
        refuse();
    MultipartPart part = partOf(readHeaders());
    m_inContent = true;
    return part;
}

QByteArray MultipartReader::readHeaders()
{
    qsizetype end = -1;
    while ((end = m_buffer.indexOf("\r\n\r\n")) < 0) {
        // Asking for one byte more than is held makes fill read one further chunk.
        if (m_buffer.size() > maxHeaderBytes || !fill(m_buffer.size() + 1))
            refuse();
    }
    // Needed besides the check in the loop, as a single chunk can bring in headers far over the
    // limit together with their end.
    if (end > maxHeaderBytes)
        refuse();
    const QByteArray headers = m_buffer.left(end);
    m_buffer.remove(0, end + 4);
    return headers;
}

qint64 MultipartReader::readContent(const std::function<void(const char *, qint64)> &out)
{
    if (!m_inContent)
        return 0;
    qint64 total = 0;
    // A delimiter can be split between two chunks. With the boundary "ab" it has 6 bytes, so 5 are
    // kept: "data\r\n--" hands out "dat" and holds "a\r\n--". When "ab" follows, the delimiter is
    // found at 1 and "a" goes out, 4 bytes in total.
    const qsizetype keep = m_delimiter.size() - 1;
    while (true) {
        const qsizetype found = m_buffer.indexOf(m_delimiter);
        if (found >= 0) {
            // The pointer is good only during the call, since the buffer is cut right after. The
            // size is 0 when the delimiter comes first.
            out(m_buffer.constData(), found);
            m_buffer.remove(0, found + m_delimiter.size());
            m_inContent = false;
            return total + found;
        }
        // All but the tail, which may be the start of a delimiter.
        const qsizetype ready = m_buffer.size() - keep;
        if (ready > 0) {
            out(m_buffer.constData(), ready);
            m_buffer.remove(0, ready);
            total += ready;
        }
        // The body ended inside the content. Pieces already handed to out are not taken back, so
        // the caller has to discard them.
        if (!fill(m_buffer.size() + 1))
            refuse();
    }
}

QString MultipartReader::readText(qint64 maxBytes)
{
    QByteArray text;
    bool tooLong = false;
    // An overlong text is still read to its delimiter but not gathered, so memory stays within
    // maxBytes and the reader is ready for the next part. The limit counts bytes, not characters.
    readContent([&](const char *data, qint64 size) {
        if (text.size() + size > maxBytes)
            tooLong = true;
        else
            text.append(data, size);
    });
    if (tooLong)
        throw ApiError(422, QStringLiteral("field_too_long"));
    return QString::fromUtf8(text);
}

void MultipartReader::skipContent()
{
    readContent([](const char *, qint64) {});
}
