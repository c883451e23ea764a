/*
 * Builds complete PDF, PNG and WAV files in memory, byte by byte, without any image, audio or
 * document library. Each format stores lengths, offsets or checksums of its own content, so the
 * content is made first and the surrounding structure is computed from its size. The small
 * encoders at the top supply the escaping, byte order and checksums that the three makers rely on.
 */
#include "app/demo_files.h"

#include <QList>
#include <QtEndian>

#include <array>
#include <cmath>
#include <numbers>

namespace {

// Wraps text into lines of at most width characters, at blanks.
QStringList wrapped(const QString &text, qsizetype width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the joining blank: at width 86, a line of 80 takes a word of 5 but not one of
        // 6. A word longer than the width is not cut and gets a line to itself.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines.append(line);
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

// A text as a PDF string literal: ASCII only, with ( ) and \ escaped.
QByteArray pdfString(const QString &text)
{
    QByteArray out = "(";
    for (const char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += (c >= 32 && c < 127) ? c : '?';
    }
    return out + ")";
}

// Each line is its own BT/ET block, which resets the text position, so the coordinates are
// absolute. PDF measures y from the bottom, hence the subtraction. There is one page only: the
// 50th line of a single paragraph sits at 744 - 49 * 15 = 9, and a 51st would fall below the edge.
QByteArray pageContent(const QString &heading, const QStringList &paragraphs)
{
    QByteArray content = "BT /F2 20 Tf 56 780 Td " + pdfString(heading) + " Tj ET\n";
    int y = 744;
    for (const QString &paragraph : paragraphs) {
        for (const QString &line : wrapped(paragraph, 86)) {
            content += "BT /F1 11 Tf 56 " + QByteArray::number(y) + " Td " + pdfString(line)
                + " Tj ET\n";
            y -= 15;
        }
        y -= 10;
    }
    return content;
}

// The CRC-32 that PNG requires, taken a byte at a time through a table built on the first call.
quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> made {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // The length counts the data alone, but the checksum covers type and data.
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

QByteArray littleEndian(quint32 value, int bytes)
{
    // Keeps the low bytes: 22050 is 0x5622, so two bytes give 22 56 and four give 22 56 00 00.
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out.left(bytes);
}

} // namespace

namespace DemoFiles {

QByteArray pdf(const QString &heading, const QStringList &paragraphs)
{
    const QByteArray content = pageContent(heading, paragraphs);
    // An object's number is its index plus one, and references such as "6 0 R" rely on it, so
    // reordering the list means renumbering them.
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R"
        " /F2 5 0 R >> >> /Contents 6 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
            + "endstream",
    };
    QByteArray file = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype index = 0; index < objects.size(); ++index) {
        offsets.append(file.size());
        file += QByteArray::number(index + 1) + " 0 obj\n" + objects.at(index) + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    // Each entry must be exactly 20 bytes, which is why there is a blank before the newline. The
    // extra first entry is the free object 0, so six objects make seven entries.
    file += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    file += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

QByteArray png(int width, int height)
{
    QByteArray pixels;
    pixels.reserve((width * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        pixels += '\0'; // no filter
        for (int x = 0; x < width; ++x) {
            // Runs from 0 at the top left to just under 1 at the bottom right, which keeps the
            // colour values below within a byte.
            const double t = (double(x) / width + double(y) / height) / 2;
            pixels += char(int(255 - 90 * t));
            pixels += char(int(170 + 40 * t));
            pixels += char(int(200 + 55 * t));
        }
    }
    // The explicit size 5 is needed because the literal contains zero bytes and would otherwise
    // end at the first one.
    const QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height))
        + QByteArray("\x08\x02\x00\x00\x00", 5);
    // qCompress puts the length in front of the zlib stream PNG wants.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", qCompress(pixels, 9).mid(4)) + pngChunk("IEND", {});
}

QByteArray wav(double seconds)
{
    constexpr int rate = 22050;
    const int samples = int(seconds * rate);
    constexpr std::array<double, 3> notes { 523.25, 659.25, 783.99 }; // C5, E5, G5
    QByteArray data;
    data.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        // Each note lasts a third of the time: with 2.4 seconds, t = 1.0 gives 1.25, so note 1,
        // begun 0.2 seconds ago. The min keeps rounding near the end from indexing past the last
        // note.
        const std::size_t note
            = std::min<std::size_t>(notes.size() - 1, std::size_t(t * 3 / seconds));
        const double since = t - double(note) * seconds / 3;
        const double value
            = std::sin(2 * std::numbers::pi * notes[note] * t) * std::exp(-3 * since);
        // Going through qint16 and the mask keeps the two's complement bits of negative samples:
        // -1 becomes FF FF.
        data += littleEndian(quint32(qint16(value * 12000)) & 0xffff, 2);
    }
    // 36 is the header after the size field: 4 for "WAVE", 24 for the format chunk and 8 for the
    // data chunk's head.
    return "RIFF" + littleEndian(quint32(36 + data.size()), 4) + "WAVEfmt " + littleEndian(16, 4)
        + littleEndian(1, 2) + littleEndian(1, 2) + littleEndian(rate, 4)
        + littleEndian(rate * 2, 4) + littleEndian(2, 2) + littleEndian(16, 2) + "data"
        + littleEndian(quint32(data.size()), 4) + data;
}

} // namespace DemoFiles
