// What the dev server makes of the files of the exchange: the kind comes from
// its own look at the bytes and the name, not from the sender's word, and the
// demo account's cards are real files of their kinds, seeded once.
#include "server/exchange_requests.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTest>
#include <QtEndian>

using namespace ExchangeRequests;

namespace {

// The default of 600 bytes leaves room for the deepest signature used here, "ustar" at offset 257,
// which ends at byte 262. The rest is the letter z, so nothing but the planted signature can
// suggest a kind. The signature has to fit inside the size, as the bytes are overwritten in place.
QByteArray at(qsizetype offset, const QByteArray &signature, qsizetype size = 600)
{
    QByteArray bytes(size, 'z');
    bytes.replace(offset, signature.size(), signature);
    return bytes;
}

// In a ZIP local header the first entry's name starts at byte 30, after the fixed fields. The
// "mimetype" entry of an EPUB is followed directly by its stored content, which is why name and
// content are passed as one string.
QByteArray zipWith(const QByteArray &firstEntry)
{
    QByteArray bytes = at(0, QByteArray("PK\x03\x04", 4));
    bytes.replace(30, firstEntry.size(), firstEntry);
    return bytes;
}

} // namespace

// One server process and one uploader serve every row of the kind table, each row being a separate
// upload. The seeding test starts a second server of its own, so the cards it counts are not mixed
// with these uploads.
class ExchangeFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void theKindIsTheServersOwnLook_data();
    void theKindIsTheServersOwnLook();
    void theDemoCardsAreRealFilesSeededOnce();

private:
    DevServerProcess m_server;
    TestAccount m_uploader;
};

void ExchangeFilesTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    ApiClient api;
    api.setBaseUrl(m_server.baseUrl());
    m_uploader = api.registerAccount(QStringLiteral("kinds@exchange.test"));
    QVERIFY(!m_uploader.accessToken.isEmpty());
}

void ExchangeFilesTest::theKindIsTheServersOwnLook_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kind");
    // The row's name is also the uploaded file's name, so its extension, or the lack of one, is
    // part of the input.
    const auto row = [](const char *name, const QByteArray &bytes, const char *kind) {
        QTest::newRow(name) << QString::fromUtf8(name) << bytes << QString::fromLatin1(kind);
    };
    row("book.bin", at(0, "%PDF-1.7"), "book");
    row("novel.zip", zipWith("mimetypeapplication/epub+zip"), "book");
    // These bytes come back as a book under .docx and as an archive in the next row under .zip.
    // The last extension settles it there: the ".epub" inside "backup.epub.zip" counts for
    // nothing.
    row("report.docx", zipWith("[Content_Types].xml"), "book");
    row("backup.epub.zip", zipWith("[Content_Types].xml"), "archive");
    row("story.txt", "Once upon a time", "book");
    // A name alone does not make a PDF, while plain text under .txt in the row above is a book.
    row("a.pdf", "not a pdf at all", "unknown");
    row("photo.jpg", at(0, "MZ\x90"), "unknown");
    row("picture.dat", at(0, "\x89PNG\r\n\x1a\n"), "photo");
    row("shot.png", at(0, "\xff\xd8\xff\xe0"), "photo");
    row("anim", at(0, "GIF89a"), "photo");
    // RIFF is a container whose form type stands at byte 8: WEBP makes a photo, and WAVE further
    // down makes music.
    row("wall.webp", at(0, "RIFF").replace(8, 4, "WEBP"), "photo");
    // Two letters are a weak signature, so "BM" gives way to .txt here and counts as a photo only
    // under .bmp in the next row.
    row("odd.txt", at(0, "BM"), "book");
    row("icon.bmp", at(0, "BM"), "photo");
    row("clip.mov", at(4, "ftypqt  "), "video");
    row("audio.m4a", at(4, "ftypM4A "), "music");
    row("movie", at(0, "\x1a\x45\xdf\xa3"), "video");
    row("song.wav", at(0, "RIFF").replace(8, 4, "WAVE"), "music");
    row("track", at(0, "ID3\x04"), "music");
    row("loop.flac", at(0, "fLaC"), "music");
    row("voice.ogg", at(0, "OggS"), "music");
    row("files.rar", at(0, "Rar!\x1a\x07"), "archive");
    row("data.gz", at(0, "\x1f\x8b\x08"), "archive");
    row("old.tar", at(257, "ustar"), "archive");
    row("Makefile", "all: build", "unknown");
    row("empty.txt", QByteArray(), "book");
    row("empty.mp3", QByteArray(), "unknown");
}

void ExchangeFilesTest::theKindIsTheServersOwnLook()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kind);
    // The sender's word for the kind is a field the server does not read.
    const Fields fields { { "content_language", "en" }, { "file_type", "video" } };
    const RawReply uploaded = rawRequest(
        m_server.port(), uploadRequest(m_uploader.accessToken, multipart(fields, name, bytes)));
    // An unrecognised file is stored too: rows that expect "unknown" also need 201.
    QCOMPARE(uploaded.status, 201);
    QCOMPARE(jsonOf(uploaded).value(QStringLiteral("file_type")).toString(), kind);
}

// The demo account publishes a PDF, a PNG and a WAV on its first start; a
// second start adds nothing.
void ExchangeFilesTest::theDemoCardsAreRealFilesSeededOnce()
{
    const QString password = randomPassword();
    DevServerProcess demo({ QStringLiteral("--seed-demo") }, password);
    QVERIFY2(demo.start(), qPrintable(demo.output()));
    ApiClient api;
    api.setBaseUrl(demo.baseUrl());
    const QString token = api.login(QStringLiteral("demo@velunt.local"), password)
                              .object()
                              .value(QStringLiteral("access_token"))
                              .toString();
    QVERIFY(!token.isEmpty());
    // Fetches the list anew at each call. After the restart below it sends the token of the first
    // start, so that session has to outlast the stop.
    const auto cards = [&] { return api.get(QStringLiteral("/exchange"), token).array(); };
    QCOMPARE(cards().size(), 3);
    QMap<QString, QByteArray> bytesByKind;
    for (const QJsonValue &card : cards()) {
        const QJsonObject post = card.toObject();
        QVERIFY(!post.value(QStringLiteral("title")).toString().isEmpty());
        QVERIFY(!post.value(QStringLiteral("description")).toString().isEmpty());
        QCOMPARE(post.value(QStringLiteral("tags")).toArray().size(), 2);
        const RawReply file = get(demo.port(),
            QStringLiteral("/api/exchange/%1/download")
                .arg(post.value(QStringLiteral("id")).toString()),
            token);
        QCOMPARE(file.status, 200);
        bytesByKind.insert(post.value(QStringLiteral("file_type")).toString(), file.body);
    }
    // QMap returns its keys sorted, hence the alphabetical list. Two cards of one kind would
    // overwrite each other and leave fewer than three keys.
    QCOMPARE(bytesByKind.keys(),
        (QStringList { QStringLiteral("book"), QStringLiteral("music"), QStringLiteral("photo") }));
    const QByteArray pdf = bytesByKind.value(QStringLiteral("book"));
    QVERIFY(pdf.startsWith("%PDF-1.4") && pdf.endsWith("%%EOF\n"));
    QVERIFY(pdf.contains("The Grapes are sour"));
    // The cross-reference table points at each object where it starts.
    const qsizetype xref = pdf.lastIndexOf("\nxref\n") + 1;
    const QByteArray startxref = pdf.mid(pdf.lastIndexOf("startxref\n") + 10).split('\n').first();
    QCOMPARE(startxref.toLongLong(), xref);
    const QList<QByteArray> entries = pdf.mid(xref).split('\n').mid(3, 6);
    for (qsizetype index = 0; index < entries.size(); ++index)
        QVERIFY(pdf.mid(entries.at(index).left(10).toLongLong())
                    .startsWith(QByteArray::number(index + 1) + " 0 obj"));
    const QByteArray png = bytesByKind.value(QStringLiteral("photo"));
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n") && png.endsWith("IEND\xae\x42\x60\x82"));
    const QByteArray wav = bytesByKind.value(QStringLiteral("music"));
    QVERIFY(wav.startsWith("RIFF") && wav.mid(8, 8) == "WAVEfmt ");
    // The RIFF size leaves out the 8 bytes of tag and size field: a file of 1044 bytes stores
    // 1036.
    QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));

    demo.stop();
    QVERIFY2(demo.start(), qPrintable(demo.output()));
    api.setBaseUrl(demo.baseUrl());
    QCOMPARE(cards().size(), 3);
}

QTEST_GUILESS_MAIN(ExchangeFilesTest)
#include "tst_exchange_files.moc"
