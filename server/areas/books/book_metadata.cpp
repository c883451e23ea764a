// Judges a stored file by its bytes and reads the title and author its format
// carries. Every piece read is capped, and a reading that fails or runs out of
// time or room simply falls back to the file's name.
#include "areas/books/book_metadata.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

namespace {

constexpr qsizetype headBytes = 4096;
constexpr qsizetype pdfWindowBytes = 64 * 1024;
constexpr qsizetype maxFieldLength = 300;

QString tidy(const QString &text)
{
    return text.simplified().left(maxFieldLength);
}

// One zip entry's bytes, or nothing when it is missing, larger than the cap or
// the time is up.
std::optional<QByteArray> zipEntry(unzFile zip, const QString &name, const QDeadlineTimer &deadline)
{
    if (unzLocateFile(zip, name.toUtf8().constData(), 1) != UNZ_OK)
        return std::nullopt;
    unz_file_info info {};
    if (unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
        || info.uncompressed_size > BookFiles::maxPartBytes)
        return std::nullopt;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return std::nullopt;
    QByteArray bytes;
    char buffer[16 * 1024];
    int got = 0;
    // The size in the header is the writer's word only, so the cap holds on
    // what actually unpacks.
    while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, got);
        if (bytes.size() > BookFiles::maxPartBytes || deadline.hasExpired()) {
            unzCloseCurrentFile(zip);
            return std::nullopt;
        }
    }
    const bool intact = unzCloseCurrentFile(zip) == UNZ_OK && got == 0;
    return intact ? std::optional(bytes) : std::nullopt;
}

QString packagePath(const QByteArray &container)
{
    QXmlStreamReader xml(container);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::StartElement
            && xml.name() == QLatin1String("rootfile"))
            return xml.attributes().value(QLatin1String("full-path")).toString();
    }
    return {};
}

// The Dublin Core title, first creator and language of an OPF package or of
// an FB2 description (which names them book-title, first/last-name, lang).
void readXmlFields(const QByteArray &document, BookMetadata &metadata)
{
    QXmlStreamReader xml(document);
    QStringList names;
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("body"))
            break;
        const bool wanted = name == QLatin1String("title") || name == QLatin1String("book-title")
            || name == QLatin1String("creator") || name == QLatin1String("first-name")
            || name == QLatin1String("last-name") || name == QLatin1String("language")
            || name == QLatin1String("lang");
        if (!wanted)
            continue;
        const QString text = tidy(xml.readElementText(QXmlStreamReader::SkipChildElements));
        if (text.isEmpty())
            continue;
        if ((name == QLatin1String("title") || name == QLatin1String("book-title"))
            && metadata.title.isEmpty())
            metadata.title = text;
        else if (name == QLatin1String("creator") && metadata.author.isEmpty())
            metadata.author = text;
        else if (name == QLatin1String("first-name") || name == QLatin1String("last-name"))
            names.append(text);
        else if (metadata.language == QLatin1String("und") && text.size() <= 35)
            metadata.language = text;
    }
    if (metadata.author.isEmpty() && !names.isEmpty())
        metadata.author = tidy(names.mid(0, 2).join(QLatin1Char(' ')));
}

void readEpub(const QString &path, BookMetadata &metadata)
{
    const QDeadlineTimer deadline(BookFiles::maxReadMilliseconds);
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    if (!zip)
        return;
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(zip, &global) == UNZ_OK
        && global.number_entry <= static_cast<ZPOS64_T>(BookFiles::maxZipEntries)) {
        const std::optional<QByteArray> container
            = zipEntry(zip, QStringLiteral("META-INF/container.xml"), deadline);
        const QString package = container ? packagePath(*container) : QString();
        const std::optional<QByteArray> opf
            = package.isEmpty() ? std::nullopt : zipEntry(zip, package, deadline);
        if (opf)
            readXmlFields(*opf, metadata);
    }
    unzClose(zip);
}

// A PDF literal string "(...)" starting at from, with its escapes; a leading
// UTF-16 byte order mark decodes the rest as UTF-16BE.
QString pdfString(const QByteArray &bytes, qsizetype from)
{
    QByteArray raw;
    int depth = 0;
    for (qsizetype i = from; i < bytes.size() && raw.size() < maxFieldLength * 2; ++i) {
        const char c = bytes.at(i);
        if (c == '\\' && i + 1 < bytes.size()) {
            const char next = bytes.at(++i);
            raw.append(next == 'n' ? '\n' : next == 't' ? '\t' : next);
            continue;
        }
        if (c == '(' && depth++ == 0)
            continue;
        if (c == ')' && --depth == 0)
            break;
        if (depth > 0)
            raw.append(c);
    }
    if (raw.startsWith("\xFE\xFF"))
        return tidy(QStringDecoder(QStringDecoder::Utf16BE).decode(raw.mid(2)));
    return tidy(QString::fromLatin1(raw));
}

QString pdfField(const QByteArray &bytes, const QByteArray &key)
{
    const qsizetype at = bytes.lastIndexOf(key);
    if (at < 0)
        return {};
    qsizetype from = at + key.size();
    while (from < bytes.size() && bytes.at(from) == ' ')
        ++from;
    return from < bytes.size() && bytes.at(from) == '(' ? pdfString(bytes, from) : QString();
}

// The information dictionary lies near the end in most files and near the
// start in linearised ones; both windows are searched, nothing in between.
void readPdf(QFile &file, BookMetadata &metadata)
{
    file.seek(0);
    QByteArray window = file.read(pdfWindowBytes);
    if (file.size() > pdfWindowBytes) {
        file.seek(std::max<qint64>(pdfWindowBytes, file.size() - pdfWindowBytes));
        window += file.read(pdfWindowBytes);
    }
    metadata.title = pdfField(window, "/Title");
    metadata.author = pdfField(window, "/Author");
}

bool isUtf8Text(const QByteArray &head)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // A cut at the end of the head may split a character; the rest must decode.
    static_cast<void>(QString(decoder.decode(head.left(head.size() - 3))));
    return !decoder.hasError() && !head.contains('\0');
}

// The first entry of an EPUB is its stored "mimetype".
bool isEpub(const QByteArray &head)
{
    return head.startsWith("PK\x03\x04") && head.mid(30, 8) == "mimetype"
        && head.left(128).contains("application/epub+zip");
}

} // namespace

std::optional<BookMetadata> BookFiles::read(
    const QString &path, const QString &fileName, const QString &language)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(headBytes);
    BookMetadata metadata;
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (isEpub(head)) {
        file.close();
        readEpub(path, metadata);
    } else if (head.startsWith("%PDF-")) {
        readPdf(file, metadata);
    } else if (head.contains("<FictionBook")) {
        file.seek(0);
        readXmlFields(file.read(maxPartBytes), metadata);
    } else if (extension != QLatin1String("txt") || !isUtf8Text(head)) {
        return std::nullopt;
    }
    if (metadata.title.isEmpty())
        metadata.title = tidy(QFileInfo(fileName).completeBaseName());
    if (metadata.title.isEmpty())
        metadata.title = QStringLiteral("Book");
    if (metadata.language == QLatin1String("und"))
        metadata.language = language;
    return metadata;
}
