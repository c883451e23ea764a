// The exchange of signed-in users against a real velunt-devserver: a file
// published in two steps shows in another user's feed, a like then a dislike
// switch the card's counts, and a card saved to the cloud is at the top of the
// saver's files.
#include "app/velunt_state.h"
#include "support/devserver_process.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

std::optional<ExchangeItem> cardTitled(const ExchangeStore &store, const QString &title)
{
    for (const ExchangeItem &item : store.exchangeItems().items()) {
        if (item.title == title)
            return item;
    }
    return std::nullopt;
}

QString countsOf(const ExchangeStore &store, const QString &title)
{
    const std::optional<ExchangeItem> item = cardTitled(store, title);
    return item ? QStringLiteral("%1/%2").arg(item->likes).arg(item->dislikes)
                : QStringLiteral("-");
}

} // namespace

class ExchangeFlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void publishReactAndSave();

private:
    std::unique_ptr<VeluntState> signedInState(const QString &name);

    DevServerProcess m_server;
    TestPlatform m_platform;
    QTemporaryDir m_folder;
};

void ExchangeFlowTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
}

std::unique_ptr<VeluntState> ExchangeFlowTest::signedInState(const QString &name)
{
    m_platform.store = std::make_shared<MemorySecureStore>();
    auto state = testState(m_platform.make(m_server.baseUrl()));
    waitUntil([&] { return !state->restoringSession(); });
    if (!registerThroughClient(*state, name + QStringLiteral("@exchange.test"), name))
        qWarning("could not register %s", qPrintable(name));
    return state;
}

void ExchangeFlowTest::publishReactAndSave()
{
    auto author = signedInState(QStringLiteral("author"));
    auto reader = signedInState(QStringLiteral("reader"));
    ExchangeStore &published = *author->exchange();
    QCOMPARE(published.exchangeItems().size(), 0); // the service's feed, empty so far
    // A PDF under a name that says nothing: the card is a book all the same.
    const QString path = writeFile(QDir(m_folder.path()), QStringLiteral("Field notes.bin"),
        "%PDF-1.4\n" + QByteArray(2 * 1024 * 1024, 'n'));

    QList<double> progress;
    QObject::connect(&published, &VeluntStore::changed, &published,
        [&] { progress.append(published.exchangeProgress()); });
    runTask(published.publishExchangeFile(QStringLiteral(" Notes from a walk "), path,
                ExchangeStore::parseTags(QStringLiteral("walk, notes")), QString()),
        std::chrono::seconds(30));
    QCOMPARE(published.exchangeNotice(), QStringLiteral("Published to Exchange"));
    // The upload fills the bar to 0.72, the card takes it to 0.82, the end to 1.
    QVERIFY(progress.indexOf(0.72) >= 0 && progress.indexOf(0.72) < progress.indexOf(0.82));
    QCOMPARE(progress.last(), 1.0);
    const std::optional<ExchangeItem> mine = cardTitled(published, QStringLiteral("Field notes"));
    QVERIFY(mine);
    QCOMPARE(published.exchangeItems().at(0).id, mine->id);
    QCOMPARE(mine->fileType, QStringLiteral("book"));
    QCOMPARE(mine->description, QStringLiteral("Notes from a walk"));
    QCOMPARE(mine->tags, (QStringList { QStringLiteral("walk"), QStringLiteral("notes") }));

    // The reader's feed has it once it is refreshed; their like, then dislike.
    ExchangeStore &feed = *reader->exchange();
    runTask(reader->refreshPrimaryData(true));
    QVERIFY(cardTitled(feed, QStringLiteral("Field notes")));
    runTask(feed.reactExchangeItem(
        *cardTitled(feed, QStringLiteral("Field notes")), QStringLiteral("like")));
    QCOMPARE(feed.exchangeNotice(), QStringLiteral("Like saved"));
    QCOMPARE(countsOf(feed, QStringLiteral("Field notes")), QStringLiteral("1/0"));
    runTask(feed.reactExchangeItem(
        *cardTitled(feed, QStringLiteral("Field notes")), QStringLiteral("dislike")));
    QCOMPARE(feed.exchangeNotice(), QStringLiteral("Dislike saved"));
    QCOMPARE(countsOf(feed, QStringLiteral("Field notes")), QStringLiteral("0/1"));
    runTask(author->refreshPrimaryData(true));
    QCOMPARE(countsOf(published, QStringLiteral("Field notes")), QStringLiteral("0/1"));

    // Saved by the reader: a copy in their cloud, at the top, counted as a view.
    const QList<DemoFile> before = reader->files()->files().items();
    runTask(feed.saveExchangeItemToCloud(*cardTitled(feed, QStringLiteral("Field notes"))),
        std::chrono::seconds(30));
    QCOMPARE(feed.exchangeNotice(), QStringLiteral("Saved to Files"));
    const FileListModel &files = reader->files()->files();
    QCOMPARE(files.size(), before.size() + 1);
    QCOMPARE(files.at(0).name, QStringLiteral("Field notes.bin"));
    QCOMPARE(files.at(0).type, QStringLiteral("book"));
    QCOMPARE(files.at(0).sizeBytes, 9 + 2 * 1024 * 1024);
    QCOMPARE(cardTitled(feed, QStringLiteral("Field notes"))->views, 1);
    QCOMPARE(author->files()->files().size(), 0);
}

QTEST_MAIN(ExchangeFlowTest)
#include "tst_exchange.moc"
