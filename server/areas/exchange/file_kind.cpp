/*
 * Finds a file's kind from its leading bytes first and its name second. The byte signatures are
 * tried in turn, and an empty result means that none fitted; only then may the extension decide,
 * and only for a few formats. The extension also settles what some signatures leave open, as with
 * zip, ASF and BMP. The furthest signature ends at byte 262, so a caller should pass at least that
 * much of a longer file, which sniffBytes does.
 */
#include "areas/exchange/file_kind.h"

#include "areas/files/cloud_files.h"

#include <QStringList>

namespace {

const QString book = QStringLiteral("book");
const QString video = QStringLiteral("video");
const QString music = QStringLiteral("music");
const QString photo = QStringLiteral("photo");
const QString archive = QStringLiteral("archive");
const QString unknown = QStringLiteral("unknown");

bool at(const QByteArray &bytes, qsizetype offset, const QByteArray &signature)
{
    // The size is checked first, so a file too short for a signature simply does not match.
    return bytes.size() >= offset + signature.size()
        && bytes.mid(offset, signature.size()) == signature;
}

QString extensionOf(const QString &fileName)
{
    // Only the last dot counts: "a.tar.gz" gives "gz", and a name without a dot gives an empty
    // string.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

// MPEG audio: an ID3 tag, or a frame whose 11 sync bits are set (AAC's ADTS too).
bool mpegAudio(const QByteArray &bytes)
{
    if (at(bytes, 0, "ID3"))
        return true;
    // The first byte gives eight sync bits and the mask 0xe0 the other three: ff fb matches, while
    // a JPEG's ff d8 does not, as d8 & e0 is c0.
    return bytes.size() >= 2 && quint8(bytes[0]) == 0xff && (quint8(bytes[1]) & 0xe0) == 0xe0;
}

// ISO media ("ftyp" box): audio brands are music, image brands photos, the rest video.
QString isoMediaKind(const QByteArray &bytes)
{
    // The box starts with four bytes of size and the four of "ftyp", so the brand is bytes 8 to
    // 11. Brands are four characters long, hence the space in "M4A ".
    const QByteArray brand = bytes.mid(8, 4);
    if (brand == "M4A " || brand == "M4B " || brand == "F4A ")
        return music;
    if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "avif")
        return photo;
    return video;
}

// A zip container: what its name says it holds, else an archive.
QString zipKind(const QByteArray &bytes, const QString &extension)
{
    // A zip entry's header takes 30 bytes before its name. An EPUB starts with an uncompressed
    // entry "mimetype", so the name and its content stand there back to back.
    if (at(bytes, 30, "mimetypeapplication/epub+zip"))
        return book;
    static const QStringList books { QStringLiteral("epub"), QStringLiteral("docx") };
    return books.contains(extension) ? book : archive;
}

// The kind the leading bytes name, or nothing when they name no known format.
QString kindOfBytes(const QByteArray &bytes, const QString &extension)
{
    if (at(bytes, 0, "%PDF-") || at(bytes, 0, "AT&TFORM") || at(bytes, 60, "BOOKMOBI")
        || at(bytes, 0, "{\\rtf"))
        return book;
    if (at(bytes, 0, "PK\x03\x04"))
        return zipKind(bytes, extension);
    // Signatures with a zero byte are given an explicit length, because a plain literal would end
    // at the zero and "II*\0" would shrink to "II*". RIFF is shared by WebP, AVI and WAVE, so
    // bytes 8 to 11 must tell them apart.
    if (at(bytes, 0, "\x89PNG\r\n\x1a\n") || at(bytes, 0, "\xff\xd8\xff") || at(bytes, 0, "GIF8")
        || at(bytes, 0, QByteArray("II*\0", 4)) || at(bytes, 0, QByteArray("MM\0*", 4))
        || (at(bytes, 0, "RIFF") && at(bytes, 8, "WEBP"))
        || (at(bytes, 0, "BM") && extension == QLatin1String("bmp")))
        return photo;
    if (at(bytes, 4, "ftyp"))
        return isoMediaKind(bytes);
    if ((at(bytes, 0, "RIFF") && at(bytes, 8, "AVI ")) || at(bytes, 0, "\x1a\x45\xdf\xa3")
        || at(bytes, 0, QByteArray("\0\0\1\xba", 4)) || at(bytes, 0, QByteArray("\0\0\1\xb3", 4)))
        return video;
    if (at(bytes, 0, "0&\xb2\x75\x8e\x66\xcf\x11")) // ASF: Windows Media audio or video
        return extension == QLatin1String("wma") ? music : video;
    if ((at(bytes, 0, "RIFF") && at(bytes, 8, "WAVE")) || at(bytes, 0, "fLaC")
        || at(bytes, 0, "OggS") || mpegAudio(bytes))
        return music;
    if (at(bytes, 0, "Rar!\x1a\x07") || at(bytes, 0, "7z\xbc\xaf\x27\x1c")
        || at(bytes, 0, "\x1f\x8b") || at(bytes, 0, "BZh")
        || at(bytes, 0,
            QByteArray("\xfd"
                       "7zXZ\0",
                6))
        || at(bytes, 0, "\x28\xb5\x2f\xfd") || at(bytes, 257, "ustar"))
        return archive;
    return QString();
}

} // namespace

QString FileKind::of(const QString &fileName, const QByteArray &leadingBytes)
{
    const QString extension = extensionOf(fileName);
    if (const QString seen = kindOfBytes(leadingBytes, extension); !seen.isEmpty())
        return seen;
    static const QStringList withoutSignature { QStringLiteral("txt"), QStringLiteral("fb2"),
        QStringLiteral("svg") };
    // Plain text and FictionBook come out as "book" and SVG as "photo", while a ".jpg" without a
    // known signature ends as "unknown".
    return withoutSignature.contains(extension) ? CloudFiles::kindOf(fileName) : unknown;
}
