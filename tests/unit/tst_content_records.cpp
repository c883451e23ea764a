/*
 * Checks how JSON objects decode into service records, how those turn into the items the views
 * show, and how the items copy, label and format themselves. Most tests are tables whose rows name
 * a record kind, a JSON text and a property; decodeAndRead picks the record type by that name and
 * reads the property through the meta-object, so one test body serves six types. Rows that must
 * decode go through decodedValue, which turns an error into a value that fails the comparison.
 * Rows that must be rejected call decodeAndRead directly, so that the exception reaches the check.
 * The remaining tests build records from fixtures and compare them with their view items.
 */
#include "features/books/book_records.h"
#include "features/exchange/exchange_records.h"
#include "features/files/file_records.h"
#include "features/forum/forum_records.h"
#include "services/errors.h"

#include <QHash>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QtTest>

#include <limits>

namespace {

// A fixture that is no JSON object ends the whole run. Going on with an empty object could let the
// tests for default values pass for the wrong reason.
QJsonObject parse(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (!document.isObject())
        qFatal("fixture is not a JSON object: %s", text.constData());
    return document.object();
}

// Reads a field the way QML does: by property name through the meta-object.
template <typename Record> QVariant readProperty(const Record &record, const char *name)
{
    const QMetaObject &meta = Record::staticMetaObject;
    const int index = meta.indexOfProperty(name);
    // A misspelt or removed property gives a text that names it. That text equals no expected
    // value in the tables, so the row fails and shows the cause.
    if (index < 0)
        return QStringLiteral("<no property %1>").arg(QLatin1String(name));
    // The records are gadgets and not QObjects, so the value is read with readOnGadget from a
    // plain pointer. The pointer must be to the very type whose meta-object was used.
    return meta.property(index).readOnGadget(&record);
}

// Gives every record type a function of the same signature, so that the functions can share one
// table. An error thrown by fromJson passes through before any property is read.
template <typename Record> QVariant decodeAs(const QJsonObject &json, const char *property)
{
    return readProperty(Record::fromJson(json), property);
}

// Decodes json as the named service record and reads one of its properties.
QVariant decodeAndRead(const QString &kind, const QJsonObject &json, const char *property)
{
    using Reader = QVariant (*)(const QJsonObject &, const char *);
    // Built on the first call and kept for the later ones. A new record type needs an entry here
    // before a row can name it.
    static const QHash<QString, Reader> readers = {
        { QStringLiteral("file"), &decodeAs<VeluntFileAsset> },
        { QStringLiteral("exchange"), &decodeAs<VeluntExchangePost> },
        { QStringLiteral("book"), &decodeAs<VeluntBook> },
        { QStringLiteral("topic"), &decodeAs<VeluntForumTopic> },
        { QStringLiteral("category"), &decodeAs<VeluntForumCategory> },
        { QStringLiteral("post"), &decodeAs<VeluntForumPost> },
    };
    // value() returns a null pointer for a kind that is not in the table. Calling it would crash,
    // so a typing error in a row stops the run with a message instead.
    const Reader reader = readers.value(kind);
    if (!reader)
        qFatal("unknown record kind in a test row");
    return reader(json, property);
}

// The same for rows that must decode: an error becomes a value that names it, so
// the row fails with the reason instead of ending the run.
QVariant decodedValue(const QString &kind, const QJsonObject &json, const char *property)
{
    // Only VeluntError is turned into a value. Any other exception passes on to the caller.
    try {
        return decodeAndRead(kind, json, property);
    } catch (const VeluntError &error) {
        return QStringLiteral("<failed: %1>").arg(error.text());
    }
}

// Checks that item exposes every property of record with the same value, and that
// the fixture behind record set each of them away from its default (otherwise a
// forgotten copy would go unnoticed).
template <typename Record, typename Item>
void verifyCopiesEveryProperty(const Record &record, const Item &item)
{
    // Walks the properties the record declares itself; propertyOffset() skips inherited ones. The
    // item is asked for the same names and may have more, such as the likes of a topic item. A
    // failed QVERIFY2 marks the test as failed but returns from this helper alone, so the calling
    // test carries on.
    const QMetaObject &meta = Record::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const char *name = meta.property(i).name();
        const QVariant value = readProperty(record, name);
        // Compares with a default-built record first. If the fixture left a field at its default,
        // an item that never copied it would still look equal.
        QVERIFY2(value != readProperty(Record {}, name), name);
        QVERIFY2(readProperty(item, name) == value, name);
    }
}

// No field holds its default: the status is "closed" and not "open", the moderation status
// "review" and not "ready". The four counts from post_count to view_count are 4, 5, 6 and 7, so
// two swapped fields would show. The number among the tags decodes to the text "2".
const char *fullTopicJson = R"({"id": "t1", "author_id": "u7", "category": "help",
    "title": "How to sync", "body": "Body", "tags": ["sync", 2], "language": "en",
    "status": "closed", "moderation_status": "review",
    "reaction_counts": {"useful": 3, "funny": 2}, "post_count": 4,
    "subscription_count": 5, "report_count": 6, "view_count": 7, "pinned": true,
    "locked": true, "created_at": "2024-01-01T10:00:00Z",
    "last_post_at": "2024-01-02T10:00:00Z"})";

} // namespace

// Qt Test pairs slots by name: the one ending in _data fills the table, and the other then runs
// once for each row. Renaming one of a pair without the other breaks the link.
class TestContentRecords : public QObject
{
    Q_OBJECT

private slots:
    void requiredIdMustBeText_data();
    void requiredIdMustBeText();
    void defaultsForMissingOrNullKeys_data();
    void defaultsForMissingOrNullKeys();
    void decodesValues_data();
    void decodesValues();
    void wrongTypesFailTheRecord_data();
    void wrongTypesFailTheRecord();
    void optionalTextsTellNoneFromEmpty();
    void viewRecordsCopyEveryField();
    void demoFileFromApi();
    void copyWithReplacesOnlyGivenFields();
    void topicLikesSumEveryKind_data();
    void topicLikesSumEveryKind();
    void categoryLabelFallsBack_data();
    void categoryLabelFallsBack();
    void formatBytes_data();
    void formatBytes();
    void samplesHoldTheSeedContent();
};

void TestContentRecords::requiredIdMustBeText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");
    // One object without the id, one with null and three with a wrong type. A number is not turned
    // into text here, although tags do accept numbers.
    const QList<QByteArray> badIds = {
        R"({"title": "x"})",
        R"({"id": null})",
        R"({"id": 5})",
        R"({"id": true})",
        R"({"id": ["a"]})",
    };
    // Five kinds times five bad ids make 25 rows. The kind "category" is left out because a
    // category without an id gets the default "general".
    for (const char *kind : { "file", "exchange", "book", "topic", "post" }) {
        for (const QByteArray &json : badIds)
            QTest::addRow("%s %s", kind, json.constData()) << QString::fromLatin1(kind) << json;
    }
}

void TestContentRecords::requiredIdMustBeText()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    // The property asked for does not matter: the record throws while decoding, before anything is
    // read from it.
    QVERIFY_THROWS_EXCEPTION(VeluntFormatError, decodeAndRead(kind, parse(json), "id"));
}

void TestContentRecords::defaultsForMissingOrNullKeys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("property");
    // The column holds a QVariant so that one table can expect texts, numbers, flags, lists and
    // maps. The types given here must match those in QFETCH.
    QTest::addColumn<QVariant>("expected");

    // Names each row after kind and key, so a failure points at the JSON key and not at the C++
    // property.
    const auto row = [](const char *kind, const char *key, const char *property,
                         const QVariant &expected) {
        QTest::addRow("%s %s", kind, key) << QString::fromLatin1(kind) << QString::fromLatin1(key)
                                          << QString::fromLatin1(property) << expected;
    };
    // Also the expected value for optional texts such as created_at: read as a property, a missing
    // text looks empty. The difference is visible in the C++ member alone, which
    // optionalTextsTellNoneFromEmpty checks.
    const QVariant none = QString();
    const QVariant zero = qint64(0);
    const QVariant noTags = QStringList();
    const QVariant noMap = QVariantMap();

    // Texts do not share one default. A missing name becomes "file", a missing type "unknown" and
    // a missing language "und", so each key needs its own row.
    row("file", "original_name", "originalName", QStringLiteral("file"));
    row("file", "file_type", "fileType", QStringLiteral("unknown"));
    row("file", "size_bytes", "sizeBytes", zero);
    row("file", "content_language", "contentLanguage", QStringLiteral("und"));

    row("exchange", "asset_id", "assetId", none);
    row("exchange", "title", "title", QStringLiteral("Untitled"));
    row("exchange", "description", "description", none);
    row("exchange", "file_type", "fileType", QStringLiteral("unknown"));
    row("exchange", "views", "views", zero);
    row("exchange", "likes", "likes", zero);
    row("exchange", "dislikes", "dislikes", zero);
    row("exchange", "tags", "tags", noTags);
    row("exchange", "language", "language", QStringLiteral("und"));

    row("book", "asset_id", "assetId", none);
    row("book", "title", "title", QStringLiteral("Book"));
    row("book", "author", "author", none);
    row("book", "progress_percent", "progressPercent", zero);
    row("book", "language", "language", QStringLiteral("und"));
    row("book", "last_position", "lastPosition", none);
    row("book", "reader_settings", "readerSettings", noMap);
    row("book", "offline_available", "offlineAvailable", false);

    // For a topic some missing texts stay empty, while category, title, language and the two
    // states get a word of their own.
    row("topic", "author_id", "authorId", none);
    row("topic", "category", "category", QStringLiteral("general"));
    row("topic", "title", "title", QStringLiteral("Topic"));
    row("topic", "body", "body", none);
    row("topic", "tags", "tags", noTags);
    row("topic", "language", "language", QStringLiteral("und"));
    row("topic", "status", "status", QStringLiteral("open"));
    row("topic", "moderation_status", "moderationStatus", QStringLiteral("ready"));
    row("topic", "reaction_counts", "reactionCounts", noMap);
    row("topic", "post_count", "postCount", zero);
    row("topic", "subscription_count", "subscriptionCount", zero);
    row("topic", "report_count", "reportCount", zero);
    row("topic", "view_count", "viewCount", zero);
    row("topic", "pinned", "pinned", false);
    row("topic", "locked", "locked", false);
    row("topic", "created_at", "createdAt", none);
    row("topic", "last_post_at", "lastPostAt", none);

    // The key under test is the id itself. This works because a category, unlike the other kinds,
    // decodes from an empty object.
    row("category", "id", "id", QStringLiteral("general"));
    row("category", "title", "title", noMap);
    row("category", "topic_count", "topicCount", zero);

    row("post", "topic_id", "topicId", none);
    row("post", "reply_to_post_id", "replyToPostId", none);
    row("post", "body", "body", none);
    row("post", "language", "language", QStringLiteral("und"));
    row("post", "reactions", "reactions", noMap);
}

void TestContentRecords::defaultsForMissingOrNullKeys()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    // A category's id is not required, so its row tests the id itself.
    QJsonObject json = kind == QStringLiteral("category") ? QJsonObject() : parse(R"({"id": "x"})");
    // Kept in a variable because constData() points into it and both calls below use that pointer.
    // It also saves converting the name twice.
    const QByteArray name = property.toLatin1();
    // The key is absent here and null after the insert. Both have to give the same default, so
    // each row covers two cases.
    QCOMPARE(decodedValue(kind, json, name.constData()), expected);
    json.insert(key, QJsonValue::Null);
    QCOMPARE(decodedValue(kind, json, name.constData()), expected);
}

void TestContentRecords::decodesValues_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    // Rows get a written name here, because several of them test the same kind and property with
    // different input.
    const auto row = [](const char *name, const char *kind, const char *json, const char *property,
                         const QVariant &expected) {
        QTest::newRow(name) << QString::fromLatin1(kind) << QByteArray(json)
                            << QString::fromLatin1(property) << expected;
    };

    // Numbers are truncated toward zero.
    row("size 2.9", "file", R"({"id": "a", "size_bytes": 2.9})", "sizeBytes", qint64(2));
    // Tells truncation from rounding down, which would give -3.
    row("size -2.9", "file", R"({"id": "a", "size_bytes": -2.9})", "sizeBytes", qint64(-2));
    row("views 12800.99", "exchange", R"({"id": "a", "views": 12800.99})", "views", qint64(12800));
    // The fraction is cut off and leaves 0; rounding down would give -1.
    row("dislikes -0.5", "exchange", R"({"id": "a", "dislikes": -0.5})", "dislikes", qint64(0));
    row("progress 43.7", "book", R"({"id": "a", "progress_percent": 43.7})", "progressPercent",
        qint64(43));
    row("post count -2.9", "topic", R"({"id": "a", "post_count": -2.9})", "postCount", qint64(-2));
    // Values inside a map are truncated too, one by one, and not just the counts at the top level.
    row("reaction count 2.9", "topic", R"({"id": "a", "reaction_counts": {"useful": 2.9}})",
        "reactionCounts", QVariantMap { { QStringLiteral("useful"), qint64(2) } });
    row("topic count 2.9", "category", R"({"topic_count": 2.9})", "topicCount", qint64(2));
    row("post reactions -2.9", "post", R"({"id": "a", "reactions": {"up": -2.9}})", "reactions",
        QVariantMap { { QStringLiteral("up"), qint64(-2) } });

    // Flags are set only by JSON true; other types are not errors.
    row("pinned true", "topic", R"({"id": "a", "pinned": true})", "pinned", true);
    // The text "true" does not count, and neither do 1 or an object in the rows below. They leave
    // the flag false without an error, whereas a wrong type for a text or a number rejects the
    // record.
    row("pinned text", "topic", R"({"id": "a", "pinned": "true"})", "pinned", false);
    row("locked 1", "topic", R"({"id": "a", "locked": 1})", "locked", false);
    row("offline true", "book", R"({"id": "a", "offline_available": true})", "offlineAvailable",
        true);
    row("offline object", "book", R"({"id": "a", "offline_available": {}})", "offlineAvailable",
        false);

    // Tags: each element's text form, trimmed, blanks dropped, order kept.
    row("tags mixed", "exchange", R"({"id": "a", "tags": [5, null, " ui ", "", "  ", true, 1.5]})",
        "tags",
        QStringList { QStringLiteral("5"), QStringLiteral("null"), QStringLiteral("ui"),
            QStringLiteral("true"), QStringLiteral("1.5") });
    // Sorting would put a before b, so this row also proves that the order is kept.
    row("topic tags", "topic", R"({"id": "a", "tags": ["b", "a", 2]})", "tags",
        QStringList { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("2") });

    // Texts are kept as sent, empty ones included.
    row("untrimmed title", "exchange", R"({"id": "a", "title": "  Neon  "})", "title",
        QStringLiteral("  Neon  "));
    // The title stays empty and does not become "Book": the default is for a missing or null key,
    // not for an empty text.
    row("empty title", "book", R"({"id": "a", "title": ""})", "title", QString());

    // Maps.
    row("category titles", "category", R"({"title": {"ru": "Общее", "en": 5}})", "title",
        QVariantMap { { QStringLiteral("ru"), QStringLiteral("Общее") },
            { QStringLiteral("en"), QStringLiteral("5") } });
    // Settings keep their JSON types: 18 stays a number and null stays null. In the category
    // titles above, by contrast, the 5 becomes the text "5".
    row("reader settings", "book",
        R"({"id": "a", "reader_settings": {"mode": "scroll", "font_size": 18, "night": null}})",
        "readerSettings",
        QVariantMap { { QStringLiteral("mode"), QStringLiteral("scroll") },
            { QStringLiteral("font_size"), 18 },
            { QStringLiteral("night"), QVariant::fromValue(nullptr) } });
}

void TestContentRecords::decodesValues()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    // The byte array made by toLatin1() is temporary, but it lives until the end of this statement
    // and so outlasts the call that uses its pointer.
    QCOMPARE(decodedValue(kind, parse(json), property.toLatin1().constData()), expected);
}

void TestContentRecords::wrongTypesFailTheRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("json");

    // The JSON text is part of the row name, which keeps names apart when a kind has several rows
    // and shows the rejected input on failure.
    const auto row = [](const char *kind, const char *json) {
        QTest::addRow("%s %s", kind, json) << QString::fromLatin1(kind) << QByteArray(json);
    };
    row("file", R"({"id": "a", "original_name": 5})");
    // Digits in quotes are not converted to a number. The same holds for views, progress and the
    // other counts in the rows below.
    row("file", R"({"id": "a", "size_bytes": "10"})");
    row("file", R"({"id": "a", "content_language": []})");
    row("file", R"({"id": "a", "preview_path": 5})");

    row("exchange", R"({"id": "a", "title": 5})");
    row("exchange", R"({"id": "a", "views": "12"})");
    row("exchange", R"({"id": "a", "likes": true})");
    // A single text is not taken as a list with one tag. The elements may be of mixed types, but
    // the container must be an array.
    row("exchange", R"({"id": "a", "tags": "ambient"})");
    row("exchange", R"({"id": "a", "tags": {"a": 1}})");

    row("book", R"({"id": "a", "progress_percent": "43"})");
    row("book", R"({"id": "a", "reader_settings": []})");
    row("book", R"({"id": "a", "last_position": 0})");

    row("topic", R"({"id": "a", "reaction_counts": {"useful": "3"}})");
    // Null for the whole map gives an empty map, but null as one of its counts is an error.
    row("topic", R"({"id": "a", "reaction_counts": {"useful": null}})");
    row("topic", R"({"id": "a", "reaction_counts": [1]})");
    row("topic", R"({"id": "a", "post_count": "1"})");
    row("topic", R"({"id": "a", "created_at": 5})");
    row("topic", R"({"id": "a", "moderation_status": false})");

    // A category may lack its id, yet an id that is present must be text.
    row("category", R"({"id": 5})");
    row("category", R"({"title": "General"})");
    row("category", R"({"topic_count": "2"})");

    row("post", R"({"id": "a", "author_id": 5})");
    row("post", R"({"id": "a", "status": true})");
    row("post", R"({"id": "a", "created_at": 1})");
    row("post", R"({"id": "a", "report_count": "1"})");
    row("post", R"({"id": "a", "reactions": {"up": "1"}})");
    row("post", R"({"id": "a", "reply_to_post_id": 3})");
}

void TestContentRecords::wrongTypesFailTheRecord()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, json);
    // Expects VeluntFormatError itself, so an unrelated exception does not pass as a rejection.
    // Reading "id" is just a way to trigger the decoding.
    QVERIFY_THROWS_EXCEPTION(VeluntFormatError, decodeAndRead(kind, parse(json), "id"));
}

void TestContentRecords::optionalTextsTellNoneFromEmpty()
{
    // Compares the C++ members and not the properties, because a property shows an absent text and
    // an empty one alike.
    const VeluntForumTopic bare = VeluntForumTopic::fromJson(parse(R"({"id": "t"})"));
    QVERIFY(!bare.createdAt && !bare.lastPostAt);
    const VeluntForumTopic empty
        = VeluntForumTopic::fromJson(parse(R"({"id": "t", "created_at": ""})"));
    // The optional holds an empty text, which is not the same as holding nothing.
    QCOMPARE(empty.createdAt, std::optional<QString>(QString()));

    QVERIFY(!VeluntForumPost::fromJson(parse(R"({"id": "p"})")).replyToPostId);
    QCOMPARE(
        VeluntForumPost::fromJson(parse(R"({"id": "p", "reply_to_post_id": "p0"})")).replyToPostId,
        std::optional<QString>(QStringLiteral("p0")));
}

void TestContentRecords::viewRecordsCopyEveryField()
{
    // Every field is given a value other than its default, as verifyCopiesEveryProperty demands. A
    // field added to the record needs a value here as well.
    const auto post = VeluntExchangePost::fromJson(
        parse(R"({"id": "e1", "asset_id": "a1", "title": "Mix", "description": "Calm",
                  "file_type": "music", "views": 10, "likes": 3, "dislikes": 1,
                  "tags": ["ambient"], "language": "en"})"));
    const ExchangeItem item = ExchangeItem::fromApi(post);
    verifyCopiesEveryProperty(post, item);
    // An item made from a service record has an id, while the built-in samples have none.
    QVERIFY(item.hasId());

    const auto book = VeluntBook::fromJson(
        parse(R"({"id": "b1", "asset_id": "a2", "title": "Cloud", "author": "Dormaven",
                  "progress_percent": 43, "language": "ru", "last_position": "p12",
                  "reader_settings": {"mode": "scroll"}, "offline_available": true})"));
    const BookItem bookItem = BookItem::fromApi(book);
    verifyCopiesEveryProperty(book, bookItem);
    QVERIFY(bookItem.hasId());

    const auto topic = VeluntForumTopic::fromJson(parse(fullTopicJson));
    verifyCopiesEveryProperty(topic, ForumTopicItem::fromApi(topic));
    // The helper compares what the properties show. This compares the optional members directly,
    // so an item that lost the difference between none and empty would not hide behind the
    // property.
    QCOMPARE(ForumTopicItem::fromApi(topic).createdAt, topic.createdAt);

    const auto category = VeluntForumCategory::fromJson(
        parse(R"({"id": "help", "title": {"en": "Help"}, "topic_count": 9})"));
    verifyCopiesEveryProperty(category, ForumCategoryItem::fromApi(category));

    // This fixture leaves most fields at their defaults, which the helper would reject, so the
    // body is compared on its own.
    const auto reply = VeluntForumPost::fromJson(parse(R"({"id": "p1", "body": "Thanks!"})"));
    QCOMPARE(ForumPostItem::fromApi(reply).body, QStringLiteral("Thanks!"));
}

void TestContentRecords::demoFileFromApi()
{
    // A null preview_path is accepted here, whereas a number in its place rejects the record in
    // wrongTypesFailTheRecord.
    const auto asset = VeluntFileAsset::fromJson(
        parse(R"({"id": "f1", "original_name": "notes.txt", "file_type": "book",
                  "size_bytes": 1536, "content_language": "en", "preview_path": null})"));
    const DemoFile file = DemoFile::fromApi(asset);
    QVERIFY(file.hasId());
    QCOMPARE(readProperty(file, "id"), QVariant(QStringLiteral("f1")));
    QCOMPARE(file.name, QStringLiteral("notes.txt"));
    QCOMPARE(file.type, QStringLiteral("book"));
    // The label is worked out from the size: 1536 / 1024 = 1.5. The exact byte count is kept
    // beside it.
    QCOMPARE(file.sizeLabel, QStringLiteral("1.5 KB"));
    // The JSON says nothing about progress; a file that came from the server counts as fully
    // synced.
    QCOMPARE(file.syncProgress, 1.0);
    QCOMPARE(file.sizeBytes, qint64(1536));
}

void TestContentRecords::copyWithReplacesOnlyGivenFields()
{
    ExchangeItem card;
    card.id = QStringLiteral("e1");
    card.likes = 10;
    card.dislikes = 2;
    // With no value given, the copy equals the original in every field that the comparison covers.
    QCOMPARE(card.copyWith(std::nullopt, std::nullopt), card);
    const ExchangeItem liked = card.copyWith(11, std::nullopt);
    QCOMPARE(liked.likes, qint64(11));
    QCOMPARE(liked.dislikes, qint64(2));
    // Zero is a value like any other. If the copy treated 0 as "not given", the likes would stay
    // at 10.
    const ExchangeItem both = card.copyWith(0, 5);
    QCOMPARE(both.likes, qint64(0));
    QCOMPARE(both.dislikes, qint64(5));
    QCOMPARE(both.id, card.id);

    BookItem book;
    book.id = QStringLiteral("b1");
    book.progressPercent = 40;
    const BookItem offline = book.copyWith(true);
    QVERIFY(offline.offlineAvailable);
    QCOMPARE(offline.progressPercent, qint64(40));
    QCOMPARE(offline.copyWith(std::nullopt), offline);
    // The same for flags: false replaces true, and just nullopt keeps the old value.
    QVERIFY(!offline.copyWith(false).offlineAvailable);

    const auto topic = ForumTopicItem::fromApi(VeluntForumTopic::fromJson(parse(fullTopicJson)));
    // The counts are passed in the order reactions, subscriptions. The fixture has 5
    // subscriptions, and the reactions must come through unchanged.
    const ForumTopicItem followed = topic.copyWith(std::nullopt, 6);
    QCOMPARE(followed.subscriptionCount, qint64(6));
    QCOMPARE(followed.reactionCounts, topic.reactionCounts);
    // The map is replaced and not merged. The topic had useful 3 and funny 2; after the copy just
    // useful 4 is left, so likes() gives 4 and not 6.
    const ForumTopicItem reacted
        = topic.copyWith(ForumReactionCounts { { QStringLiteral("useful"), 4 } }, std::nullopt);
    QCOMPARE(reacted.likes(), qint64(4));
    QCOMPARE(reacted.subscriptionCount, topic.subscriptionCount);
    QCOMPARE(reacted.title, topic.title);
}

void TestContentRecords::topicLikesSumEveryKind_data()
{
    QTest::addColumn<QByteArray>("counts");
    QTest::addColumn<qint64>("likes");
    QTest::newRow("none") << QByteArray("{}") << qint64(0);
    QTest::newRow("useful and funny") << QByteArray(R"({"useful": 3, "funny": 2})") << qint64(5);
    // Each count is cut before adding: 2 + 2 = 4. Adding first would give 5.8 and then 5.
    QTest::newRow("each truncated") << QByteArray(R"({"a": 2.9, "b": 2.9})") << qint64(4);
    // Each count fits into 64 bits, but their sum of 1.8e19 is above the limit of about 9.22e18.
    // The total stops at the largest value, where plain addition would overflow.
    QTest::newRow("saturates") << QByteArray(R"({"a": 9e18, "b": 9e18})")
                               << std::numeric_limits<qint64>::max();
}

void TestContentRecords::topicLikesSumEveryKind()
{
    QFETCH(QByteArray, counts);
    QFETCH(qint64, likes);
    QJsonObject json = parse(R"({"id": "t"})");
    // The counts go in as a nested object, so they pass through the same decoding as a real topic
    // before they are summed.
    json.insert(QStringLiteral("reaction_counts"), parse(counts));
    const ForumTopicItem item = ForumTopicItem::fromApi(VeluntForumTopic::fromJson(json));
    QCOMPARE(item.likes(), likes);
    // The views read likes as a property, so it has to agree with the method.
    QCOMPARE(readProperty(item, "likes"), QVariant(likes));
}

void TestContentRecords::categoryLabelFallsBack_data()
{
    QTest::addColumn<QByteArray>("titles");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("label");
    // The label is sought in the asked language, then in English, and at last the id is used. The
    // rows follow that order.
    const QByteArray both = R"({"ru": "Помощь", "en": "Help"})";
    QTest::newRow("own language") << both << QStringLiteral("ru") << QStringLiteral("Помощь");
    QTest::newRow("english fallback") << both << QStringLiteral("de") << QStringLiteral("Help");
    // A Russian title exists, but the reader asked for German and there is no English one. The id
    // is shown rather than a title in a third language.
    QTest::newRow("id fallback") << QByteArray(R"({"ru": "Помощь"})") << QStringLiteral("de")
                                 << QStringLiteral("help");
    QTest::newRow("no titles") << QByteArray("{}") << QStringLiteral("en")
                               << QStringLiteral("help");
}

void TestContentRecords::categoryLabelFallsBack()
{
    QFETCH(QByteArray, titles);
    QFETCH(QString, language);
    QFETCH(QString, label);
    QJsonObject json = parse(R"({"id": "help"})");
    json.insert(QStringLiteral("title"), parse(titles));
    const auto item = ForumCategoryItem::fromApi(VeluntForumCategory::fromJson(json));
    // The id is "help" in lower case and the English title "Help", so the comparison can tell the
    // two fallbacks apart.
    QCOMPARE(item.label(language), label);
}

void TestContentRecords::formatBytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    const qint64 kib = 1024;
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0 B");
    // A negative size is shown as zero and not with a minus sign.
    QTest::newRow("negative") << qint64(-5) << QStringLiteral("0 B");
    QTest::newRow("999") << qint64(999) << QStringLiteral("999 B");
    // The last value before the unit changes: steps are 1024 and not 1000, so 999 and 1023 both
    // stay in bytes.
    QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 B");
    QTest::newRow("1024") << kib << QStringLiteral("1.0 KB");
    QTest::newRow("1536") << qint64(1536) << QStringLiteral("1.5 KB");
    // Values below 10 in a larger unit show one decimal, as in "1.5 KB"; from 10 on the decimal is
    // dropped, so this is not "10.0 KB".
    QTest::newRow("10240") << 10 * kib << QStringLiteral("10 KB");
    QTest::newRow("1 MiB") << kib * kib << QStringLiteral("1.0 MB");
    QTest::newRow("5 GiB") << 5 * kib * kib * kib << QStringLiteral("5.0 GB");
    // TB is the largest unit, so the number itself grows from here on: 1024 to the fifth power
    // divided by 1024 to the fourth is 1024.
    QTest::newRow("1024 TiB") << kib * kib * kib * kib * kib << QStringLiteral("1024 TB");
    // The largest value is one less than 2 to the 63rd. Divided by 2 to the 40th it rounds to 2 to
    // the 23rd, which is 8388608.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << QStringLiteral("8388608 TB");
}

void TestContentRecords::formatBytes()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // The leading :: is needed because this slot has the same name as the function under test and
    // would hide it.
    QCOMPARE(::formatBytes(bytes), text);
}

void TestContentRecords::samplesHoldTheSeedContent()
{
    const QList<DemoFile> files = DemoFile::samples();
    // Checking the size first keeps the loop within the lists of expected values: on a mismatch
    // QCOMPARE leaves the test before an index can run past their end.
    QCOMPARE(files.size(), 3);
    const QStringList names = { QStringLiteral("Velunt-roadmap.pdf"),
        QStringLiteral("Aurora-loop.mp4"), QStringLiteral("Soft-cloud.wav") };
    const QStringList types
        = { QStringLiteral("book"), QStringLiteral("video"), QStringLiteral("music") };
    const QStringList sizes
        = { QStringLiteral("18 MB"), QStringLiteral("240 MB"), QStringLiteral("42 MB") };
    const QList<double> progress = { 0.92, 0.74, 1.0 };
    for (qsizetype i = 0; i < files.size(); ++i) {
        QVERIFY(!files[i].hasId());
        QCOMPARE(files[i].name, names[i]);
        QCOMPARE(files[i].type, types[i]);
        QCOMPARE(files[i].sizeLabel, sizes[i]);
        QCOMPARE(files[i].syncProgress, progress[i]);
        // The samples carry a fixed label and no byte count. Working the label out from sizeBytes
        // would turn "18 MB" into "0 B".
        QCOMPARE(files[i].sizeBytes, qint64(0));
    }

    const QList<ExchangeItem> cards = ExchangeItem::samples();
    QCOMPARE(cards.size(), 3);
    const QStringList titles = { QStringLiteral("Neon Rain Mix"),
        QStringLiteral("Cozy Cloud Icons"), QStringLiteral("Tervik Reader Pack") };
    const QStringList fileTypes
        = { QStringLiteral("music"), QStringLiteral("photo"), QStringLiteral("book") };
    const QList<qint64> views = { 12800, 4200, 980 };
    const QList<qint64> likes = { 832, 311, 77 };
    // The lists differ in length, so each card's tags are compared as a whole.
    const QList<QStringList> tags = { { QStringLiteral("ambient"), QStringLiteral("ru/en") },
        { QStringLiteral("ui"), QStringLiteral("cute") }, { QStringLiteral("books") } };
    for (qsizetype i = 0; i < cards.size(); ++i) {
        QVERIFY(!cards[i].hasId());
        QCOMPARE(cards[i].title, titles[i]);
        QCOMPARE(cards[i].fileType, fileTypes[i]);
        QCOMPARE(cards[i].views, views[i]);
        QCOMPARE(cards[i].likes, likes[i]);
        QCOMPARE(cards[i].tags, tags[i]);
        // Fields the samples do not set must match what a missing key decodes to: empty texts,
        // zero dislikes and the language "und".
        QCOMPARE(cards[i].assetId, QString());
        QCOMPARE(cards[i].description, QString());
        QCOMPARE(cards[i].dislikes, qint64(0));
        QCOMPARE(cards[i].language, QStringLiteral("und"));
    }

    const QList<BookItem> books = BookItem::samples();
    QCOMPARE(books.size(), 3);
    const QStringList bookTitles = { QStringLiteral("The Little Cloud Protocol"),
        QStringLiteral("UI That Smiles Back"), QStringLiteral("Realtime Systems") };
    const QStringList authors = { QStringLiteral("Dormaven"), QStringLiteral("Velunt Lab"),
        QStringLiteral("Core Notes") };
    const QList<qint64> percents = { 43, 12, 78 };
    for (qsizetype i = 0; i < books.size(); ++i) {
        // No sample may have an id, since an id marks an item that came from the server.
        QVERIFY(!books[i].hasId());
        QCOMPARE(books[i].title, bookTitles[i]);
        QCOMPARE(books[i].author, authors[i]);
        QCOMPARE(books[i].progressPercent, percents[i]);
        QCOMPARE(books[i].assetId, QString());
        QCOMPARE(books[i].lastPosition, QString());
        QCOMPARE(books[i].language, QStringLiteral("und"));
        // The settings start out empty and the book is not offline, as with a record decoded from
        // an id alone.
        QVERIFY(books[i].readerSettings.isEmpty());
        QVERIFY(!books[i].offlineAvailable);
    }
}

// The records are plain values read through the meta-object, so a core application without a
// display is enough.
QTEST_GUILESS_MAIN(TestContentRecords)
#include "tst_content_records.moc"
