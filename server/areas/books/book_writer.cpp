/*
 * Builds small books from a title, an author, a language and paragraphs, as the bytes of an EPUB
 * or a PDF. The EPUB is zipped through a temporary file, because minizip is given a path to write
 * to, and then read back; the PDF is put together in memory with its offset table counted along
 * the way. Text is escaped for the format it enters, as XML or as a PDF string. An EPUB that
 * cannot be written comes back as empty bytes.
 */
#include "areas/books/book_writer.h"

#include <QFile>
#include <QTemporaryFile>

#include <minizip/zip.h>

namespace {

// Text must pass through here before it enters the XML below: "A & B" has to become "A &amp; B",
// or the document would not parse.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// The full-path must equal the name under which epub() adds the package, as readers find the
// package through it.
QByteArray containerXml()
{
    return "<?xml version=\"1.0\"?>\n"
           "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
           "<rootfiles><rootfile full-path=\"OEBPS/content.opf\""
           " media-type=\"application/oebps-package+xml\"/></rootfiles></container>\n";
}

QByteArray packageXml(const BookWriter::Text &text)
{
    // The three values are filled in by one arg() call, so a title that itself contains "%2" stays
    // as typed. Chained calls would put the author into it.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:identifier id=\"id\">urn:velunt:%1</dc:identifier>"
        "<dc:title>%1</dc:title><dc:creator>%2</dc:creator><dc:language>%3</dc:language>"
        "</metadata><manifest>"
        "<item id=\"c1\" href=\"chapter.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "</manifest><spine><itemref idref=\"c1\"/></spine></package>\n")
        .arg(escaped(text.title), escaped(text.author), escaped(text.language))
        .toUtf8();
}

QByteArray chapterXhtml(const BookWriter::Text &text)
{
    QString body;
    for (const QString &paragraph : text.paragraphs)
        body += QStringLiteral("<p>%1</p>").arg(escaped(paragraph));
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>%1</title>"
                          "</head><body><h1>%1</h1>%2</body></html>\n")
        .arg(escaped(text.title), body)
        .toUtf8();
}

bool addEntry(zipFile zip, const char *name, const QByteArray &bytes, bool compress)
{
    zip_fileinfo info {};
    if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr,
            compress ? Z_DEFLATED : 0, compress ? Z_DEFAULT_COMPRESSION : 0)
        != ZIP_OK)
        return false;
    // The entry is closed even when writing failed, so the zip is never left with an open entry;
    // success needs both steps.
    const bool written
        = zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}

// A PDF literal string: backslashes and parentheses escaped.
QByteArray pdfText(const QString &text)
{
    QByteArray latin = text.toLatin1();
    // Backslashes go first; done last, they would double the ones just added before the
    // parentheses. The text a(b becomes (a\(b).
    latin.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
    return '(' + latin + ')';
}

} // namespace

QByteArray BookWriter::epub(const Text &text)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    // Closed so that minizip can write to the path; the file keeps its name and is removed when
    // the object goes out of scope.
    file.close();
    zipFile zip = zipOpen(QFile::encodeName(file.fileName()).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    // The mimetype must come first and uncompressed: its name then starts at byte 30, after the
    // zip entry's fixed header, with the plain type following, which is where isEpub looks. The
    // chain stops at the first entry that fails.
    const bool written = addEntry(zip, "mimetype", "application/epub+zip", false)
        && addEntry(zip, "META-INF/container.xml", containerXml(), true)
        && addEntry(zip, "OEBPS/content.opf", packageXml(text), true)
        && addEntry(zip, "OEBPS/chapter.xhtml", chapterXhtml(text), true);
    // The order matters: zipClose runs even after a failed entry, which releases the zip, and it
    // writes the zip's directory, so the file is opened for reading only afterwards.
    if (zipClose(zip, nullptr) != ZIP_OK || !written || !file.open())
        return {};
    return file.readAll();
}

QByteArray BookWriter::pdf(const Text &text)
{
    // The title stands at height 720 and lines are 16 apart. Two T* lead down to 688, and the '
    // operator moves down once more before it shows its text, so the first paragraph stands at
    // 672.
    QByteArray content = "BT /F1 12 Tf 72 720 Td 16 TL " + pdfText(text.title) + " Tj T* T*";
    // Each paragraph is one line, cut to 90 characters before escaping, so the cut cannot split an
    // escape.
    for (const QString &paragraph : text.paragraphs)
        content += ' ' + pdfText(paragraph.left(90)) + " ' ";
    content += "ET";
    // The position in this list is the object's number, starting at 1, and references such as "4 0
    // R" and the trailer's "6 0 R" count on it. Insert or move an object and they all need
    // changing.
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
            + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Title " + pdfText(text.title) + " /Author " + pdfText(text.author) + " >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the byte where the object begins; the
        // first is 9, the length of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype table = pdf.size();
    // The table counts one more than the objects, 7 for these 6, because entry 0 is the head of
    // the free list.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Entries must be exactly 20 bytes, hence the padding to ten digits and the blank before the
    // line end: "0000000009 00000 n " and a newline.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}
