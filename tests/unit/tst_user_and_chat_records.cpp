/*
 * Checks how user, privacy, chat and message records are decoded from JSON, written back and
 * turned into the values a screen would show. Most tests feed a small JSON literal to a fromJson
 * method and compare the fields, the derived names or the thrown VeluntFormatError. Chat and
 * message tests go one step further and pass the decoded record through DemoChat::fromApi or
 * DemoMessage::fromApi, where the current user id decides authorship. Tests with many inputs take
 * them from a table filled by the slot of the same name ending in _data. The tests share no state,
 * so they can run alone or in any order.
 */
#include "core/privacy_settings.h"
#include "core/velunt_user.h"
#include "features/chats/chat_records.h"
#include "services/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Text that is not valid JSON, or whose top level is not an object, gives an empty object here
// instead of an error. A typo in a literal therefore shows up later as missing keys.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Supplies the two keys without which VeluntUser::fromJson throws, so a test can list just the
// members it is about. The object is taken by value, and insert replaces an id or email that is
// already there.
QJsonObject withUserIdentity(QJsonObject json)
{
    json.insert(QStringLiteral("id"), QStringLiteral("u1"));
    json.insert(QStringLiteral("email"), QStringLiteral("ann@example.com"));
    return json;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs each as a test, except the
// _data ones, which it calls first to fill the table for their partner. Renaming one slot of a
// pair without the other breaks that link.
class TestUserAndChatRecords : public QObject
{
    Q_OBJECT

private slots:
    // VeluntUser
    void userRejectsBadInput_data();
    void userRejectsBadInput();
    void userDefaults();
    void userDecodesEveryField();
    void userAdminLevelIsTruncated();
    void userPrivacySettingsOfAnotherTypeAreDefaults_data();
    void userPrivacySettingsOfAnotherTypeAreDefaults();
    void userDisplayName_data();
    void userDisplayName();
    void userDisplayHandle_data();
    void userDisplayHandle();

    // VeluntPrivacySettings and VeluntUserSearchResult
    void privacyDefaults();
    void privacyListsFollowTheTextListRule();
    void privacyRejectsWrongTypes_data();
    void privacyRejectsWrongTypes();
    void privacyToJsonWritesAllSevenKeys();
    void privacyCopyWithKeepsUnchangedFields();
    void searchResultDisplayName_data();
    void searchResultDisplayName();
    void searchResultChecksUnkeptKeys();

    // Chats and messages
    void chatDefaults();
    void chatRejectsBadInput_data();
    void chatRejectsBadInput();
    void messageRejectsBadInput_data();
    void messageRejectsBadInput();
    void messageRichRanges_data();
    void messageRichRanges();
    void chatKindDecidesGroup_data();
    void chatKindDecidesGroup();
    void messageAuthor_data();
    void messageAuthor();
    void chatFromApiCarriesMessagesInOrder();
    void richRangeJson();
    void richRangeRejectsWrongTypes();
    void sampleChats();
};

void TestUserAndChatRecords::userRejectsBadInput_data()
{
    QTest::addColumn<QByteArray>("json");
    // The first five rows break id or email, the two required texts. Null counts as missing here,
    // while for optional members it means the default, as userDefaults shows.
    QTest::newRow("no id") << QByteArray(R"({"email":"a@b.c"})");
    QTest::newRow("null id") << QByteArray(R"({"id":null,"email":"a@b.c"})");
    QTest::newRow("numeric id") << QByteArray(R"({"id":7,"email":"a@b.c"})");
    QTest::newRow("no email") << QByteArray(R"({"id":"u1"})");
    QTest::newRow("list email") << QByteArray(R"({"id":"u1","email":[]})");
    // Each entry is one complete JSON member with a value of the wrong type. A new typed member of
    // the user record gets its entry here.
    const char *wrongTypes[] = {
        R"("username":5)",
        R"("username_display":true)",
        R"("first_name":[])",
        R"("language":1)",
        R"("admin_level":"2")",
        R"("admin_prefix_visible":1)",
        R"("two_factor_enabled":"yes")",
        R"("subscription_tier":{})",
        R"("subscription_prefix_visible":"no")",
        R"("avatar_path":1)",
        R"("bio":false)",
        R"("storage_used_bytes":"10")",
    };
    for (const char *member : wrongTypes) {
        QTest::newRow(member) << QByteArray(R"({"id":"u1","email":"a@b.c",)") + member + '}';
    }
}

void TestUserAndChatRecords::userRejectsBadInput()
{
    QFETCH(QByteArray, json);
    // Passes only if VeluntFormatError or a type derived from it is thrown. Broken JSON in a row
    // would become an empty object and throw as well, for want of an id, so the syntax of a new
    // row has to be checked separately.
    QVERIFY_THROWS_EXCEPTION(
        VeluntFormatError, VeluntUser::fromJson(QJsonDocument::fromJson(json).object()));
}

void TestUserAndChatRecords::userDefaults()
{
    // Four members are null and the remaining optional ones are absent, so both ways of leaving a
    // value out must lead to the same defaults.
    const VeluntUser user = VeluntUser::fromJson(withUserIdentity(parse(
        R"({"username":null,"admin_level":null,"avatar_path":null,"storage_used_bytes":null})")));
    QCOMPARE(user.id, QStringLiteral("u1"));
    QCOMPARE(user.email, QStringLiteral("ann@example.com"));
    // These four stay unset instead of becoming empty text, a difference that displayHandle relies
    // on.
    QVERIFY(!user.username && !user.usernameDisplay && !user.firstName && !user.lastName);
    QCOMPARE(user.language, QStringLiteral("ru"));
    QCOMPARE(user.adminLevel, 0);
    QVERIFY(!user.adminPrefixVisible && !user.twoFactorEnabled && !user.subscriptionPrefixVisible);
    QCOMPARE(user.subscriptionTier, QStringLiteral("free"));
    QCOMPARE(user.privacySettings, VeluntPrivacySettings());
    QVERIFY(!user.hasUsername());
    // Without a username the text is empty; the "@username" placeholder comes from displayHandle
    // alone.
    QCOMPARE(user.usernameText(), QString());
}

void TestUserAndChatRecords::userDecodesEveryField()
{
    // The values compared below differ from the defaults in userDefaults, for instance "en"
    // against "ru" and 1 against 0. A member that the decoder skipped would thus fail its
    // comparison.
    const VeluntUser user = VeluntUser::fromJson(parse(R"({
        "id": "u9", "email": "lee@example.com", "username": "lee", "username_display": "Lee!",
        "first_name": "Lee", "last_name": "Park", "language": "en", "admin_level": 1,
        "admin_prefix_visible": true, "two_factor_enabled": true, "subscription_tier": "pro",
        "subscription_prefix_visible": true, "avatar_path": "/a.png", "bio": "hi",
        "storage_used_bytes": 1024, "privacy_settings": {"message_mode": "nobody"}})"));
    QCOMPARE(user.id, QStringLiteral("u9"));
    QCOMPARE(user.username, QStringLiteral("lee"));
    QCOMPARE(user.usernameDisplay, QStringLiteral("Lee!"));
    QCOMPARE(user.firstName, QStringLiteral("Lee"));
    QCOMPARE(user.lastName, QStringLiteral("Park"));
    QCOMPARE(user.language, QStringLiteral("en"));
    QCOMPARE(user.adminLevel, 1);
    QVERIFY(user.adminPrefixVisible && user.twoFactorEnabled && user.subscriptionPrefixVisible);
    QCOMPARE(user.subscriptionTier, QStringLiteral("pro"));
    QCOMPARE(user.privacySettings.messageMode, QStringLiteral("nobody"));
    // The nested object names just message_mode, so the other mode has to fall back to its own
    // default.
    QCOMPARE(user.privacySettings.lastSeenMode, QStringLiteral("everyone"));

    // The record as the session store keeps it reads back the same, and so does
    // one with none of the optional texts.
    QCOMPARE(VeluntUser::fromJson(user.toJson()), user);
    const VeluntUser bare = VeluntUser::fromJson(parse(R"({"id": "u1", "email": "a@b.c"})"));
    QCOMPARE(VeluntUser::fromJson(bare.toJson()), bare);
    // Reads the optional directly: an absent username must not come back from toJson as an empty
    // text, since a present but empty text is treated differently from a missing one.
    QVERIFY(!VeluntUser::fromJson(bare.toJson()).username);
}

void TestUserAndChatRecords::userAdminLevelIsTruncated()
{
    // Takes a double because JSON numbers may carry a fraction, then returns the integer level
    // that the decoder made of it.
    const auto level = [](double value) {
        return VeluntUser::fromJson(withUserIdentity({ { QStringLiteral("admin_level"), value } }))
            .adminLevel;
    };
    // The fraction is cut off toward zero. 2.9 gives 2, so there is no rounding, and -1.7 gives
    // -1, so it is not a floor, which would give -2.
    QCOMPARE(level(2.9), 2);
    QCOMPARE(level(-1.7), -1);
    QCOMPARE(level(3.0), 3);
}

void TestUserAndChatRecords::userPrivacySettingsOfAnotherTypeAreDefaults_data()
{
    // Unlike the members in userRejectsBadInput, privacy_settings of the wrong type does not
    // throw: the user still loads, with default settings.
    QTest::addColumn<QJsonValue>("value");
    // The list and the text hold "nobody", which differs from the default mode, so a value that
    // slipped through would make the comparison fail.
    QTest::newRow("list") << QJsonValue(QJsonArray { QStringLiteral("nobody") });
    QTest::newRow("text") << QJsonValue(QStringLiteral("nobody"));
    QTest::newRow("number") << QJsonValue(1);
    // A default-constructed QJsonValue is JSON null.
    QTest::newRow("null") << QJsonValue();
}

void TestUserAndChatRecords::userPrivacySettingsOfAnotherTypeAreDefaults()
{
    QFETCH(QJsonValue, value);
    const VeluntUser user
        = VeluntUser::fromJson(withUserIdentity({ { QStringLiteral("privacy_settings"), value } }));
    QCOMPARE(user.privacySettings, VeluntPrivacySettings());
}

void TestUserAndChatRecords::userDisplayName_data()
{
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << QByteArray(R"({"first_name":"Ann","last_name":"Lee"})")
                          << QStringLiteral("Ann Lee");
    // An empty last name must not leave the joining blank behind: the result is "Ann", not "Ann ".
    QTest::newRow("padded first, empty last")
        << QByteArray(R"({"first_name":"  Ann  ","last_name":""})") << QStringLiteral("Ann");
    QTest::newRow("last only") << QByteArray(R"({"last_name":" Lee"})") << QStringLiteral("Lee");
    // Trimming touches the ends only; the two blanks inside "Ann  Marie" survive.
    QTest::newRow("inner blanks kept")
        << QByteArray(R"({"first_name":"Ann  Marie"})") << QStringLiteral("Ann  Marie");
    QTest::newRow("no names") << QByteArray("{}") << QStringLiteral("ann@example.com");
    // In the raw string, \t stays as a JSON escape that the parser turns into a tab, so this row
    // covers white space other than blanks.
    QTest::newRow("blank names") << QByteArray(R"({"first_name":"  ","last_name":"\t"})")
                                 << QStringLiteral("ann@example.com");
}

void TestUserAndChatRecords::userDisplayName()
{
    QFETCH(QByteArray, names);
    QFETCH(QString, expected);
    const VeluntUser user
        = VeluntUser::fromJson(withUserIdentity(QJsonDocument::fromJson(names).object()));
    QCOMPARE(user.displayName(), expected);
}

void TestUserAndChatRecords::userDisplayHandle_data()
{
    QTest::addColumn<QByteArray>("handles");
    QTest::addColumn<QString>("expected");
    // username_display is returned as it stands, without an "@", and takes precedence. A plain
    // username gets the "@" in front, and with neither the fixed text "@username" is returned.
    QTest::newRow("display wins") << QByteArray(R"({"username_display":"Ann*","username":"ann"})")
                                  << QStringLiteral("Ann*");
    QTest::newRow("username") << QByteArray(R"({"username":"ann"})") << QStringLiteral("@ann");
    QTest::newRow("neither") << QByteArray(R"({"username":null})") << QStringLiteral("@username");
    // The choice depends on whether username_display is present, not on whether it has content. An
    // empty text therefore wins over "ann" and the handle is empty.
    QTest::newRow("empty display still present")
        << QByteArray(R"({"username_display":"","username":"ann"})") << QString();
}

void TestUserAndChatRecords::userDisplayHandle()
{
    QFETCH(QByteArray, handles);
    QFETCH(QString, expected);
    const VeluntUser user
        = VeluntUser::fromJson(withUserIdentity(QJsonDocument::fromJson(handles).object()));
    QCOMPARE(user.displayHandle(), expected);
}

void TestUserAndChatRecords::privacyDefaults()
{
    // One mode, one list and the flag are null while the other members are absent, so each kind of
    // member is tried with null.
    const VeluntPrivacySettings settings = VeluntPrivacySettings::fromJson(parse(
        R"({"last_seen_mode":null,"message_allow_user_ids":null,"allow_service_messages":null})"));
    QCOMPARE(settings.lastSeenMode, QStringLiteral("everyone"));
    QCOMPARE(settings.messageMode, QStringLiteral("everyone"));
    QVERIFY(settings.lastSeenAllowUserIds.isEmpty() && settings.lastSeenDenyUserIds.isEmpty());
    QVERIFY(settings.messageAllowUserIds.isEmpty() && settings.messageDenyUserIds.isEmpty());
    // This flag defaults to true, whereas the flags of VeluntUser default to false. A reader that
    // treated a missing flag as false would switch service messages off.
    QVERIFY(settings.allowServiceMessages);
    QCOMPARE(settings, VeluntPrivacySettings());
}

void TestUserAndChatRecords::privacyListsFollowTheTextListRule()
{
    // List entries are converted one by one: "  u1 " is trimmed to "u1", the empty and the blank
    // text are dropped, and the number 42 becomes "42". Four entries thus leave two, in their
    // original order.
    const VeluntPrivacySettings settings = VeluntPrivacySettings::fromJson(parse(R"({
        "last_seen_allow_user_ids": ["  u1 ", "", "   ", 42],
        "last_seen_deny_user_ids": ["u2"],
        "message_allow_user_ids": ["u3", "u4"],
        "message_deny_user_ids": [],
        "allow_service_messages": false})"));
    // The parentheses around the braced list are needed because the preprocessor would otherwise
    // split the macro arguments at the comma between the two ids. The one-element lists below have
    // no such comma.
    QCOMPARE(
        settings.lastSeenAllowUserIds, QStringList({ QStringLiteral("u1"), QStringLiteral("42") }));
    QCOMPARE(settings.lastSeenDenyUserIds, QStringList { QStringLiteral("u2") });
    QCOMPARE(
        settings.messageAllowUserIds, QStringList({ QStringLiteral("u3"), QStringLiteral("u4") }));
    QVERIFY(settings.messageDenyUserIds.isEmpty());
    QVERIFY(!settings.allowServiceMessages);
}

void TestUserAndChatRecords::privacyRejectsWrongTypes_data()
{
    QTest::addColumn<QByteArray>("json");
    // The leniency toward list entries does not extend to the members themselves: a mode must be
    // text, a list must be an array and the flag must be a real boolean, so "false" in quotes
    // throws.
    QTest::newRow("mode number") << QByteArray(R"({"last_seen_mode":1})");
    QTest::newRow("list as text") << QByteArray(R"({"message_deny_user_ids":"u1"})");
    QTest::newRow("list as object") << QByteArray(R"({"last_seen_allow_user_ids":{}})");
    QTest::newRow("flag as text") << QByteArray(R"({"allow_service_messages":"false"})");
}

void TestUserAndChatRecords::privacyRejectsWrongTypes()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(
        VeluntFormatError, VeluntPrivacySettings::fromJson(QJsonDocument::fromJson(json).object()));
}

void TestUserAndChatRecords::privacyToJsonWritesAllSevenKeys()
{
    // Three members are changed and four keep their defaults, so the key check below also proves
    // that default values are written out instead of being left off.
    VeluntPrivacySettings settings;
    settings.messageMode = QStringLiteral("allowlist");
    settings.messageAllowUserIds = { QStringLiteral("u1"), QStringLiteral("u2") };
    settings.allowServiceMessages = false;
    const QJsonObject json = settings.toJson();

    QStringList keys = json.keys();
    // The lists are compared position by position, so both must be in alphabetical order. A new
    // key belongs at its sorted place in the expected list.
    keys.sort();
    QCOMPARE(keys,
        QStringList({ QStringLiteral("allow_service_messages"),
            QStringLiteral("last_seen_allow_user_ids"), QStringLiteral("last_seen_deny_user_ids"),
            QStringLiteral("last_seen_mode"), QStringLiteral("message_allow_user_ids"),
            QStringLiteral("message_deny_user_ids"), QStringLiteral("message_mode") }));
    QCOMPARE(json.value(QStringLiteral("last_seen_mode")), QJsonValue(QStringLiteral("everyone")));
    // An empty list is written as [] and not as null or a missing key.
    QCOMPARE(json.value(QStringLiteral("last_seen_deny_user_ids")), QJsonValue(QJsonArray()));
    QCOMPARE(json.value(QStringLiteral("message_allow_user_ids")),
        QJsonValue(QJsonArray { QStringLiteral("u1"), QStringLiteral("u2") }));
    QCOMPARE(json.value(QStringLiteral("allow_service_messages")), QJsonValue(false));
    QCOMPARE(VeluntPrivacySettings::fromJson(json), settings);
}

void TestUserAndChatRecords::privacyCopyWithKeepsUnchangedFields()
{
    VeluntPrivacySettings original;
    original.lastSeenMode = QStringLiteral("nobody");
    original.lastSeenDenyUserIds = { QStringLiteral("u7") };

    // Only the members named in the braces replace the original's values. Designated initializers
    // must follow the declaration order of the struct, so messageDenyUserIds has to stand before
    // allowServiceMessages.
    const VeluntPrivacySettings copy
        = original.copyWith({ .messageDenyUserIds = QStringList { QStringLiteral("u8") },
            .allowServiceMessages = false });
    QCOMPARE(copy.lastSeenMode, QStringLiteral("nobody"));
    QCOMPARE(copy.lastSeenDenyUserIds, QStringList { QStringLiteral("u7") });
    QCOMPARE(copy.messageMode, QStringLiteral("everyone"));
    QCOMPARE(copy.messageDenyUserIds, QStringList { QStringLiteral("u8") });
    QVERIFY(!copy.allowServiceMessages);
    // With nothing named, the copy equals the original, including the values that differ from the
    // defaults.
    QCOMPARE(original.copyWith({}), original);
    // Mode and lists are independent: setting the mode to "everyone" does not clear the deny list,
    // which still holds "u7".
    QCOMPARE(original.copyWith({ .lastSeenMode = QStringLiteral("everyone") }).lastSeenDenyUserIds,
        original.lastSeenDenyUserIds);
}

void TestUserAndChatRecords::searchResultDisplayName_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    // Each part is trimmed before joining, so " Ann " and "Lee" give "Ann Lee" with a single
    // blank. The fallbacks differ from those of VeluntUser: first the username without "@", then
    // the id.
    QTest::newRow("names") << QByteArray(R"({"id":"u1","first_name":" Ann ","last_name":"Lee"})")
                           << QStringLiteral("Ann Lee");
    QTest::newRow("blank names, username")
        << QByteArray(R"({"id":"u1","first_name":" ","username":"ann"})") << QStringLiteral("ann");
    // A blank username is skipped in favour of the id, whereas VeluntUser::displayHandle accepts
    // an empty username_display because it is present.
    QTest::newRow("blank username")
        << QByteArray(R"({"id":"u1","username":"  "})") << QStringLiteral("u1");
    QTest::newRow("nothing but id") << QByteArray(R"({"id":"u1"})") << QStringLiteral("u1");
    // A search result without an id is accepted and has an empty name, while VeluntUser and
    // VeluntChat throw in that case. An id of the wrong type still throws, as the next test shows.
    QTest::newRow("no id") << QByteArray("{}") << QString();
}

void TestUserAndChatRecords::searchResultDisplayName()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    const auto result = VeluntUserSearchResult::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(result.displayName(), expected);
}

void TestUserAndChatRecords::searchResultChecksUnkeptKeys()
{
    // Null for avatar_path, text for last_seen_at and a boolean for can_message are all accepted;
    // the loop below shows that other types for these keys are not.
    const auto result = VeluntUserSearchResult::fromJson(parse(
        R"({"id":"u1","username":"ann","avatar_path":null,"last_seen_at":"2024","can_message":true})"));
    QCOMPARE(result.id, QStringLiteral("u1"));
    QVERIFY(result.hasUsername());
    QVERIFY(!result.firstName && !result.lastName);
    // A failed check returns from the test function, so the first literal that does not throw ends
    // the loop and the later ones are not tried.
    for (const char *json :
        { R"({"id":"u1","can_message":"yes"})", R"({"id":"u1","avatar_path":3})",
            R"({"id":"u1","last_seen_at":false})", R"({"id":5})" }) {
        QVERIFY_THROWS_EXCEPTION(VeluntFormatError, VeluntUserSearchResult::fromJson(parse(json)));
    }
}

void TestUserAndChatRecords::chatDefaults()
{
    const VeluntChat chat = VeluntChat::fromJson(parse(R"({"id":"c9","last_message_at":null})"));
    QCOMPARE(chat.id, QStringLiteral("c9"));
    // A chat that does not state its kind counts as a group. The check through DemoChat::fromApi
    // below confirms that the default carries over to the converted chat.
    QCOMPARE(chat.kind, QStringLiteral("group"));
    QCOMPARE(chat.title, QStringLiteral("Chat"));
    QCOMPARE(chat.unreadCount, 0);
    QCOMPARE(chat.lastMessagePreview, QString());
    QVERIFY(!chat.muted);
    QVERIFY(DemoChat::fromApi(chat, {}, std::nullopt).isGroup);

    // Counts with a fraction are cut like the admin level: 2.9 becomes 2, not 3.
    QCOMPARE(VeluntChat::fromJson(parse(R"({"id":"c9","unread_count":2.9})")).unreadCount, 2);
}

void TestUserAndChatRecords::chatRejectsBadInput_data()
{
    QTest::addColumn<QByteArray>("json");
    // The id is the one member a chat cannot do without. The other rows have a valid id, so the
    // wrong type of the second member is what makes them throw.
    QTest::newRow("no id") << QByteArray(R"({"title":"x"})");
    QTest::newRow("unread as text") << QByteArray(R"({"id":"c1","unread_count":"3"})");
    QTest::newRow("title number") << QByteArray(R"({"id":"c1","title":3})");
    QTest::newRow("kind bool") << QByteArray(R"({"id":"c1","kind":true})");
    QTest::newRow("preview list") << QByteArray(R"({"id":"c1","last_message_preview":[]})");
    QTest::newRow("muted text") << QByteArray(R"({"id":"c1","muted":"no"})");
    QTest::newRow("last_message_at number") << QByteArray(R"({"id":"c1","last_message_at":5})");
    QTest::newRow("last_read_message_id number")
        << QByteArray(R"({"id":"c1","last_read_message_id":5})");
}

void TestUserAndChatRecords::chatRejectsBadInput()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(
        VeluntFormatError, VeluntChat::fromJson(QJsonDocument::fromJson(json).object()));
}

void TestUserAndChatRecords::messageRejectsBadInput_data()
{
    QTest::addColumn<QByteArray>("json");
    // A message needs its own id, its chat and its sender; each of these rows leaves out exactly
    // one of the three.
    QTest::newRow("no id") << QByteArray(R"({"chat_id":"c1","sender_id":"u1"})");
    QTest::newRow("no chat id") << QByteArray(R"({"id":"m1","sender_id":"u1"})");
    QTest::newRow("no sender") << QByteArray(R"({"id":"m1","chat_id":"c1"})");
    // For rich_ranges, blocks and attachments the container itself must be an array or null, so
    // text, an object or a number throws. Unsuitable entries inside rich_ranges are handled more
    // mildly, see messageRichRanges.
    const char *wrongTypes[] = {
        R"("plain_text":1)",
        R"("reply_to_message_id":2)",
        R"("forwarded_from_message_id":{})",
        R"("rich_ranges":"x")",
        R"("rich_ranges":{})",
        R"("blocks":{})",
        R"("attachments":3)",
    };
    for (const char *member : wrongTypes) {
        QTest::newRow(member) << QByteArray(R"({"id":"m1","chat_id":"c1","sender_id":"u1",)")
                + member + '}';
    }
}

void TestUserAndChatRecords::messageRejectsBadInput()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(
        VeluntFormatError, VeluntMessage::fromJson(QJsonDocument::fromJson(json).object()));
}

void TestUserAndChatRecords::messageRichRanges_data()
{
    // The fragment goes between the last required member and the closing brace, so a row that is
    // not empty must begin with a comma.
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<int>("count");
    QTest::newRow("missing") << QByteArray() << 0;
    QTest::newRow("null") << QByteArray(R"(,"rich_ranges":null)") << 0;
    QTest::newRow("empty") << QByteArray(R"(,"rich_ranges":[])") << 0;
    // Of the entries 1, an object, "x" and null, just the object is kept, giving a count of 1, and
    // the others do not make the message throw.
    QTest::newRow("non-objects dropped")
        << QByteArray(R"(,"rich_ranges":[1,{"type":"spoiler","start":0,"end":2},"x",null])") << 1;
    // Empty objects count as ranges, because a range has a default for each of its members, as
    // richRangeJson shows. That is why [{},{}] gives 2.
    QTest::newRow("blocks and attachments accepted") << QByteArray(
        R"(,"blocks":[{"type":"paragraph"}],"attachments":null,"rich_ranges":[{},{}])")
                                                     << 2;
}

void TestUserAndChatRecords::messageRichRanges()
{
    QFETCH(QByteArray, members);
    QFETCH(int, count);
    const VeluntMessage message = VeluntMessage::fromJson(QJsonDocument::fromJson(
        QByteArray(R"({"id":"m1","chat_id":"c1","sender_id":"u1")") + members + '}')
                                                              .object());
    QCOMPARE(message.richRanges.size(), count);
    // The conversion must keep the count too: these ranges are all valid, so none may be lost
    // between the decoded message and the shown one.
    QCOMPARE(DemoMessage::fromApi(message, std::nullopt).ranges.size(), count);
}

void TestUserAndChatRecords::chatKindDecidesGroup_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("isGroup");
    // Only the exact text "direct" makes a chat a direct one. The comparison respects case and
    // does not trim, so "Direct" and "direct " are groups, as is "channel".
    QTest::newRow("direct") << QStringLiteral("direct") << false;
    QTest::newRow("Direct") << QStringLiteral("Direct") << true;
    QTest::newRow("direct with blank") << QStringLiteral("direct ") << true;
    QTest::newRow("group") << QStringLiteral("group") << true;
    QTest::newRow("channel") << QStringLiteral("channel") << true;
}

void TestUserAndChatRecords::chatKindDecidesGroup()
{
    QFETCH(QString, kind);
    QFETCH(bool, isGroup);
    // The record is filled in directly instead of through fromJson, so the result depends on the
    // conversion alone.
    VeluntChat chat;
    chat.id = QStringLiteral("c1");
    chat.kind = kind;
    QCOMPARE(DemoChat::fromApi(chat, {}, QStringLiteral("u1")).isGroup, isGroup);
}

void TestUserAndChatRecords::messageAuthor_data()
{
    // Qt Test compares the type of each streamed value with that of its column at run time. The
    // ids below must therefore be wrapped in std::optional<QString>; a bare QString would not
    // match.
    QTest::addColumn<std::optional<QString>>("currentUserId");
    QTest::addColumn<QString>("author");
    QTest::addColumn<bool>("mine");
    // The message in the test is sent by u1. When u1 is the current user, the author becomes the
    // marker "me"; otherwise the sender id is kept. With nobody signed in, no message counts as
    // one's own.
    QTest::newRow("own message") << std::optional<QString>(QStringLiteral("u1"))
                                 << QStringLiteral("me") << true;
    QTest::newRow("someone else") << std::optional<QString>(QStringLiteral("u2"))
                                  << QStringLiteral("u1") << false;
    QTest::newRow("signed out") << std::optional<QString>() << QStringLiteral("u1") << false;
}

void TestUserAndChatRecords::messageAuthor()
{
    QFETCH(std::optional<QString>, currentUserId);
    QFETCH(QString, author);
    QFETCH(bool, mine);
    const VeluntMessage message
        = VeluntMessage::fromJson(parse(R"({"id":"m1","chat_id":"c1","sender_id":"u1"})"));
    const DemoMessage demo = DemoMessage::fromApi(message, currentUserId);
    QCOMPARE(demo.author, author);
    QCOMPARE(demo.isMine(), mine);
}

void TestUserAndChatRecords::chatFromApiCarriesMessagesInOrder()
{
    // The current user passed below is u1, who sent m2 but not m1, so one conversion covers both
    // kinds of author. The messages also differ in that m1 has a range and m2 has a reply and a
    // forward.
    const VeluntChat chat = VeluntChat::fromJson(parse(R"({"id":"c5","kind":"direct",
        "title":"Ann","unread_count":4,"last_message_preview":"see you","muted":true})"));
    const QList<VeluntMessage> messages = {
        VeluntMessage::fromJson(parse(R"({"id":"m1","chat_id":"c5","sender_id":"u2",
            "plain_text":"hello","rich_ranges":[{"type":"spoiler","start":1,"end":3}]})")),
        VeluntMessage::fromJson(parse(R"({"id":"m2","chat_id":"c5","sender_id":"u1",
            "plain_text":"hi","reply_to_message_id":"m1","forwarded_from_message_id":"m0"})")),
    };
    const DemoChat demo = DemoChat::fromApi(chat, messages, QStringLiteral("u1"));
    QCOMPARE(demo.id, QStringLiteral("c5"));
    QCOMPARE(demo.title, QStringLiteral("Ann"));
    QVERIFY(!demo.isGroup);
    QCOMPARE(demo.unreadCount, 4);
    QCOMPARE(demo.lastMessagePreview, QStringLiteral("see you"));
    // Checked before the elements are read: a failed comparison leaves the function, so at(0) and
    // at(1) are not reached with too short a list.
    QCOMPARE(demo.messages.size(), 2);

    const DemoMessage &first = demo.messages.at(0);
    QCOMPARE(first.id, QStringLiteral("m1"));
    QCOMPARE(first.author, QStringLiteral("u2"));
    QCOMPARE(first.text, QStringLiteral("hello"));
    QVERIFY(!first.hasReplyTo() && !first.hasForwardedFrom());
    QCOMPARE(first.ranges.size(), 1);
    QCOMPARE(first.ranges.at(0).type, QStringLiteral("spoiler"));
    QCOMPARE(first.ranges.at(0).start, 1);
    QCOMPARE(first.ranges.at(0).end, 3);

    const DemoMessage &second = demo.messages.at(1);
    QCOMPARE(second.author, QStringLiteral("me"));
    QCOMPARE(second.replyToId, QStringLiteral("m1"));
    QCOMPARE(second.forwardedFromId, QStringLiteral("m0"));
    QVERIFY(second.ranges.isEmpty());
}

void TestUserAndChatRecords::richRangeJson()
{
    // An object without members is a valid range of type "style" from 0 to 0, with font and weight
    // unset.
    const DemoRichRange empty = DemoRichRange::fromJson({});
    QCOMPARE(empty.type, QStringLiteral("style"));
    QCOMPARE(empty.start, 0);
    QCOMPARE(empty.end, 0);
    QVERIFY(!empty.fontFamily && !empty.weight);

    // Positions are cut toward zero, 1.9 to 1 and -2.5 to -2. The decoder neither clamps negative
    // positions nor requires the end to follow the start.
    const DemoRichRange truncated
        = DemoRichRange::fromJson(parse(R"({"type":"spoiler","start":1.9,"end":-2.5})"));
    QCOMPARE(truncated.start, 1);
    QCOMPARE(truncated.end, -2);

    DemoRichRange spoiler;
    spoiler.type = QStringLiteral("spoiler");
    spoiler.start = 2;
    spoiler.end = 5;
    // Unset font_family and weight are left out of the JSON altogether, leaving three keys. With
    // both set there are five, as checked below.
    QCOMPARE(spoiler.toJson(), parse(R"({"type":"spoiler","start":2,"end":5})"));

    DemoRichRange styled = spoiler;
    styled.fontFamily = QStringLiteral("Comfortaa");
    styled.weight = QStringLiteral("bold");
    const QJsonObject json = styled.toJson();
    QCOMPARE(json.size(), 5);
    QCOMPARE(json.value(QStringLiteral("font_family")), QJsonValue(QStringLiteral("Comfortaa")));
    QCOMPARE(json.value(QStringLiteral("weight")), QJsonValue(QStringLiteral("bold")));
    QCOMPARE(DemoRichRange::fromJson(json), styled);
    QCOMPARE(DemoRichRange::fromJson(spoiler.toJson()), spoiler);
}

void TestUserAndChatRecords::richRangeRejectsWrongTypes()
{
    // Weight has to be text such as "bold", so the number 700 is rejected. Start and end must be
    // numbers; "1" in quotes is not converted.
    for (const char *json : { R"({"start":"1"})", R"({"end":true})", R"({"type":3})",
             R"({"font_family":1})", R"({"weight":700})" }) {
        QVERIFY_THROWS_EXCEPTION(VeluntFormatError, DemoRichRange::fromJson(parse(json)));
    }
    // A bad range is dropped from its message; the good ones stay.
    const VeluntMessage message = VeluntMessage::fromJson(parse(R"({"id":"m1","chat_id":"c1",
        "sender_id":"u1","rich_ranges":[{"start":"0"},{"type":"spoiler","start":0,"end":2}]})"));
    // The first range has a text as its start, which DemoRichRange::fromJson would refuse. Neither
    // decoding nor converting the message may throw for it, or one bad range would cost the reader
    // the whole message.
    const DemoMessage shown = DemoMessage::fromApi(message, std::nullopt);
    QCOMPARE(shown.ranges.size(), 1);
    QCOMPARE(shown.ranges.first().type, QStringLiteral("spoiler"));
}

void TestUserAndChatRecords::sampleChats()
{
    // The samples are fixed data, so ids, order and texts are compared literally, and any change
    // to them has to be repeated here.
    const QList<DemoChat> chats = DemoChat::samples();
    QCOMPARE(chats.size(), 2);

    const DemoChat &rudo = chats.at(0);
    QCOMPARE(rudo.id, QStringLiteral("c1"));
    QCOMPARE(rudo.title, QStringLiteral("Rudo"));
    QVERIFY(!rudo.isGroup);
    QCOMPARE(rudo.unreadCount, 0);
    QCOMPARE(rudo.lastMessagePreview, QString());
    QCOMPARE(rudo.messages.size(), 2);
    QCOMPARE(rudo.messages.at(0).id, QStringLiteral("m1"));
    QCOMPARE(rudo.messages.at(0).author, QStringLiteral("rudo"));
    // The Cyrillic literal is decoded from UTF-8 bytes, so this source file has to stay saved as
    // UTF-8 for the comparison to hold.
    QCOMPARE(rudo.messages.at(0).text, QString::fromUtf8("Привет! Я скинула книгу в облако."));
    QVERIFY(!rudo.messages.at(0).hasReplyTo());
    QCOMPARE(rudo.messages.at(1).id, QStringLiteral("m2"));
    QVERIFY(rudo.messages.at(1).isMine());
    QCOMPARE(rudo.messages.at(1).text, QString::fromUtf8("Вижу. Сейчас открою в библиотеке."));
    // The reply refers to m1, the message before it in the same chat, so the sample shows a reply
    // whose target exists.
    QCOMPARE(rudo.messages.at(1).replyToId, QStringLiteral("m1"));

    const DemoChat &core = chats.at(1);
    QCOMPARE(core.id, QStringLiteral("c2"));
    QCOMPARE(core.title, QStringLiteral("Velunt Core"));
    QVERIFY(core.isGroup);
    QCOMPARE(core.unreadCount, 0);
    QCOMPARE(core.messages.size(), 1);
    QCOMPARE(core.messages.at(0).id, QStringLiteral("m3"));
    QCOMPARE(core.messages.at(0).author, QStringLiteral("team"));
    QCOMPARE(core.messages.at(0).text, QString::fromUtf8("Новая сборка готовится к публикации."));

    // Covers both chats at once: the samples contain no formatting and no forwarded messages.
    for (const DemoChat &chat : chats) {
        for (const DemoMessage &message : chat.messages)
            QVERIFY(message.ranges.isEmpty() && !message.hasForwardedFrom());
    }
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc include has to follow
// the class, because it holds the meta-object code of a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestUserAndChatRecords)
#include "tst_user_and_chat_records.moc"
