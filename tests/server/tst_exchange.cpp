// The exchange routes of the dev server over loopback HTTP: the two-step
// publication and the feed, one reaction per user, downloads and copies into
// the cloud, an asset private to its uploader until published, the checks of
// what a publication carries, and a live session asked of every route.
#include "server/exchange_requests.h"
#include "server/server_rows.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QDir>
#include <QTest>

using namespace ExchangeRequests;

namespace {

// 36 bytes, opening with the %PDF- mark that the server goes by when it files the upload as a
// book. The quota arithmetic in savingToTheCloudCopiesTheFile counts on this length, so a longer
// sample would shift it.
const QByteArray pdfBytes = "%PDF-1.4\n1 0 obj << >> endobj\n%%EOF\n";

// Walks the feed and gives back the first card with this id, or an empty object when there is
// none. Reading a field of that empty object yields an empty string or 0 instead of an error.
QJsonObject postWithId(const Reply &feed, const QString &id)
{
    for (const QJsonValue &post : feed.array()) {
        if (post.toObject().value(QStringLiteral("id")).toString() == id)
            return post.toObject();
    }
    return {};
}

// Folds both counters into one string, so a single QCOMPARE checks the pair and prints both on a
// mismatch: 2 likes and 0 dislikes read "2/0". An absent field counts as 0, so an empty object
// also gives "0/0".
QString countsOf(const QJsonObject &answer)
{
    return QStringLiteral("%1/%2")
        .arg(answer.value(QStringLiteral("likes")).toInteger())
        .arg(answer.value(QStringLiteral("dislikes")).toInteger());
}

// Bare names of the plain files directly in the folder; subfolders are left out, and a folder that
// does not exist gives an empty list. The tests use it to see what an upload or a refusal left on
// disk.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and all of them share the two
// servers, so cards and files of earlier tests are still there. Tests therefore register fresh
// accounts and compare file counts with one taken beforehand instead of assuming an empty server.
class ExchangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test knows this name and calls it once before the tests; if it fails, none of them run.
    void initTestCase();
    void aFilePublishedInTwoStepsShowsInTheFeed();
    void anAssetIsItsUploadersAloneUntilPublished();
    void oneReactionPerUserThatSwitches();
    void savingToTheCloudCopiesTheFile();
    // The _data suffix ties this slot to publicationsAreChecked, which Qt Test then runs once per
    // row.
    void publicationsAreChecked_data();
    void publicationsAreChecked();
    void uploadsAreHeldToTheCloudLimits();
    void theFeedIsBoundedInBytes();
    void everyRouteNeedsALiveSession();

private:
    // The counter is raised before use and shared by both servers, so no two accounts of a run get
    // the same address. The local client is needed because m_api talks to m_server only.
    TestAccount newAccount(DevServerProcess &server)
    {
        ApiClient api;
        api.setBaseUrl(server.baseUrl());
        return api.registerAccount(QStringLiteral("user%1@exchange.test").arg(++m_accounts));
    }
    // Uploads and publishes a small PDF as owner; the card's id.
    QString publishedCard(const TestAccount &owner, const QString &title);
    // Runs the statement on the server's own database once for each row of values.
    void insertRows(const QString &sql, const QList<QVariantList> &rows);

    DevServerProcess m_server;
    // Limits low enough to be reached with bodies of a few hundred bytes. The file limit lies
    // below the quota, so a second file can break the quota while being small enough by itself.
    DevServerProcess m_smallServer { { QStringLiteral("--cloud-quota"), QStringLiteral("1000"),
        QStringLiteral("--max-file-size"), QStringLiteral("600") } };
    // Bound to m_server in initTestCase; requests for m_smallServer need a client of their own or
    // a raw request to its port.
    ApiClient m_api;
    int m_accounts = 0;
};

// The base URL is set only after start() has succeeded. When a server fails to start, its captured
// output becomes the failure message.
void ExchangeTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    QVERIFY2(m_smallServer.start(), qPrintable(m_smallServer.output()));
    m_api.setBaseUrl(m_server.baseUrl());
}

// Runs both steps, upload and then publish, and passes the asset id from the first reply to the
// second. Nothing is asserted here: a reply without an id comes back as an empty string, and the
// caller's own checks then fail on it.
QString ExchangeTest::publishedCard(const TestAccount &owner, const QString &title)
{
    const RawReply uploaded
        = upload(m_server.port(), owner.accessToken, title + QStringLiteral(".pdf"), pdfBytes);
    const QString assetId = jsonOf(uploaded).value(QStringLiteral("asset_id")).toString();
    const Reply published = m_api.post(
        QStringLiteral("/exchange/publish"), publishBody(assetId, title), owner.accessToken);
    return published.object().value(QStringLiteral("id")).toString();
}

void ExchangeTest::aFilePublishedInTwoStepsShowsInTheFeed()
{
    const TestAccount owner = newAccount(m_server);
    const TestAccount reader = newAccount(m_server);
    const QString exchangeFolder = m_server.dataDir() + QStringLiteral("/exchange");
    // Taken before the upload, since only the growth by one file matters and not the total.
    const qsizetype storedBefore = filesIn(exchangeFolder).size();

    // The server looks at the bytes: a PDF is a book whatever its name says.
    const Fields fields { { "content_language", "en" },
        { "localized_names", R"({"en":"  Fables  "})" },
        { "localized_descriptions", R"({"en":"Three of them"})" } };
    // Sent raw rather than through upload(), so that the form carries the language and localized
    // fields and a file name whose .bin ending says nothing about the content.
    const RawReply uploaded = rawRequest(m_server.port(),
        uploadRequest(
            owner.accessToken, multipart(fields, QStringLiteral("fables.bin"), pdfBytes)));
    QCOMPARE(uploaded.status, 201);
    const QJsonObject asset = jsonOf(uploaded);
    const QString assetId = asset.value(QStringLiteral("asset_id")).toString();
    QVERIFY(!assetId.isEmpty());
    QCOMPARE(asset.value(QStringLiteral("file_type")).toString(), QStringLiteral("book"));
    QCOMPARE(asset.value(QStringLiteral("size_bytes")).toInteger(), pdfBytes.size());
    QCOMPARE(asset.value(QStringLiteral("published")).toBool(), false);
    QCOMPARE(filesIn(exchangeFolder).size(), storedBefore + 1);
    // Nothing may linger in the uploads folder once the request is answered; the file is in the
    // exchange folder by now.
    QCOMPARE(filesIn(m_server.dataDir() + QStringLiteral("/uploads")), QStringList());
    // Not a card yet: nobody's feed shows it.
    for (const Reply &feed : { m_api.get(QStringLiteral("/exchange"), reader.accessToken),
             m_api.get(QStringLiteral("/exchange"), owner.accessToken) }) {
        // Looks at asset_id, not id, because the asset has no card and so no card id to search
        // for.
        for (const QJsonValue &post : feed.array())
            QVERIFY(post.toObject().value(QStringLiteral("asset_id")).toString() != assetId);
    }

    // The padding is deliberate: the card must later show "Fables" and "aesop" without the spaces.
    // The tag "5" is text and must stay text; a bare number is refused, as a row of
    // publicationsAreChecked_data shows.
    QJsonObject body = publishBody(assetId, QStringLiteral("  Fables  "));
    body.insert(
        QStringLiteral("tags"), QJsonArray { QStringLiteral(" aesop "), QStringLiteral("5") });
    const Reply published
        = m_api.post(QStringLiteral("/exchange/publish"), body, owner.accessToken);
    QCOMPARE(published.status, 201);
    const QString postId = published.object().value(QStringLiteral("id")).toString();
    // The very same body again: an asset becomes a card once, and the repeat is refused as a
    // conflict instead of making a second card.
    const Reply again = m_api.post(QStringLiteral("/exchange/publish"), body, owner.accessToken);
    QCOMPARE(refusalOf(again), QStringLiteral("409 asset_already_published"));

    // A second card, published later, shows that the feed runs newest first: this one at index 0,
    // the earlier one at index 1. It relies on nothing else being published on this server in
    // between.
    const QString newer = publishedCard(owner, QStringLiteral("Newer"));
    const Reply feed = m_api.get(QStringLiteral("/exchange"), reader.accessToken);
    QCOMPARE(feed.status, 200);
    QCOMPARE(feed.array().at(0).toObject().value(QStringLiteral("id")).toString(), newer);
    QCOMPARE(feed.array().at(1).toObject().value(QStringLiteral("id")).toString(), postId);
    const QJsonObject card = postWithId(feed, postId);
    QCOMPARE(card.value(QStringLiteral("title")).toString(), QStringLiteral("Fables"));
    QCOMPARE(card.value(QStringLiteral("author_id")).toString(), owner.id);
    QCOMPARE(card.value(QStringLiteral("asset_id")).toString(), assetId);
    QCOMPARE(card.value(QStringLiteral("file_type")).toString(), QStringLiteral("book"));
    QCOMPARE(card.value(QStringLiteral("tags")).toArray(),
        (QJsonArray { QStringLiteral("aesop"), QStringLiteral("5") }));
    QCOMPARE(card.value(QStringLiteral("language")).toString(), QStringLiteral("en"));
    QCOMPARE(card.value(QStringLiteral("views")).toInteger(), 0);

    // A download is a view, one per user.
    const QString download = QStringLiteral("/api/exchange/%1/download").arg(postId);
    const RawReply fetched = get(m_server.port(), download, reader.accessToken);
    QCOMPARE(fetched.status, 200);
    QCOMPARE(fetched.body, pdfBytes);
    // The reader's second download must not raise the count, while the owner's own download does
    // count. Three downloads by two users therefore give 2 views.
    QCOMPARE(get(m_server.port(), download, reader.accessToken).status, 200);
    QCOMPARE(get(m_server.port(), download, owner.accessToken).status, 200);
    const QJsonObject viewed
        = postWithId(m_api.get(QStringLiteral("/exchange"), reader.accessToken), postId);
    QCOMPARE(viewed.value(QStringLiteral("views")).toInteger(), 2);
}

void ExchangeTest::anAssetIsItsUploadersAloneUntilPublished()
{
    const TestAccount owner = newAccount(m_server);
    const TestAccount other = newAccount(m_server);
    const RawReply uploaded
        = upload(m_server.port(), owner.accessToken, QStringLiteral("private.pdf"), pdfBytes);
    const QString assetId = jsonOf(uploaded).value(QStringLiteral("asset_id")).toString();
    QVERIFY(!assetId.isEmpty());

    // Someone else's asset gets the same 404 as the made-up id further down, so the answer does
    // not reveal that the asset exists.
    const Reply stolen
        = m_api.post(QStringLiteral("/exchange/publish"), publishBody(assetId), other.accessToken);
    QCOMPARE(refusalOf(stolen), QStringLiteral("404 asset_not_found"));
    // An unpublished asset is no card: its id names nothing to fetch, save or react to.
    QCOMPARE(refusalOf(get(m_server.port(),
                 QStringLiteral("/api/exchange/%1/download").arg(assetId), other.accessToken)),
        QStringLiteral("404 post_not_found"));
    QCOMPARE(refusalOf(m_api.post(QStringLiteral("/exchange/%1/save-to-cloud").arg(assetId),
                 QJsonObject(), other.accessToken)),
        QStringLiteral("404 post_not_found"));
    QCOMPARE(refusalOf(m_api.post(QStringLiteral("/exchange/%1/react").arg(assetId),
                 QJsonObject { { QStringLiteral("reaction"), QStringLiteral("like") } },
                 other.accessToken)),
        QStringLiteral("404 post_not_found"));
    QCOMPARE(refusalOf(m_api.post(QStringLiteral("/exchange/publish"),
                 publishBody(QStringLiteral("no-such-asset")), owner.accessToken)),
        QStringLiteral("404 asset_not_found"));

    // Its owner still may publish it, and only once.
    QCOMPARE(
        m_api.post(QStringLiteral("/exchange/publish"), publishBody(assetId), owner.accessToken)
            .status,
        201);
}

void ExchangeTest::oneReactionPerUserThatSwitches()
{
    const TestAccount owner = newAccount(m_server);
    const TestAccount first = newAccount(m_server);
    const TestAccount second = newAccount(m_server);
    const QString postId = publishedCard(owner, QStringLiteral("Liked"));
    const QString path = QStringLiteral("/exchange/%1/react").arg(postId);
    // Returns the counts on success and the status with its error code otherwise, so that accepted
    // and refused reactions can be checked in the same one-line form.
    const auto react = [&](const TestAccount &who, const QString &reaction) {
        const Reply answer = m_api.post(
            path, QJsonObject { { QStringLiteral("reaction"), reaction } }, who.accessToken);
        return answer.status == 200 ? countsOf(answer.object()) : refusalOf(answer);
    };
    // Repeating a like changes nothing, and switching moves the user's one reaction from one
    // counter to the other. With the first user on dislike and the second on like the counts are
    // 1/1; when the first goes back to like they become 2/0.
    QCOMPARE(react(first, QStringLiteral("like")), QStringLiteral("1/0"));
    QCOMPARE(react(first, QStringLiteral("like")), QStringLiteral("1/0"));
    QCOMPARE(react(first, QStringLiteral("dislike")), QStringLiteral("0/1"));
    QCOMPARE(react(second, QStringLiteral("like")), QStringLiteral("1/1"));
    QCOMPARE(react(first, QStringLiteral("like")), QStringLiteral("2/0"));
    QCOMPARE(react(second, QStringLiteral("love")), QStringLiteral("422 invalid_reaction"));
    QCOMPARE(react(second, QString()), QStringLiteral("422 invalid_reaction"));
    // The feed must agree with the last accepted answer. It also proves that the two invalid
    // reactions did not clear or replace the second user's like.
    QCOMPARE(
        countsOf(postWithId(m_api.get(QStringLiteral("/exchange"), owner.accessToken), postId)),
        QStringLiteral("2/0"));
    QCOMPARE(refusalOf(m_api.post(QStringLiteral("/exchange/no-such-card/react"),
                 QJsonObject { { QStringLiteral("reaction"), QStringLiteral("like") } },
                 first.accessToken)),
        QStringLiteral("404 post_not_found"));
}

void ExchangeTest::savingToTheCloudCopiesTheFile()
{
    const TestAccount owner = newAccount(m_server);
    const TestAccount saver = newAccount(m_server);
    const QString postId = publishedCard(owner, QStringLiteral("Saved"));
    const Reply saved = m_api.post(
        QStringLiteral("/exchange/%1/save-to-cloud").arg(postId), QJsonObject(), saver.accessToken);
    QCOMPARE(saved.status, 201);
    const QJsonObject file = saved.object();
    QCOMPARE(file.value(QStringLiteral("original_name")).toString(), QStringLiteral("Saved.pdf"));
    QCOMPARE(file.value(QStringLiteral("file_type")).toString(), QStringLiteral("book"));
    QCOMPARE(file.value(QStringLiteral("size_bytes")).toInteger(), pdfBytes.size());
    QCOMPARE(file.value(QStringLiteral("content_language")).toString(), QStringLiteral("en"));

    const Reply files = m_api.get(QStringLiteral("/cloud/files"), saver.accessToken);
    QCOMPARE(files.array().size(), 1);
    // The whole object is compared, so the reply to the save and the entry in the cloud list must
    // carry the same fields with the same values.
    QCOMPARE(files.array().at(0).toObject(), file);
    // Neither publishing nor being saved by somebody else puts a file into the author's own cloud.
    QCOMPARE(m_api.get(QStringLiteral("/cloud/files"), owner.accessToken).array().size(), 0);
    const RawReply copy = get(m_server.port(),
        QStringLiteral("/api/cloud/files/%1/download")
            .arg(file.value(QStringLiteral("id")).toString()),
        saver.accessToken);
    QCOMPARE(copy.body, pdfBytes);
    // The card's download route was never called here, yet the card has one view: saving it counts
    // for the saver.
    QCOMPARE(postWithId(m_api.get(QStringLiteral("/exchange"), owner.accessToken), postId)
                 .value(QStringLiteral("views"))
                 .toInteger(),
        1);

    // The copy counts against the saver's cloud quota: 1000 bytes here.
    const TestAccount small = newAccount(m_smallServer);
    const TestAccount smallSaver = newAccount(m_smallServer);
    ApiClient smallApi;
    smallApi.setBaseUrl(m_smallServer.baseUrl());
    // 36 + 500 = 536 bytes: under the 600-byte file limit, and one copy fits the quota of 1000,
    // but two would need 1072.
    const QString assetId = jsonOf(upload(m_smallServer.port(), small.accessToken,
                                       QStringLiteral("big.pdf"), pdfBytes + QByteArray(500, ' ')))
                                .value(QStringLiteral("asset_id"))
                                .toString();
    const QString smallPost
        = smallApi
              .post(QStringLiteral("/exchange/publish"), publishBody(assetId), small.accessToken)
              .object()
              .value(QStringLiteral("id"))
              .toString();
    const QString save = QStringLiteral("/exchange/%1/save-to-cloud").arg(smallPost);
    QCOMPARE(smallApi.post(save, QJsonObject(), smallSaver.accessToken).status, 201);
    // The same card may be saved twice as far as the quota allows, so the second save fails on
    // space and not as a duplicate.
    QCOMPARE(refusalOf(smallApi.post(save, QJsonObject(), smallSaver.accessToken)),
        QStringLiteral("413 storage_quota_exceeded"));
    QCOMPARE(
        smallApi.get(QStringLiteral("/cloud/files"), smallSaver.accessToken).array().size(), 1);
    // The refused copy must leave no file behind. The absolute count holds because no other test
    // saves to the cloud of this server.
    QCOMPARE(filesIn(m_smallServer.dataDir() + QStringLiteral("/cloud")).size(), 1);
}

// Each row changes one field of an otherwise valid body and names the expected answer. A null
// value stands for leaving the field out.
void ExchangeTest::publicationsAreChecked_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("refusal");
    const auto row = [](const char *name, const char *field, QJsonValue value, const char *code) {
        QTest::newRow(name) << QString::fromLatin1(field) << value << QString::fromLatin1(code);
    };
    // Titles are trimmed, so one made of spaces counts as empty.
    row("blank title", "title", QStringLiteral("   "), "422 invalid_title");
    row("title too long", "title", QString(201, QLatin1Char('t')), "422 invalid_title");
    row("title not text", "title", 7, "422 invalid_title");
    row("no asset", "asset_id", QJsonValue(), "422 invalid_asset_id");
    row("description too long", "description", QString(4001, QLatin1Char('d')),
        "422 invalid_description");
    row("not a language", "language", QStringLiteral("en; drop"), "422 invalid_language");
    // Nine tags are refused and the row with eight passes, which pins the limit from both sides.
    // Change the two rows together if the limit moves.
    row("nine tags", "tags",
        QJsonArray { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
            QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"),
            QStringLiteral("h"), QStringLiteral("i") },
        "422 invalid_tags");
    row("a number tag", "tags", QJsonArray { 5 }, "422 invalid_tags");
    row("a blank tag", "tags", QJsonArray { QStringLiteral(" ") }, "422 invalid_tags");
    row("tags not a list", "tags", QStringLiteral("a,b"), "422 invalid_tags");
    row("localized titles not a map", "localized_titles", QJsonArray(),
        "422 invalid_localized_titles");
    row("a localized title not text", "localized_titles",
        QJsonObject { { QStringLiteral("en"), 1 } }, "422 invalid_localized_titles");
    // The expected text ends in a space because an accepted publication has a status but no error
    // code to follow it.
    row("eight tags pass", "tags",
        QJsonArray { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
            QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"),
            QStringLiteral("h") },
        "201 ");
    row("no description passes", "description", QJsonValue(), "201 ");
}

void ExchangeTest::publicationsAreChecked()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QFETCH(QString, refusal);
    // A new account and asset for each row: the rows that pass use up their asset, and publishing
    // it again would answer 409 instead of the result under test.
    const TestAccount owner = newAccount(m_server);
    const QString assetId = jsonOf(
        upload(m_server.port(), owner.accessToken, QStringLiteral("checked.pdf"), pdfBytes))
                                .value(QStringLiteral("asset_id"))
                                .toString();
    QJsonObject body = publishBody(assetId);
    // Removing the key tests a missing field; inserting the null would send the key with a JSON
    // null, which is a different request.
    if (value.isNull())
        body.remove(field);
    else
        body.insert(field, value);
    QCOMPARE(refusalOf(m_api.post(QStringLiteral("/exchange/publish"), body, owner.accessToken)),
        refusal);
}

// Quota 1000 bytes, files of at most 600, as for the cloud: a head that
// announces too much is answered at once, before any body byte.
void ExchangeTest::uploadsAreHeldToTheCloudLimits()
{
    // The quota is counted per account, so a fresh one starts with all 1000 bytes free whatever
    // earlier tests stored here.
    const TestAccount owner = newAccount(m_smallServer);
    const quint16 port = m_smallServer.port();
    const QString stored = m_smallServer.dataDir() + QStringLiteral("/exchange");
    const qsizetype storedBefore = filesIn(stored).size();
    // Sends headers only, with a Content-Length that no body follows, so an answer can come only
    // from what the headers announce. The extra 300 bytes leave room for the multipart framing
    // around the file.
    const auto headOnly = [&](qint64 fileSize) {
        return refusalOf(rawRequest(port,
            requestHead("POST", "/api/exchange/upload",
                "Authorization: Bearer " + owner.accessToken.toLatin1()
                    + "\r\nContent-Type: multipart/form-data; boundary=" + boundary
                    + "\r\nX-Velunt-File-Size: " + QByteArray::number(fileSize)
                    + "\r\nContent-Length: " + QByteArray::number(fileSize + 300) + "\r\n")));
    };
    // One byte over the file limit of 600.
    QCOMPARE(headOnly(601), QStringLiteral("413 file_too_large"));
    QCOMPARE(
        upload(port, owner.accessToken, QStringLiteral("a.txt"), QByteArray(500, 'a')).status, 201);
    // The 500 bytes just stored leave 500 of the quota. A file of 501 is within the file limit and
    // must fail on the quota alone.
    QCOMPARE(headOnly(501), QStringLiteral("413 storage_quota_exceeded"));
    // Understated sizes are held to the limits on the bytes that came.
    const auto understated = [&](qsizetype size) {
        return refusalOf(rawRequest(port,
            uploadRequest(owner.accessToken,
                multipart({}, QStringLiteral("b.txt"), QByteArray(size, 'b')),
                "X-Velunt-File-Size: 1\r\n")));
    };
    QCOMPARE(understated(601), QStringLiteral("413 file_too_large"));
    QCOMPARE(understated(501), QStringLiteral("413 storage_quota_exceeded"));

    // The file is a single byte, which fits the 500 still free, so each refusal comes from the
    // form fields or the missing file and not from a limit.
    const auto refused = [&](const Fields &fields, const QString &fileName) {
        return refusalOf(
            rawRequest(port, uploadRequest(owner.accessToken, multipart(fields, fileName, "x"))));
    };
    QCOMPARE(refused({ { "localized_names", "not json" } }, QStringLiteral("c.txt")),
        QStringLiteral("422 invalid_localized_names"));
    QCOMPARE(refused({ { "localized_descriptions", R"({"en":5})" } }, QStringLiteral("c.txt")),
        QStringLiteral("422 invalid_localized_descriptions"));
    QCOMPARE(refused({ { "content_language", "en';--" } }, QStringLiteral("c.txt")),
        QStringLiteral("422 invalid_content_language"));
    QCOMPARE(
        refused({ { "content_language", "en" } }, QString()), QStringLiteral("422 missing_upload"));
    QCOMPARE(
        refusalOf(rawRequest(port, uploadRequest(owner.accessToken, "{}", {}, "application/json"))),
        QStringLiteral("415 multipart_form_data_required"));
    // Of everything sent in this test only a.txt may remain; each refused upload must have cleared
    // its file from both folders.
    QCOMPARE(filesIn(stored).size(), storedBefore + 1);
    QCOMPARE(filesIn(m_smallServer.dataDir() + QStringLiteral("/uploads")), QStringList());
}

// Writes past the publish route, which spares thousands of uploads but also skips its checks, so
// the rows have to be valid by themselves. insertServerRows reports success as an empty string.
void ExchangeTest::insertRows(const QString &sql, const QList<QVariantList> &rows)
{
    const QString error = insertServerRows(m_server.dataDir(), sql, rows);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// 2,100 cards of 2,000-character descriptions would be more than 4 MiB: the
// feed is the newest of them, as many as fit.
void ExchangeTest::theFeedIsBoundedInBytes()
{
    const TestAccount author = newAccount(m_server);
    QList<QVariantList> rows, ids;
    for (int number = 0; number < 2100; ++number) {
        // Padded to four digits, so 7 becomes bulk-0007 and the last id is bulk-2099.
        const QString id = QStringLiteral("bulk-%1").arg(number, 4, 10, QLatin1Char('0'));
        // created_at rises with the number, which makes bulk-2099 the newest. The values must also
        // sort after the cards that earlier tests published, or one of those would lead the feed.
        rows.append({ id, author.id, QString(2000, QLatin1Char('d')), 4000000000LL + number });
        ids.append({ id });
    }
    insertRows(QStringLiteral("INSERT INTO exchange_posts (id, author_id, asset_id, title,"
                              " description, file_type, created_at)"
                              " VALUES (?, ?, '', 'Bulk', ?, 'book', ?)"),
        rows);
    const RawReply feed = get(m_server.port(), QStringLiteral("/api/exchange"), author.accessToken);
    QCOMPARE(feed.status, 200);
    // The raw reply is used because the limit is on the bytes of the body. The descriptions alone
    // come to 4,200,000 bytes against a limit of 4,194,304, so sending every row would break it.
    QVERIFY2(feed.body.size() <= 4 * 1024 * 1024, qPrintable(QString::number(feed.body.size())));
    const QJsonArray posts = QJsonDocument::fromJson(feed.body).array();
    // The upper bound shows that the feed was really cut, the lower one that it was not cut far
    // more than needed: 1500 cards would fill 4 MiB only at about 2,800 bytes each.
    QVERIFY2(posts.size() > 1500 && posts.size() < 2000, qPrintable(QString::number(posts.size())));
    QCOMPARE(posts.first().toObject().value(QStringLiteral("id")).toString(),
        QStringLiteral("bulk-2099"));
    // The server is shared, and these rows would otherwise fill the feed and push out the card
    // that the next test looks up.
    insertRows(QStringLiteral("DELETE FROM exchange_posts WHERE id = ?"), ids);
}

// Without a token, and with the token of a session that was ended, every
// exchange route answers 401.
void ExchangeTest::everyRouteNeedsALiveSession()
{
    const TestAccount owner = newAccount(m_server);
    // The session is ended on an account of its own, so the owner's token still works for reading
    // the feed at the end.
    const TestAccount leaver = newAccount(m_server);
    const QString postId = publishedCard(owner, QStringLiteral("Guarded"));
    QCOMPARE(
        m_api.post(QStringLiteral("/auth/logout"), QJsonObject(), leaver.accessToken).status, 200);
    const QByteArray uploadBody = multipart({}, QStringLiteral("x.txt"), "x");
    // One request per route, built without a token. The card id is real, so a 401 cannot be
    // mistaken for a missing card, while the publish body names an asset that need not exist
    // because the session has to be checked first.
    const QList<QByteArray> requests {
        requestHead("GET", "/api/exchange", "Connection: close\r\n"),
        uploadRequest(QString(), uploadBody),
        jsonPost("/api/exchange/publish", QJsonDocument(publishBody(QStringLiteral("a"))).toJson()),
        jsonPost("/api/exchange/" + postId.toUtf8() + "/react", R"({"reaction":"like"})"),
        jsonPost("/api/exchange/" + postId.toUtf8() + "/save-to-cloud", "{}"),
        requestHead(
            "GET", "/api/exchange/" + postId.toUtf8() + "/download", "Connection: close\r\n"),
    };
    for (const QByteArray &request : requests) {
        // The request line, used as the failure message to tell which route let the ended session
        // in.
        const QByteArray line = request.left(request.indexOf('\r'));
        QCOMPARE(rawRequest(m_server.port(), request).status, 401);
        QByteArray withEnded = request;
        // Goes in right after the first line break, which makes it the first header; the + 2 steps
        // over the \r\n itself.
        withEnded.insert(withEnded.indexOf("\r\n") + 2,
            "Authorization: Bearer " + leaver.accessToken.toLatin1() + "\r\n");
        QVERIFY2(rawRequest(m_server.port(), withEnded).status == 401, line.constData());
    }
    // The refused likes must not have been recorded on the card either.
    QCOMPARE(
        countsOf(postWithId(m_api.get(QStringLiteral("/exchange"), owner.accessToken), postId)),
        QStringLiteral("0/0"));
}

// Runs the tests with an event loop but no GUI, so no display is needed. The .moc include below it
// is required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(ExchangeTest)
#include "tst_exchange.moc"
