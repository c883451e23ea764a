// The exchange operations against canned answers: the two requests of a
// publication with their exact fields and body, the progress stages, and what
// each operation shows when the service refuses or answers oddly.
#include "app/velunt_state.h"
#include "support/canned_server.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Wraps a body as a JSON answer with the given status. Tests that need a slow answer set delayMs
// afterwards on the stored copy.
CannedAnswer json(int status, const QByteArray &body)
{
    return { status, body, { { "content-type", "application/json" } }, 0 };
}

// The text fields of a multipart body, in order, as name=value.
QStringList multipartFields(const RecordedRequest &request)
{
    // Everything after "boundary=" (9 characters) is taken as the boundary, so it has to be the
    // last parameter of the header and unquoted. Each part in the body starts with that boundary
    // behind two dashes.
    const QByteArray type = request.headers.value("content-type");
    const QByteArray delimiter = "--" + type.mid(type.indexOf("boundary=") + 9);
    QStringList fields;
    qsizetype at = request.body.indexOf(delimiter);
    // Each pass cuts one part, from its delimiter up to the next one. The closing delimiter
    // matches too, but what follows it has no name, so it adds no field.
    while (at >= 0) {
        const qsizetype next = request.body.indexOf(delimiter, at + delimiter.size());
        const QByteArray part = request.body.mid(at, next < 0 ? -1 : next - at);
        const qsizetype nameAt = part.indexOf("name=\"");
        // The file part is skipped here, because its content is no text field; tests check its
        // filename in the raw body instead.
        if (nameAt >= 0 && !part.contains("filename=")) {
            // The 6 is the length of name=" including the quote, so the slice runs from there to
            // the closing quote.
            const QByteArray name
                = part.mid(nameAt + 6, part.indexOf('"', nameAt + 6) - nameAt - 6);
            // A blank line ends the part's headers, and its four bytes are stepped over to reach
            // the value. The 2 taken off the length below is the line break before the next
            // delimiter, which is not part of the value.
            const qsizetype valueAt = part.indexOf("\r\n\r\n") + 4;
            fields.append(
                QString::fromUtf8(name + '=' + part.mid(valueAt, part.size() - valueAt - 2)));
        }
        // After the last delimiter this is -1, which ends the loop.
        at = next;
    }
    return fields;
}

// Every progress figure and notice the store showed, in order.
struct Watch
{
    // The lambda keeps a pointer to this Watch, so a Watch must not be copied or moved once built.
    // It records nothing until the store next emits changed, so build it before starting the
    // operation.
    explicit Watch(ExchangeStore &store)
    {
        QObject::connect(&store, &VeluntStore::changed, &store, [this, &store] {
            // Only a repeat of the last entry is dropped. A signal that changes just the notice
            // adds no progress figure, while a value that comes back later is listed again. The
            // first signal fills both lists, whichever of the two changed.
            if (progress.isEmpty() || progress.last() != store.exchangeProgress())
                progress.append(store.exchangeProgress());
            if (notices.isEmpty() || notices.last() != store.exchangeNotice())
                notices.append(store.exchangeNotice());
        });
    }
    QList<double> progress;
    QStringList notices;
};

// Goes through fromApi, so the item is built by the same conversion as a post from the service and
// can be compared whole with one held by the store.
ExchangeItem card(const QString &id, qint64 likes, qint64 dislikes)
{
    VeluntExchangePost post;
    post.id = id;
    post.title = QStringLiteral("Card ") + id;
    post.likes = likes;
    post.dislikes = dislikes;
    return ExchangeItem::fromApi(post);
}

// A running state wired to a local canned server, with a file ready to publish. The server's
// handler points back at this object, so a Fixture has to stay where it was built.
struct Fixture
{
    CannedServer server;
    QMap<QString, CannedAnswer> answers;
    TestPlatform platform;
    // Declared after the server, the answers and the platform, so it is destroyed before them.
    std::unique_ptr<VeluntState> state;
    QTemporaryDir folder;
    QString file;

    explicit Fixture(bool signedIn = true)
    {
        // Answers are looked up by method and path, such as "POST /api/exchange/publish", at the
        // moment a request arrives, so a test can replace one between two calls. A request without
        // an entry gets 200 and an empty list.
        server.handler = [this](const RecordedRequest &request) {
            return answers.value(
                QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path,
                json(200, "[]"));
        };
        state = testState(platform.make(server.baseUrl()));
        // The state restores its session at startup; that has to be over before the tokens are set
        // below.
        waitUntil([this] { return !state->restoringSession(); });
        if (signedIn) {
            runTask(
                state->session()->api().setTokenPair({ QStringLiteral("a"), QStringLiteral("r") }));
            signInLocally(*state);
        }
        // 307,200 bytes of filler. The name matters: without a usable title the card is called
        // "Report 2026", the name less its extension.
        file = writeFile(
            QDir(folder.path()), QStringLiteral("Report 2026.pdf"), QByteArray(300 * 1024, 'p'));
        // By default both steps succeed, and the id as1 given here is the one the publish request
        // must carry.
        answers.insert(QStringLiteral("POST /api/exchange/upload"),
            json(201, R"({"asset_id":"as1","file_type":"book"})"));
        answers.insert(QStringLiteral("POST /api/exchange/publish"), json(201, R"({"id":"p9"})"));
        // Requests made during startup and sign-in are forgotten, so each test counts from zero.
        server.requests.clear();
    }

    ExchangeStore &exchange() { return *state->exchange(); }
    // Matches on the path alone, whatever the method, and keeps the order of arrival.
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : server.requests) {
            if (request.path == path)
                found.append(request);
        }
        return found;
    }
};

} // namespace

// Tests that need a store build their own Fixture, so no answers or requests carry over between
// them. A slot ending in _data supplies the rows for the test of the same name, which runs once
// per row.
class ExchangeOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aPublicationIsAnUploadThenACard_data();
    void aPublicationIsAnUploadThenACard();
    void publishingShowsItsStages();
    void anUploadWithoutAnAssetIdPublishesNothing();
    void aCardRefusedAfterTheUploadSaysSo();
    void signedOutOrBusyPublishingDoesNothingElse();
    void aReactionShowsTheAnsweredCounts();
    void reactionCountsThatAreNotNumbersFailTheReaction();
    void savingPutsTheFileAtTheTopOfTheCloud();
    void theChosenFileOpensTheSheetWithItsName();
    void pathTitles_data();
    void pathTitles();
    void tagsKeepTheFirstEight();
};

void ExchangeOperationsTest::aPublicationIsAnUploadThenACard_data()
{
    // Title, description and tags are the input; the other columns are what must come out.
    // "fields" lists the text fields of the upload in order, and the two card columns belong to
    // the publish request. The names must match the QFETCH calls in the test.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("cardTitle");
    QTest::addColumn<QString>("cardDescription");
    // The two requests treat blanks differently. The upload carries the title exactly as typed, "
    // Field notes ", but the description trimmed; the card gets both trimmed.
    QTest::newRow("typed") << QStringLiteral("  Field notes ")
                           << QStringLiteral("  Notes from the field \n")
                           << QStringList { QStringLiteral("ru"), QStringLiteral("notes") }
                           << QStringList { QStringLiteral("content_language=en"),
                                  QStringLiteral(R"(localized_names={"en":"  Field notes "})"),
                                  QStringLiteral(
                                      R"(localized_descriptions={"en":"Notes from the field"})") }
                           << QStringLiteral("Field notes")
                           << QStringLiteral("Notes from the field");
    // A cleared title names the card after the file; the names still carry it.
    QTest::newRow("cleared title, blank description")
        << QString() << QStringLiteral("   ") << QStringList()
        << QStringList { QStringLiteral("content_language=en"),
               QStringLiteral(R"(localized_names={"en":""})") }
        << QStringLiteral("Report 2026") << QString();
    // Three blanks reach the upload unchanged, yet count as no title for the card, which falls
    // back to the file name. With no description, the localized_descriptions field is left out
    // altogether.
    QTest::newRow("blank title") << QStringLiteral("   ") << QString() << QStringList()
                                 << QStringList { QStringLiteral("content_language=en"),
                                        QStringLiteral(R"(localized_names={"en":"   "})") }
                                 << QStringLiteral("Report 2026") << QString();
}

void ExchangeOperationsTest::aPublicationIsAnUploadThenACard()
{
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, fields);
    QFETCH(QString, cardTitle);
    QFETCH(QString, cardDescription);
    Fixture fixture;
    // The language is pinned because it shows up in both requests: as content_language and the key
    // of the localized names, and as the card's language.
    fixture.state->session()->adoptLanguage(QStringLiteral("en"));
    runTask(fixture.exchange().publishExchangeFile(description, fixture.file, tags, title));
    QCOMPARE(fixture.exchange().exchangeNotice(), QStringLiteral("Published to Exchange"));

    const QList<RecordedRequest> uploads
        = fixture.requestsTo(QStringLiteral("/api/exchange/upload"));
    QCOMPARE(uploads.size(), 1);
    // Compares lists, so an extra, missing or reordered text field fails as well as a wrong value.
    QCOMPARE(multipartFields(uploads.first()), fields);
    QVERIFY(uploads.first().body.contains("filename=\"Report 2026.pdf\""));
    const QList<RecordedRequest> publishes
        = fixture.requestsTo(QStringLiteral("/api/exchange/publish"));
    QCOMPARE(publishes.size(), 1);
    // The whole object is compared, so an added key fails too. The localized maps stay empty here
    // even when the upload carried localized names, and no tags means an empty array rather than a
    // missing key.
    const QJsonObject expected { { QStringLiteral("asset_id"), QStringLiteral("as1") },
        { QStringLiteral("title"), cardTitle }, { QStringLiteral("description"), cardDescription },
        { QStringLiteral("language"), QStringLiteral("en") },
        { QStringLiteral("localized_titles"), QJsonObject() },
        { QStringLiteral("localized_descriptions"), QJsonObject() },
        { QStringLiteral("tags"), QJsonArray::fromStringList(tags) } };
    QCOMPARE(QJsonDocument::fromJson(publishes.first().body).object(), expected);
    // The feed is asked again once the card is there.
    const auto isPublish = [](const RecordedRequest &request) {
        return request.path.endsWith(QLatin1String("/publish"));
    };
    // The search for the feed request starts at the publish request, so a feed loaded earlier does
    // not count.
    const auto publish
        = std::find_if(fixture.server.requests.cbegin(), fixture.server.requests.cend(), isPublish);
    QVERIFY(
        std::any_of(publish, fixture.server.requests.cend(), [](const RecordedRequest &request) {
            return request.method == "GET" && request.path == QLatin1String("/api/exchange");
        }));
}

void ExchangeOperationsTest::publishingShowsItsStages()
{
    Fixture fixture;
    // Connected before the publication starts, so the opening figure of 0.0 is caught.
    Watch watch(fixture.exchange());
    runTask(fixture.exchange().publishExchangeFile(
        QString(), fixture.file, {}, QStringLiteral("Staged")));
    QCOMPARE(watch.notices,
        (QStringList { QStringLiteral("Uploading public file"), QStringLiteral("Publishing card"),
            QStringLiteral("Published to Exchange") }));
    QCOMPARE(watch.progress.first(), 0.0);
    // The figure 0.82 marks the step from upload to card. If it never showed, indexOf gives -1 and
    // the next check fails; that check also asks for at least two figures before it.
    const qsizetype card = watch.progress.indexOf(0.82);
    QVERIFY(card > 1);
    // The upload may fill the bar only up to 0.72.
    for (qsizetype index = 0; index < card; ++index)
        QVERIFY(watch.progress.at(index) <= 0.72);
    // Equal neighbours are allowed, but the bar must never run backwards.
    QVERIFY(std::is_sorted(watch.progress.begin(), watch.progress.end()));
    // The upload has to reach the end of its share before the card stage begins.
    QCOMPARE(watch.progress.at(card - 1), 0.72);
    QCOMPARE(watch.progress.last(), 1.0);
    QVERIFY(!fixture.exchange().exchangeBusy());
}

void ExchangeOperationsTest::anUploadWithoutAnAssetIdPublishesNothing()
{
    Fixture fixture;
    // A missing id and a null id must fail alike, even though the status is 201.
    for (const QByteArray &answer :
        { QByteArray(R"({"id":"x"})"), QByteArray(R"({"asset_id":null})") }) {
        fixture.answers.insert(QStringLiteral("POST /api/exchange/upload"), json(201, answer));
        runTask(fixture.exchange().publishExchangeFile(
            QString(), fixture.file, {}, QStringLiteral("No id")));
        QCOMPARE(fixture.exchange().exchangeNotice(),
            QStringLiteral("Publish failed: Bad state: Exchange upload did not return asset id"));
    }
    // A number is an id in its text form.
    fixture.answers.insert(
        QStringLiteral("POST /api/exchange/upload"), json(201, R"({"asset_id":42})"));
    runTask(
        fixture.exchange().publishExchangeFile(QString(), fixture.file, {}, QStringLiteral("N")));
    const QList<RecordedRequest> publishes
        = fixture.requestsTo(QStringLiteral("/api/exchange/publish"));
    // Three uploads were answered but only one card was sent, which shows that the two without an
    // id stopped before publishing.
    QCOMPARE(publishes.size(), 1);
    // toString gives an empty string for a JSON number, so this passes only if the id was sent as
    // the text "42".
    QCOMPARE(QJsonDocument::fromJson(publishes.first().body)
                 .object()
                 .value(QStringLiteral("asset_id"))
                 .toString(),
        QStringLiteral("42"));
    QVERIFY(!fixture.exchange().exchangeBusy());
}

// The upload stays on the service: nothing takes it back, and the notice
// says the file went up before the card failed.
void ExchangeOperationsTest::aCardRefusedAfterTheUploadSaysSo()
{
    Fixture fixture;
    fixture.answers.insert(
        QStringLiteral("POST /api/exchange/publish"), json(422, R"({"detail":"invalid_title"})"));
    runTask(
        fixture.exchange().publishExchangeFile(QString(), fixture.file, {}, QStringLiteral("T")));
    // The service's own detail follows a prefix that tells the user the file is already uploaded.
    QCOMPARE(fixture.exchange().exchangeNotice(),
        QStringLiteral("Uploaded, but the card was not published: invalid_title"));
    QVERIFY(!fixture.exchange().exchangeBusy());
    // One upload only: the refused card does not cause the file to be sent again.
    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/exchange/upload")).size(), 1);
    // An upload refused itself is told as it is.
    fixture.answers.insert(QStringLiteral("POST /api/exchange/upload"),
        json(413, R"({"detail":"storage_quota_exceeded"})"));
    runTask(
        fixture.exchange().publishExchangeFile(QString(), fixture.file, {}, QStringLiteral("T")));
    // No prefix this time, because nothing was uploaded.
    QCOMPARE(fixture.exchange().exchangeNotice(), QStringLiteral("storage_quota_exceeded"));
}

void ExchangeOperationsTest::signedOutOrBusyPublishingDoesNothingElse()
{
    // Built without tokens or a local sign-in, so each operation has to stop at its own sign-in
    // notice.
    Fixture signedOut(false);
    runTask(signedOut.exchange().publishExchangeFile(QString(), signedOut.file, {}, QString()));
    QCOMPARE(signedOut.exchange().exchangeNotice(), QStringLiteral("Sign in to publish files"));
    runTask(signedOut.exchange().saveExchangeItemToCloud(card(QStringLiteral("p1"), 0, 0)));
    QCOMPARE(signedOut.exchange().exchangeNotice(), QStringLiteral("Sign in to save files"));
    runTask(signedOut.exchange().reactExchangeItem(
        card(QStringLiteral("p1"), 0, 0), QStringLiteral("like")));
    QCOMPARE(signedOut.exchange().exchangeNotice(), QStringLiteral("Sign in to react"));
    // The refusals are decided locally. The count can be zero because the Fixture cleared its
    // startup requests.
    QCOMPARE(signedOut.server.requests.size(), 0);

    Fixture busy;
    // Changes the answer the Fixture already stored. The delay holds the first publication at its
    // card step while the other calls are made.
    busy.answers[QStringLiteral("POST /api/exchange/publish")].delayMs = 400;
    // Started without runTask, so the test goes on while it is under way. The check below needs
    // the busy flag to be set before this call returns.
    busy.exchange().publishExchangeFile(QString(), busy.file, {}, QStringLiteral("First"));
    QVERIFY(busy.exchange().exchangeBusy());
    // Both this call and the reaction after it must finish without sending anything while the
    // first publication is busy.
    runTask(
        busy.exchange().publishExchangeFile(QString(), busy.file, {}, QStringLiteral("Second")));
    runTask(busy.exchange().reactExchangeItem(
        card(QStringLiteral("p1"), 0, 0), QStringLiteral("like")));
    QVERIFY(waitUntil([&] { return !busy.exchange().exchangeBusy(); }));
    // The notice is that of the first publication; the refused calls left no message in its place.
    QCOMPARE(busy.exchange().exchangeNotice(), QStringLiteral("Published to Exchange"));
    QCOMPARE(busy.requestsTo(QStringLiteral("/api/exchange/upload")).size(), 1);
    QCOMPARE(busy.requestsTo(QStringLiteral("/api/exchange/p1/react")).size(), 0);
}

void ExchangeOperationsTest::aReactionShowsTheAnsweredCounts()
{
    Fixture fixture;
    ExchangeStore &exchange = fixture.exchange();
    exchange.showFeed({ card(QStringLiteral("p1"), 3, 0), card(QStringLiteral("p2"), 5, 1) });
    // Cleared before the Watch is built, so only the reaction's own notices are recorded.
    exchange.setExchangeNotice(QString());
    fixture.answers.insert(QStringLiteral("POST /api/exchange/p2/react"),
        json(200, R"({"likes":4.9,"dislikes":2,"reaction":"dislike"})"));
    // Watches the item model behind the exchangeItems property, to see which rows a reaction
    // touches.
    QSignalSpy changedRows(exchange.property("exchangeItems").value<QAbstractItemModel *>(),
        &QAbstractItemModel::dataChanged);
    Watch watch(exchange);
    // A reaction must leave the progress figure alone, so it is kept for comparison.
    const double progressBefore = exchange.exchangeProgress();
    runTask(exchange.reactExchangeItem(exchange.exchangeItems().at(1), QStringLiteral("dislike")));
    QCOMPARE(watch.notices,
        (QStringList { QStringLiteral("Sending dislike"), QStringLiteral("Dislike saved") }));
    // The counts come from the answer, not from adding one locally: 4.9 is cut down to 4, and
    // dislikes go from 1 to the answered 2.
    QCOMPARE(exchange.exchangeItems().at(1).likes, 4);
    QCOMPARE(exchange.exchangeItems().at(1).dislikes, 2);
    // Compares the whole item, so any change to the neighbouring card would show.
    QCOMPARE(exchange.exchangeItems().at(0), card(QStringLiteral("p1"), 3, 0));
    QCOMPARE(changedRows.size(), 1); // one card, not the grid
    // The first argument of dataChanged is the top left index, here the row of p2.
    QCOMPARE(changedRows.first().at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(exchange.exchangeProgress(), progressBefore);
    QCOMPARE(QJsonDocument::fromJson(
                 fixture.requestsTo(QStringLiteral("/api/exchange/p2/react")).first().body)
                 .object(),
        (QJsonObject { { QStringLiteral("reaction"), QStringLiteral("dislike") } }));

    // A sample card has no id: nothing is sent and nothing shows.
    const qsizetype sent = fixture.server.requests.size();
    runTask(exchange.reactExchangeItem(ExchangeItem::samples().first(), QStringLiteral("like")));
    QCOMPARE(fixture.server.requests.size(), sent);
    // Still the notice of the earlier reaction, so the sample card did not even show "Sending
    // like".
    QCOMPARE(exchange.exchangeNotice(), QStringLiteral("Dislike saved"));
}

void ExchangeOperationsTest::reactionCountsThatAreNotNumbersFailTheReaction()
{
    Fixture fixture;
    ExchangeStore &exchange = fixture.exchange();
    exchange.showFeed({ card(QStringLiteral("p1"), 3, 0) });
    // The likes are a string here. "4" must not be read as the number 4, although the status is
    // 200.
    fixture.answers.insert(
        QStringLiteral("POST /api/exchange/p1/react"), json(200, R"({"likes":"4","dislikes":0})"));
    runTask(exchange.reactExchangeItem(exchange.exchangeItems().at(0), QStringLiteral("like")));
    // Only the prefix is fixed; the rest of the message is free to change.
    QVERIFY2(exchange.exchangeNotice().startsWith(QLatin1String("Reaction failed: ")),
        qPrintable(exchange.exchangeNotice()));
    // The failed answer is not applied in part: the card keeps its 3 likes.
    QCOMPARE(exchange.exchangeItems().at(0).likes, 3);
    fixture.answers.insert(
        QStringLiteral("POST /api/exchange/p1/react"), json(404, R"({"detail":"post_not_found"})"));
    runTask(exchange.reactExchangeItem(exchange.exchangeItems().at(0), QStringLiteral("like")));
    // A refusal by the service shows its detail alone, without the prefix used for an unreadable
    // answer.
    QCOMPARE(exchange.exchangeNotice(), QStringLiteral("post_not_found"));
}

void ExchangeOperationsTest::savingPutsTheFileAtTheTopOfTheCloud()
{
    Fixture fixture;
    // Starts from an empty list, so the rows counted below come from the save and the refresh
    // after it.
    fixture.state->files()->showFiles({});
    fixture.answers.insert(QStringLiteral("POST /api/exchange/p1/save-to-cloud"),
        json(201,
            R"({"id":"f7","original_name":"Fables.pdf","file_type":"book","size_bytes":2048})"));
    // The refresh after the save finds the copy where the service lists it.
    fixture.answers.insert(QStringLiteral("GET /api/cloud/files"),
        json(200, R"([{"id":"f7","original_name":"Fables.pdf","file_type":"book","size_bytes":2048},
                      {"id":"f1","original_name":"old.txt"}])"));
    Watch watch(fixture.exchange());
    runTask(fixture.exchange().saveExchangeItemToCloud(card(QStringLiteral("p1"), 0, 0)));
    QCOMPARE(watch.notices,
        (QStringList { QStringLiteral("Saving to your cloud"), QStringLiteral("Saved to Files") }));
    QCOMPARE(watch.progress.first(), 0.0);
    QCOMPARE(watch.progress.last(), 1.0);
    // A reference to the live model, used again at the end to see whether the failed saves changed
    // it.
    const FileListModel &files = fixture.state->files()->files();
    // The file f7 is both in the save answer and in the refreshed list, yet it must appear once:
    // two rows, f7 and f1.
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0).name, QStringLiteral("Fables.pdf"));
    // 2048 bytes over 1024 is 2, shown with one decimal.
    QCOMPARE(files.at(0).sizeLabel, QStringLiteral("2.0 KB"));
    // The request has no parameters but still sends an empty JSON object, not an empty body.
    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/exchange/p1/save-to-cloud")).first().body,
        QByteArray("{}"));

    fixture.answers.insert(QStringLiteral("POST /api/exchange/p1/save-to-cloud"),
        json(413, R"({"detail":"storage_quota_exceeded"})"));
    runTask(fixture.exchange().saveExchangeItemToCloud(card(QStringLiteral("p1"), 0, 0)));
    QCOMPARE(fixture.exchange().exchangeNotice(), QStringLiteral("storage_quota_exceeded"));
    // A success without an id cannot become a file, so it has to end as a failed save.
    fixture.answers.insert(QStringLiteral("POST /api/exchange/p1/save-to-cloud"),
        json(201, R"({"original_name":"no id"})"));
    runTask(fixture.exchange().saveExchangeItemToCloud(card(QStringLiteral("p1"), 0, 0)));
    QVERIFY2(fixture.exchange().exchangeNotice().startsWith(QLatin1String("Save failed: ")),
        qPrintable(fixture.exchange().exchangeNotice()));
    // Neither failed save added or removed a row.
    QCOMPARE(files.size(), 2);
}

void ExchangeOperationsTest::theChosenFileOpensTheSheetWithItsName()
{
    Fixture fixture;
    QSignalSpy chosen(&fixture.exchange(), &ExchangeStore::publishFileChosen);
    // A dialog closed without a path and a path of blanks only count as no choice.
    for (const std::optional<QString> &cancelled :
        { std::optional<QString>(), std::optional(QStringLiteral("  ")) }) {
        // Cleared on each round, so the second check cannot pass on the notice left by the first.
        fixture.exchange().setExchangeNotice(QString());
        fixture.platform.dialogs->nextPath = cancelled;
        runTask(fixture.exchange().chooseFileToPublish());
        QCOMPARE(fixture.exchange().exchangeNotice(), QStringLiteral("No file selected"));
    }
    // The inner dot and the leading blank are both tested: only the last extension goes, and the
    // blank stays in the title handed to the sheet. _pathTitle, by contrast, trims its result.
    fixture.platform.dialogs->nextPath = QStringLiteral("/home/ann/ My Book .v2.pdf");
    runTask(fixture.exchange().chooseFileToPublish());
    // One signal over three calls, so the two cancelled choices opened nothing.
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first(),
        (QVariantList {
            QStringLiteral("/home/ann/ My Book .v2.pdf"), QStringLiteral(" My Book .v2") }));
    // Choosing a file is local; nothing is uploaded until the user publishes.
    QCOMPARE(fixture.server.requests.size(), 0);
}

void ExchangeOperationsTest::pathTitles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("pathTitle");
    // A backslash separates folders on every platform, so a Windows path gives the same title
    // wherever the test runs.
    QTest::newRow("windows path") << QStringLiteral("C:\\Books\\My Book.pdf")
                                  << QStringLiteral("My Book");
    // The blank before the extension is at the end only once ".txt" is gone, so trimming has to
    // come after that cut.
    QTest::newRow("blanks around")
        << QStringLiteral("/tmp/  spaced .txt") << QStringLiteral("spaced");
    // A dot in first place starts the name and not an extension; cutting there would leave an
    // empty title.
    QTest::newRow("dot first") << QStringLiteral("/home/a/.env") << QStringLiteral(".env");
    // Only the part after the last dot is dropped.
    QTest::newRow("two dots") << QStringLiteral("a/b/archive.tar.gz")
                              << QStringLiteral("archive.tar");
    QTest::newRow("no extension") << QStringLiteral("Makefile") << QStringLiteral("Makefile");
    // The name starts after the last separator of either kind.
    QTest::newRow("mixed slashes") << QStringLiteral("x/y\\z.mp3") << QStringLiteral("z");
}

void ExchangeOperationsTest::pathTitles()
{
    QFETCH(QString, path);
    QFETCH(QString, pathTitle);
    // Called on the class itself, so no Fixture or server is needed.
    QCOMPARE(ExchangeStore::_pathTitle(path), pathTitle);
}

// Entries are trimmed, so "c " gives "c", and blank ones are dropped before the limit applies. The
// blank after a therefore takes none of the eight places: h is the eighth tag, and i and j fall
// away.
void ExchangeOperationsTest::tagsKeepTheFirstEight()
{
    // The letters a to j with a blank entry after a: the first eight.
    QCOMPARE(ExchangeStore::parseTags(QStringLiteral("a, ,b,c , d,e,f,g,h,i,j")),
        (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
            QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"),
            QStringLiteral("h") }));
    // Nothing but blanks gives an empty list, not a list of empty tags.
    QCOMPARE(ExchangeStore::parseTags(QStringLiteral(" , ,")), QStringList());
}

// Runs the tests with an event loop but no GUI, so no display is needed. The .moc include after it
// is required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(ExchangeOperationsTest)
#include "tst_exchange_operations.moc"
