/*
 * Drives a running development server over HTTP and its event channels and checks how chats
 * behave: sending, previews, unread counts, forwarding, access, body limits, paging and privacy.
 * One server process and three shared accounts, set up in initTestCase, serve the whole run, so
 * what one test stores stays visible to the next. The tests therefore make fresh chats, where
 * message counts can be exact, and compare account-wide lists before and after a step. Small
 * helpers turn an account, a chat id and a JSON body into one request, and the data functions feed
 * rows to the test of the same name. Where exact bytes or an upgrade answer matter, raw requests
 * replace the API client.
 */
#include "server/raw_http.h"
#include "server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QTest>

namespace {

// Builds a message body that the server accepts as it stands: the text is given once as plain text
// and once as a single paragraph block, with no ranges and no attachments. Tests derive bad or
// special bodies from it with insert(), which replaces the value of a key that is already there.
QJsonObject textMessage(const QString &text)
{
    return { { QStringLiteral("plain_text"), text },
        { QStringLiteral("blocks"),
            QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
                { QStringLiteral("text"), text } } } },
        { QStringLiteral("rich_ranges"), QJsonArray() },
        { QStringLiteral("attachments"), QJsonArray() } };
}

// A reply without an id, such as a refusal, gives an empty string here instead of an error, so
// callers that need a real id have to check the status first.
QString idOf(const Reply &reply)
{
    return reply.object().value(QStringLiteral("id")).toString();
}

// The data of each chunk of a body in chunked transfer encoding, up to the last
// (empty) chunk; nothing when the framing is broken or the last chunk missing.
std::optional<QList<QByteArray>> chunksOf(const QByteArray &body)
{
    QList<QByteArray> chunks;
    // Offset of the size line of the chunk being read. For the body 5, CRLF, hello, CRLF, 0, CRLF,
    // CRLF, the first pass finds its line end at 1, takes five bytes from offset 3 and moves on to
    // 10; there the size is 0 and the fifteen bytes are used up exactly.
    qsizetype at = 0;
    while (true) {
        const qsizetype lineEnd = body.indexOf("\r\n", at);
        bool hex = false;
        const qsizetype size = body.mid(at, lineEnd - at).toLongLong(&hex, 16);
        // The size counts only the data, so the line end before it and the one after it, two bytes
        // each, are added before anything is cut out. When the last chunk is missing, the offset
        // stands at the end of the body, no further line end is found and the result is nothing.
        if (lineEnd < 0 || !hex || body.size() < lineEnd + 2 + size + 2)
            return std::nullopt;
        // Only an announced size of zero ends the list, so the chunks gathered so far are returned
        // only once the sender has marked the body as complete.
        if (size == 0)
            return chunks;
        chunks.append(body.mid(lineEnd + 2, size));
        at = lineEnd + 2 + size + 2;
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first. That
// order matters: the first test expects exactly one unread notification for Bob, which holds only
// while no other test has sent him a message. A new test that writes to Bob belongs after it.
class ChatsTest : public QObject
{
    Q_OBJECT

private:
    // The counter is raised before it is used and goes into the address, so two accounts
    // registered under the same name still differ. The first account becomes alice.1 before the at
    // sign, the second bob.2. The last test takes this part of the address as the expected display
    // name.
    QString newEmail(const QString &name)
    {
        return QStringLiteral("%1.%2@chats.test").arg(name).arg(++m_accounts);
    }

    // Warns instead of failing, because the QVERIFY and QCOMPARE macros return without a value and
    // cannot stand in a function that returns one. The account is handed back even when
    // registration failed, and the tests that use it then fail on their own checks.
    TestAccount newAccount(const QString &name)
    {
        const TestAccount account = m_api.registerAccount(newEmail(name));
        if (account.accessToken.isEmpty() || account.id.isEmpty())
            qWarning("could not register %s", qPrintable(name));
        return account;
    }

    // A group chat with exactly these members, made through the test route.
    QString testChat(const QString &title, const QList<TestAccount> &members)
    {
        // Members are named by email and not by id, which is why a TestAccount with an empty id,
        // like the demo account the later tests build by hand, can still be put into a chat.
        QJsonArray emails;
        for (const TestAccount &member : members)
            emails.append(member.email);
        // The call carries no access token, so no member acts as the creator. It also joins people
        // whose privacy would refuse an ordinary invitation, which the group privacy test uses to
        // make two accounts mutual contacts.
        const Reply reply = m_api.post(QStringLiteral("/test/chats"),
            QJsonObject {
                { QStringLiteral("title"), title }, { QStringLiteral("member_emails"), emails } });
        if (reply.status != 200)
            qWarning("test chat answered %d", reply.status);
        return idOf(reply);
    }

    // Returns the whole reply and judges nothing, so it suits tests that expect a refusal. Where a
    // message is only needed as groundwork, sendText wraps it and warns when the status is not
    // 200.
    Reply send(const TestAccount &sender, const QString &chatId, const QJsonObject &body)
    {
        return m_api.post(
            QStringLiteral("/chats/%1/messages").arg(chatId), body, sender.accessToken);
    }

    QString sendText(const TestAccount &sender, const QString &chatId, const QString &text)
    {
        const Reply reply = send(sender, chatId, textMessage(text));
        if (reply.status != 200)
            qWarning("send answered %d", reply.status);
        return idOf(reply);
    }

    // The targets go out as a JSON array in the order given, and the forwarding test expects the
    // copies to come back in that same order.
    Reply forward(const TestAccount &sender, const QString &messageId, const QStringList &targets)
    {
        return m_api.post(QStringLiteral("/chats/forward"),
            QJsonObject { { QStringLiteral("message_id"), messageId },
                { QStringLiteral("target_chat_ids"), QJsonArray::fromStringList(targets) } },
            sender.accessToken);
    }

    // Gives the messages oldest first, so last() is the newest one. The status is dropped here; a
    // test that cares about a refusal calls m_api.get itself.
    QJsonArray messagesOf(const TestAccount &member, const QString &chatId)
    {
        return m_api.get(QStringLiteral("/chats/%1/messages").arg(chatId), member.accessToken)
            .array();
    }

    QJsonArray chatsOf(const TestAccount &account)
    {
        return m_api.get(QStringLiteral("/chats"), account.accessToken).array();
    }

    // The chat as the account's list shows it; empty when the list lacks it.
    QJsonObject listedChat(const TestAccount &account, const QString &chatId)
    {
        for (const QJsonValue &chat : chatsOf(account)) {
            if (chat.toObject().value(QStringLiteral("id")).toString() == chatId)
                return chat.toObject();
        }
        return {};
    }

    // The key names the channel: "user:" with an account id for what concerns one account, "chat:"
    // with a chat id for what happens in one chat. Tests open a channel before the action whose
    // events they compare, so that nothing is missed.
    bool openChannel(EventListener &channel, const QString &key, const TestAccount &account)
    {
        return channel.open(m_server->port(), key, account.accessToken);
    }

    // Created in initTestCase and owned for the rest of the run. The last test stops and starts
    // this same object, and raw requests and channels ask it for its port at each use.
    std::unique_ptr<DevServerProcess> m_server;
    ApiClient m_api;
    // Drawn when the test object is constructed, before initTestCase hands it to the server as the
    // password of the seeded demo account. Two later tests log in with it, so it has to stay the
    // same for the whole run.
    QString m_demoPassword = randomPassword();
    int m_accounts = 0;
    // The shared accounts keep the access tokens from their registration throughout the run. A
    // test that ends a session has to log in separately and end that one, or the tests after it
    // would be refused.
    TestAccount m_alice;
    TestAccount m_bob;
    TestAccount m_carol; // in no chat with Alice and Bob together

private slots:
    // The server has to be running before its base URL is read and the accounts are registered
    // through it. When a check fails here, Qt Test skips the tests that follow, so they do not run
    // against a server that never started.
    void initTestCase()
    {
        m_server = std::make_unique<DevServerProcess>(
            QStringList { QStringLiteral("--test-mode"), QStringLiteral("--seed-demo") },
            m_demoPassword);
        QVERIFY(m_server->start());
        m_api.setBaseUrl(m_server->baseUrl());
        m_alice = newAccount(QStringLiteral("alice"));
        m_bob = newAccount(QStringLiteral("bob"));
        m_carol = newAccount(QStringLiteral("carol"));
        QVERIFY(!m_carol.accessToken.isEmpty());
    }

    // Follows one message from Alice to Bob through each place that reports it: the reply, the
    // events, the chat list and the notifications, then marks it read and checks that the counts
    // drop and stay down. Carol's channel is the control: she is not in the chat and must hear
    // nothing.
    void messageReachesTheOtherMemberLiveAndStaysReadOnceMarked()
    {
        const QString chatId = testChat(QStringLiteral("Live"), { m_alice, m_bob });
        EventListener aliceUser, bobUser, bobChat, carolUser;
        QVERIFY(openChannel(aliceUser, QStringLiteral("user:") + m_alice.id, m_alice));
        QVERIFY(openChannel(bobUser, QStringLiteral("user:") + m_bob.id, m_bob));
        QVERIFY(openChannel(bobChat, QStringLiteral("chat:") + chatId, m_bob));
        QVERIFY(openChannel(carolUser, QStringLiteral("user:") + m_carol.id, m_carol));

        const Reply sent = send(m_alice, chatId, textMessage(QStringLiteral("Hello team")));
        QCOMPARE(sent.status, 200);
        const QJsonObject message = sent.object();
        QCOMPARE(message.value(QStringLiteral("chat_id")).toString(), chatId);
        QCOMPARE(message.value(QStringLiteral("sender_id")).toString(), m_alice.id);
        QCOMPARE(message.value(QStringLiteral("blocks")),
            textMessage(QStringLiteral("Hello team")).value(QStringLiteral("blocks")));
        // Both reference fields must be present as null in a plain message. A missing key would
        // give an undefined value, for which isNull() is false, so leaving the field out fails
        // here too.
        QVERIFY(message.value(QStringLiteral("reply_to_message_id")).isNull());
        QVERIFY(message.value(QStringLiteral("forwarded_from_message_id")).isNull());
        const QString messageId = idOf(sent);

        // Each channel is settled before its events are compared. This matters most for Carol,
        // whose list must be empty: read too early, it would be empty no matter what the server
        // sends.
        for (EventListener *channel : { &aliceUser, &bobUser, &bobChat, &carolUser })
            QVERIFY(channel->settle());
        // The whole list of events is compared, not just one field, so a repeated event or an
        // extra key fails as well. The chat channel announces only the ids; the text is not part
        // of the event.
        QCOMPARE(bobChat.ofType(QStringLiteral("chat.message.created")),
            QList<QJsonObject>(
                { { { QStringLiteral("type"), QStringLiteral("chat.message.created") },
                    { QStringLiteral("chat_id"), chatId },
                    { QStringLiteral("message_id"), messageId } } }));
        // Builds the exact event expected on a user channel. The preview is the same for both
        // members while the unread count belongs to the receiver: for the first message Bob gets 1
        // and Alice, who sent it, gets 0.
        const auto summary = [&chatId](const QString &preview, int unread) {
            return QJsonObject { { QStringLiteral("type"), QStringLiteral("chat.summary.updated") },
                { QStringLiteral("chat_id"), chatId },
                { QStringLiteral("last_message_preview"), preview },
                { QStringLiteral("unread_count"), unread } };
        };
        const auto notificationSummary = [](int unread) {
            return QJsonObject { { QStringLiteral("type"),
                                     QStringLiteral("notifications.summary.updated") },
                { QStringLiteral("unread_count"), unread } };
        };
        // The order is part of the check: the chat summary comes first and the notification count
        // after it. Events of another type would also fail here, because events() is compared
        // unfiltered.
        QCOMPARE(bobUser.events(),
            QList<QJsonObject>(
                { summary(QStringLiteral("Hello team"), 1), notificationSummary(1) }));
        // The sender learns the new preview with nothing unread, and no notification.
        QCOMPARE(
            aliceUser.events(), QList<QJsonObject>({ summary(QStringLiteral("Hello team"), 0) }));
        QVERIFY(carolUser.events().isEmpty());

        QJsonObject listed = listedChat(m_bob, chatId);
        // Bob is also in the chats that each new account gets, so finding this one at the front
        // shows that the list is ordered by latest activity.
        QCOMPARE(chatsOf(m_bob).first().toObject().value(QStringLiteral("id")).toString(), chatId);
        QCOMPARE(listed.value(QStringLiteral("title")).toString(), QStringLiteral("Live"));
        QCOMPARE(listed.value(QStringLiteral("unread_count")).toInt(), 1);
        QCOMPARE(listed.value(QStringLiteral("last_message_preview")).toString(),
            QStringLiteral("Hello team"));
        // The list must repeat the creation time of the message as the identical string, not
        // merely a time close to it.
        QCOMPARE(listed.value(QStringLiteral("last_message_at")).toString(),
            message.value(QStringLiteral("created_at")).toString());
        QCOMPARE(listed.value(QStringLiteral("muted")), QJsonValue(false));

        const Reply unread = m_api.get(
            QStringLiteral("/notifications?unread_only=true&limit=20"), m_bob.accessToken);
        QCOMPARE(unread.status, 200);
        // Exactly one is right only because Bob has received nothing before this test. The same
        // assumption stands behind the count of 1 in the summary event and in the notification
        // summary below.
        QCOMPARE(unread.array().size(), 1);
        const QJsonObject notification = unread.array().first().toObject();
        QCOMPARE(
            notification.value(QStringLiteral("kind")).toString(), QStringLiteral("chat.message"));
        QCOMPARE(notification.value(QStringLiteral("title")).toString(), QStringLiteral("Live"));
        QCOMPARE(
            notification.value(QStringLiteral("body")).toString(), QStringLiteral("Hello team"));
        QVERIFY(notification.value(QStringLiteral("read_at")).isNull());
        QCOMPARE(notification.value(QStringLiteral("payload"))
                     .toObject()
                     .value(QStringLiteral("chat_id"))
                     .toString(),
            chatId);
        const QJsonObject latest
            = m_api.get(QStringLiteral("/notifications/summary"), m_bob.accessToken).object();
        QCOMPARE(latest.value(QStringLiteral("unread_count")).toInt(), 1);
        QCOMPARE(latest.value(QStringLiteral("latest")).toObject(), notification);

        // A long text is cut to 120 characters in every preview.
        const QString longText = QString(100, QLatin1Char('a')) + QString(50, QLatin1Char('b'));
        const QString lastId = sendText(m_alice, chatId, longText);
        QCOMPARE(listedChat(m_bob, chatId).value(QStringLiteral("unread_count")).toInt(), 2);
        // The text has 100 times a and then 50 times b, so the expected preview is 100 a followed
        // by 20 b. The change of letter shows that the beginning is kept and where the cut falls.
        QCOMPARE(listedChat(m_bob, chatId).value(QStringLiteral("last_message_preview")).toString(),
            longText.left(120));

        // The events of the long message have to arrive before the list is cleared. Clearing first
        // could let them slip in behind it and spoil the exact comparison after the read mark.
        QVERIFY(bobUser.settle());
        bobUser.clear();
        // The request names no message: an empty body marks everything up to the newest message as
        // read, which is why last_read_message_id must become the id of the long text below.
        const Reply read = m_api.post(
            QStringLiteral("/chats/%1/read").arg(chatId), QJsonObject(), m_bob.accessToken);
        QCOMPARE(read.status, 200);
        QCOMPARE(read.object(), QJsonObject({ { QStringLiteral("ok"), true } }));
        QVERIFY(bobUser.settle());
        // One read mark clears two messages at once, so both counts go from 2 straight to 0 with a
        // single event each. The preview stays what it was, because reading changes only the
        // count.
        QCOMPARE(bobUser.events(),
            QList<QJsonObject>({ summary(longText.left(120), 0), notificationSummary(0) }));
        // The list is fetched twice to show that looking at it does not change the read state: the
        // second answer must match the first.
        for (int look = 0; look < 2; ++look) {
            listed = listedChat(m_bob, chatId);
            QCOMPARE(listed.value(QStringLiteral("unread_count")).toInt(), 0);
            QCOMPARE(listed.value(QStringLiteral("last_read_message_id")).toString(), lastId);
        }
        QCOMPARE(m_api.get(QStringLiteral("/notifications/summary"), m_bob.accessToken)
                     .object()
                     .value(QStringLiteral("unread_count"))
                     .toInt(),
            0);

        // A read mark that moves nothing announces nothing.
        bobUser.clear();
        QCOMPARE(m_api
                     .post(QStringLiteral("/chats/%1/read").arg(chatId), QJsonObject(),
                         m_bob.accessToken)
                     .status,
            200);
        QVERIFY(bobUser.settle());
        QCOMPARE(bobUser.events(), QList<QJsonObject>());

        // Only what came after the read mark counts again.
        const QString thirdId = sendText(m_alice, chatId, QStringLiteral("third"));
        // The chat holds three messages by now, but the first two lie before the read mark, so the
        // count is 1 and not 3.
        QCOMPARE(listedChat(m_bob, chatId).value(QStringLiteral("unread_count")).toInt(), 1);
        QStringList ids;
        for (const QJsonValue &stored : messagesOf(m_bob, chatId))
            ids.append(stored.toObject().value(QStringLiteral("id")).toString());
        QCOMPARE(ids, QStringList({ messageId, lastId, thirdId }));
    }

    // Chat lists, summary events and notifications all show a preview; none
    // of them may give a spoiler away. The message itself keeps its text.
    void previewsHideSpoilers_data()
    {
        // Each row gives a text, its ranges and the preview expected for them. The test sends
        // every row into a chat of its own, so the rows do not affect each other's previews.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonArray>("ranges");
        QTest::addColumn<QString>("preview");

        // A range counts characters from zero, with the start included and the end left out. In
        // "the butler did it" the word butler fills positions 4 to 9, so its range is 4 to 10. The
        // type is spoiler; other types do not hide text.
        const auto spoiler = [](const QJsonValue &start, const QJsonValue &end) {
            return QJsonObject { { QStringLiteral("type"), QStringLiteral("spoiler") },
                { QStringLiteral("start"), start }, { QStringLiteral("end"), end } };
        };
        // The six letters of butler become four blocks, and the 200 letters of the last row do
        // too. The mask has a fixed width, so the preview does not even give away how long the
        // hidden text is.
        QTest::newRow("one spoiler")
            << QStringLiteral("the butler did it") << QJsonArray { spoiler(4, 10) }
            << QStringLiteral("the ▒▒▒▒ did it");
        // The ranges are given out of order and share position 11. Together they cover 4 to 17,
        // the end of the text, and must give one mask; hiding them one by one would show two masks
        // or shift the second range.
        QTest::newRow("overlapping, to the end")
            << QStringLiteral("the butler did it") << QJsonArray { spoiler(11, 17), spoiler(4, 12) }
            << QStringLiteral("the ▒▒▒▒");
        // The style range spans all nine characters, yet only the spoiler's six are masked. Hiding
        // by the mere presence of a range would swallow the final word.
        QTest::newRow("a style range beside a spoiler")
            << QStringLiteral("butler ok")
            << QJsonArray { spoiler(0, 6),
                   QJsonObject { { QStringLiteral("type"), QStringLiteral("style") },
                       { QStringLiteral("start"), 0 }, { QStringLiteral("end"), 9 } } }
            << QStringLiteral("▒▒▒▒ ok");
        // The cut to 120 characters comes after hiding, so it cannot uncover anything.
        QTest::newRow("long text") << QStringLiteral("a ") + QString(200, QLatin1Char('s'))
                                   << QJsonArray { spoiler(2, 202) } << QStringLiteral("a ▒▒▒▒");
    }

    // Checks the same preview in three places that could each leak the text: the chat list, the
    // summary event and the newest notification. The stored message is read last, to show that
    // hiding touches only the previews.
    void previewsHideSpoilers()
    {
        QFETCH(QString, text);
        QFETCH(QJsonArray, ranges);
        QFETCH(QString, preview);
        const QString chatId = testChat(QStringLiteral("Mystery"), { m_alice, m_bob });
        EventListener bobUser;
        QVERIFY(openChannel(bobUser, QStringLiteral("user:") + m_bob.id, m_bob));
        QJsonObject body = textMessage(text);
        body.insert(QStringLiteral("rich_ranges"), ranges);
        const Reply sent = send(m_alice, chatId, body);
        QCOMPARE(sent.status, 200);

        QCOMPARE(listedChat(m_bob, chatId).value(QStringLiteral("last_message_preview")).toString(),
            preview);
        QVERIFY(bobUser.settle());
        const QList<QJsonObject> summaries = bobUser.ofType(QStringLiteral("chat.summary.updated"));
        // The user channel also carries a notification event for the message, so the summaries are
        // picked out by type before they are counted.
        QCOMPARE(summaries.size(), 1);
        QCOMPARE(
            summaries.first().value(QStringLiteral("last_message_preview")).toString(), preview);
        // Bob's unread notifications pile up from row to row, so their number says nothing here.
        // The test looks at the latest entry, which must belong to the message just sent.
        const QJsonObject latest
            = m_api.get(QStringLiteral("/notifications/summary"), m_bob.accessToken)
                  .object()
                  .value(QStringLiteral("latest"))
                  .toObject();
        QCOMPARE(latest.value(QStringLiteral("body")).toString(), preview);

        const QJsonObject stored = messagesOf(m_bob, chatId).last().toObject();
        // The full text and its ranges come back unchanged, so the reader's client has what it
        // needs to hide the spoiler and to reveal it on demand.
        QCOMPARE(stored.value(QStringLiteral("plain_text")).toString(), text);
        QCOMPARE(stored.value(QStringLiteral("rich_ranges")).toArray(), ranges);
    }

    // Rows describe requests that Carol makes. The placeholders in braces stand for ids that do
    // not exist until the test has made its chats, so the rows can be written before there is
    // anything to refer to.
    void outsidersCannotReachAChat_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail");
        // {chat} is Alice and Bob's chat, {message} a message there, {own} Carol's
        // chat and {ownMessage} a message in it.
        const QString notFound = QStringLiteral("chat_not_found");
        QTest::newRow("list messages")
            << QByteArray("GET") << QStringLiteral("/chats/{chat}/messages") << QJsonObject() << 404
            << notFound;
        // The answer is the same as for a real chat Carol is not in. An outsider therefore cannot
        // tell from the reply whether a chat id exists.
        QTest::newRow("unknown chat")
            << QByteArray("GET") << QStringLiteral("/chats/no-such-chat/messages") << QJsonObject()
            << 404 << notFound;
        QTest::newRow("send") << QByteArray("POST") << QStringLiteral("/chats/{chat}/messages")
                              << textMessage(QStringLiteral("let me in")) << 404 << notFound;
        QTest::newRow("mark read") << QByteArray("POST") << QStringLiteral("/chats/{chat}/read")
                                   << QJsonObject() << 404 << notFound;
        // The source is a message Carol cannot read and the target is her own chat. The refusal is
        // about the message, reported as not found, so forwarding is no way around the rule for
        // reading.
        QTest::newRow("forward out of the chat")
            << QByteArray("POST") << QStringLiteral("/chats/forward")
            << QJsonObject { { QStringLiteral("message_id"), QStringLiteral("{message}") },
                   { QStringLiteral("target_chat_ids"), QJsonArray { QStringLiteral("{own}") } } }
            << 404 << QStringLiteral("message_not_found");
        // Here the message is Carol's own, so only the second target is refused. Her own chat
        // stands first in the list on purpose of the check below: a server that copied target by
        // target would already have stored one there.
        QTest::newRow("forward into the chat")
            << QByteArray("POST") << QStringLiteral("/chats/forward")
            << QJsonObject { { QStringLiteral("message_id"), QStringLiteral("{ownMessage}") },
                   { QStringLiteral("target_chat_ids"),
                       QJsonArray { QStringLiteral("{own}"), QStringLiteral("{chat}") } } }
            << 403 << QStringLiteral("not_a_member");
    }

    void outsidersCannotReachAChat()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, detail);
        const QString chatId = testChat(QStringLiteral("Private"), { m_alice, m_bob });
        const QString ownChat = testChat(QStringLiteral("Carol's"), { m_carol });
        // Filling the map also sends one message into each chat, so both hold exactly one before
        // Carol's request. The counts at the end rest on that.
        const QMap<QString, QString> values {
            { QStringLiteral("{chat}"), chatId },
            { QStringLiteral("{message}"), sendText(m_alice, chatId, QStringLiteral("secret")) },
            { QStringLiteral("{own}"), ownChat },
            { QStringLiteral("{ownMessage}"), sendText(m_carol, ownChat, QStringLiteral("mine")) },
        };
        QByteArray json = QJsonDocument(body).toJson();
        // The keys contain both braces, so {own} does not match the beginning of {ownMessage} and
        // the order of replacement does not matter. The body is replaced as JSON text, which
        // reaches values nested in arrays without walking through them.
        for (auto it = values.begin(); it != values.end(); ++it) {
            path.replace(it.key(), it.value());
            json.replace(it.key().toUtf8(), it.value().toUtf8());
        }
        // The method comes from the row, so the general send is used instead of get or post. A GET
        // goes out without a body; the other methods send the filled-in JSON.
        const Reply reply = m_api.send(
            method, path, method == "GET" ? QByteArray() : json, bearer(m_carol.accessToken));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.detail().toString(), detail);
        // Nothing was stored anywhere, and the chat is not in Carol's list.
        QCOMPARE(messagesOf(m_alice, chatId).size(), 1);
        QCOMPARE(messagesOf(m_carol, ownChat).size(), 1);
        QVERIFY(listedChat(m_carol, chatId).isEmpty());
        // Bob still has the one unread message from the setup, so neither a message nor a read
        // mark from Carol has altered his count.
        QCOMPARE(listedChat(m_bob, chatId).value(QStringLiteral("unread_count")).toInt(), 1);
    }

    // A channel begins as an HTTP request that asks for an upgrade: status 101 accepts it, while a
    // refusal stays an ordinary answer with a JSON detail.
    void chatChannelIsOpenToMembersOnly()
    {
        const QString chatId = testChat(QStringLiteral("Channel"), { m_alice, m_bob });
        const QByteArray path = eventsPath(QStringLiteral("chat:") + chatId);
        // Alice gets in on the very path that Carol is refused below, which shows that the 404
        // comes from membership and not from a badly formed path.
        QCOMPARE(rawUpgrade(m_server->port(), path, m_alice.accessToken).status, 101);
        for (const QByteArray &refused :
            { path, eventsPath(QStringLiteral("chat:no-such-chat")) }) {
            const RawAnswer answer = rawUpgrade(m_server->port(), refused, m_carol.accessToken);
            QCOMPARE(answer.status, 404);
            QCOMPARE(answer.body.value(QStringLiteral("detail")).toString(),
                QStringLiteral("chat_not_found"));
        }
    }

    // Checks that a forward is all or nothing. Alice is in the first two chats and not in the
    // third, so one call can reach all its targets and a later one must fail on the second of
    // them.
    void forwardCopiesIntoEveryTargetOrIntoNone()
    {
        const QString team = testChat(QStringLiteral("Team"), { m_alice, m_bob });
        const QString side = testChat(QStringLiteral("Side"), { m_alice, m_carol });
        const QString others = testChat(QStringLiteral("Others"), { m_bob, m_carol });
        QJsonObject original = textMessage(QStringLiteral("forward me"));
        // The spoiler covers "forward", positions 0 to 6. A copy that lost its ranges would reveal
        // in the new chat what was hidden in the old one.
        original.insert(QStringLiteral("rich_ranges"),
            QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("spoiler") },
                { QStringLiteral("start"), 0 }, { QStringLiteral("end"), 7 } } });
        const Reply source = send(m_alice, team, original);
        QCOMPARE(source.status, 200);
        EventListener carolSide;
        QVERIFY(openChannel(carolSide, QStringLiteral("chat:") + side, m_carol));

        // The second target is the chat the message came from, which is allowed: it then holds the
        // original and its copy.
        const Reply copies = forward(m_alice, idOf(source), { side, team });
        QCOMPARE(copies.status, 200);
        QCOMPARE(copies.array().size(), 2);
        const QStringList targets { side, team };
        // Copy i belongs to target i, so the reply follows the order of the request. Each copy
        // names the original as its source and Alice, who forwarded it, as its sender.
        for (qsizetype i = 0; i < 2; ++i) {
            const QJsonObject copy = copies.array().at(i).toObject();
            QCOMPARE(copy.value(QStringLiteral("chat_id")).toString(), targets[i]);
            QCOMPARE(
                copy.value(QStringLiteral("forwarded_from_message_id")).toString(), idOf(source));
            QCOMPARE(copy.value(QStringLiteral("sender_id")).toString(), m_alice.id);
            for (const QString &key : { QStringLiteral("plain_text"), QStringLiteral("blocks"),
                     QStringLiteral("rich_ranges") })
                QCOMPARE(copy.value(key), original.value(key));
            QCOMPARE(messagesOf(m_alice, targets[i]).last().toObject(), copy);
        }
        QVERIFY(carolSide.settle());
        // The call made two copies, but this channel belongs to one chat and must announce only
        // the copy stored there.
        QCOMPARE(carolSide.ofType(QStringLiteral("chat.message.created")).size(), 1);
        QCOMPARE(carolSide.ofType(QStringLiteral("chat.message.created"))
                     .first()
                     .value(QStringLiteral("message_id"))
                     .toString(),
            copies.array().first().toObject().value(QStringLiteral("id")).toString());
        QCOMPARE(listedChat(m_carol, side).value(QStringLiteral("unread_count")).toInt(), 1);

        // One target Alice is not in refuses the whole forward.
        const Reply refused = forward(m_alice, idOf(source), { side, others });
        QCOMPARE(refused.status, 403);
        QCOMPARE(refused.detail().toString(), QStringLiteral("not_a_member"));
        // The side chat came first in the refused call and Alice may write there, yet it still
        // holds only the copy from before. Membership in each target has to be checked before the
        // first copy is stored.
        QCOMPARE(messagesOf(m_alice, side).size(), 1);
        // Bob reads this list because Alice is not in that chat and would be refused herself.
        QVERIFY(messagesOf(m_bob, others).isEmpty());

        const Reply malformed = m_api.post(QStringLiteral("/chats/forward"),
            QJsonObject { { QStringLiteral("message_id"), idOf(source) },
                { QStringLiteral("target_chat_ids"), side } },
            m_alice.accessToken);
        QCOMPARE(malformed.status, 422);
        QCOMPARE(malformed.detail().toString(), QStringLiteral("invalid_target_chat_ids"));
    }

    // Most rows take a valid body and spoil a single key, so that the detail in the answer can be
    // traced to that key. Rows with status 200 mark the accepted side of a limit, next to the
    // refusals just past it.
    void messageBodyRules_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("detail"); // the refusal; empty when accepted
        const QString text = QStringLiteral("text");
        // Starts from a valid message with the four-character text "text" and replaces or adds one
        // key. The ranges in the rows below are measured against that length of 4.
        const auto with = [&text](const QString &key, const QJsonValue &value) {
            QJsonObject body = textMessage(text);
            body.insert(key, value);
            return body;
        };
        QTest::newRow("text a number")
            << with(QStringLiteral("plain_text"), 5) << 422 << QStringLiteral("invalid_plain_text");
        QTest::newRow("blocks an object") << with(QStringLiteral("blocks"), QJsonObject()) << 422
                                          << QStringLiteral("invalid_blocks");
        QTest::newRow("ranges a text") << with(QStringLiteral("rich_ranges"), text) << 422
                                       << QStringLiteral("invalid_rich_ranges");
        QTest::newRow("attachments a bool") << with(QStringLiteral("attachments"), true) << 422
                                            << QStringLiteral("invalid_attachments");
        const auto range
            = [](const QJsonValue &type, const QJsonValue &start, const QJsonValue &end) {
                  return QJsonArray { QJsonObject { { QStringLiteral("type"), type },
                      { QStringLiteral("start"), start }, { QStringLiteral("end"), end } } };
              };
        const QString spoiler = QStringLiteral("spoiler");
        // A number written as a string is refused, not converted, even though "0" would make a
        // valid start.
        QTest::newRow("range start a text")
            << with(QStringLiteral("rich_ranges"), range(spoiler, QStringLiteral("0"), 2)) << 422
            << QStringLiteral("invalid_rich_ranges");
        QTest::newRow("range past the text") << with(QStringLiteral("rich_ranges"),
            range(spoiler, 1, 99)) << 422 << QStringLiteral("invalid_rich_ranges");
        QTest::newRow("range ending before it starts") << with(QStringLiteral("rich_ranges"),
            range(spoiler, 3, 1)) << 422 << QStringLiteral("invalid_rich_ranges");
        QTest::newRow("range of a fraction") << with(QStringLiteral("rich_ranges"),
            range(spoiler, 0.5, 2)) << 422 << QStringLiteral("invalid_rich_ranges");
        QTest::newRow("range of an unknown type")
            << with(QStringLiteral("rich_ranges"), range(QStringLiteral("link"), 0, 2)) << 422
            << QStringLiteral("invalid_rich_ranges");
        QTest::newRow("range not an object") << with(QStringLiteral("rich_ranges"),
            QJsonArray { 1 }) << 422 << QStringLiteral("invalid_rich_ranges");
        // The end may equal the length of the text: 0 to 4 covers all of it. Together with the
        // range that ends at 99 this separates a range that touches the end from one that runs
        // past it.
        QTest::newRow("whole-text spoiler")
            << with(QStringLiteral("rich_ranges"), range(spoiler, 0, 4)) << 200 << QString();
        QTest::newRow("block not an object") << with(QStringLiteral("blocks"), QJsonArray { 5 })
                                             << 422 << QStringLiteral("invalid_blocks");
        QTest::newRow("block with nested data") << with(QStringLiteral("blocks"),
            QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
                { QStringLiteral("text"), QJsonObject() } } })
                                                << 422 << QStringLiteral("invalid_blocks");
        // The plain text stays short and only the block is too long, by one character over 10,000.
        // The limit on the text alone would let this through, so blocks are measured on their own
        // and the refusal names them.
        QTest::newRow("blocks longer than a message") << with(QStringLiteral("blocks"),
            QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
                { QStringLiteral("text"), QString(10001, QLatin1Char('x')) } } })
                                                      << 422 << QStringLiteral("invalid_blocks");
        // Makes a number of equal blocks. With 9,000 control characters the text stays below the
        // character limit, but JSON writes each as six bytes, 54,000 in all, so a limit on
        // characters alone would not catch it.
        const auto paragraphs = [](qsizetype count, const QString &text,
                                    const QString &type = QStringLiteral("paragraph")) {
            QJsonArray blocks;
            for (qsizetype i = 0; i < count; ++i)
                blocks.append(QJsonObject {
                    { QStringLiteral("type"), type }, { QStringLiteral("text"), text } });
            return blocks;
        };
        QTest::newRow("block type past 32 characters")
            << with(QStringLiteral("blocks"), paragraphs(1, text, QString(33, QLatin1Char('p'))))
            << 422 << QStringLiteral("invalid_blocks");
        // 9,000 characters that JSON writes as six bytes each.
        QTest::newRow("blocks past their bytes")
            << with(QStringLiteral("blocks"), paragraphs(1, QString(9000, QChar(1)))) << 422
            << QStringLiteral("invalid_blocks");
        // Each range is valid for itself, 0 to 4 with a style, but a thousand font names of 300
        // characters come to over 300,000 bytes. The message is therefore refused for its total
        // size with 413 and not for a malformed range with 422.
        QJsonArray styledRanges;
        for (int i = 0; i < 1000; ++i)
            styledRanges.append(QJsonObject { { QStringLiteral("type"), QStringLiteral("style") },
                { QStringLiteral("start"), 0 }, { QStringLiteral("end"), 4 },
                { QStringLiteral("font_family"), QString(300, QLatin1Char('f')) } });
        QTest::newRow("message past its bytes") << with(QStringLiteral("rich_ranges"), styledRanges)
                                                << 413 << QStringLiteral("message_too_large");
        // Puts the largest accepted parts into one message: 10,000 characters of text, 100 blocks
        // of 100 characters and 1,000 ranges. It has to pass, so the limit on the whole message
        // must leave room for the separate limits to be reached together.
        QJsonObject largest = textMessage(QString(10000, QLatin1Char('x')));
        largest.insert(QStringLiteral("blocks"), paragraphs(100, QString(100, QLatin1Char('y'))));
        QJsonArray spoilers;
        // One range per character, the last from 999 to 1000, so all of them lie inside the text
        // and only their number is being tested.
        for (int i = 0; i < 1000; ++i)
            spoilers.append(QJsonObject { { QStringLiteral("type"), QStringLiteral("spoiler") },
                { QStringLiteral("start"), i }, { QStringLiteral("end"), i + 1 } });
        largest.insert(QStringLiteral("rich_ranges"), spoilers);
        QTest::newRow("longest text, most blocks and ranges") << largest << 200 << QString();
        QTest::newRow("attachment without an id") << with(QStringLiteral("attachments"),
            QJsonArray { QJsonObject { { QStringLiteral("name"), QStringLiteral("a.txt") } } })
                                                  << 422 << QStringLiteral("invalid_attachments");
        QTest::newRow("reply id a number") << with(QStringLiteral("reply_to_message_id"), 7) << 422
                                           << QStringLiteral("invalid_reply_to_message_id");
        // The placeholder becomes the id of a real message in another chat. It is refused with the
        // same detail as an id that does not exist, so the reply does not reveal that the message
        // is there.
        QTest::newRow("reply into another chat") << with(QStringLiteral("reply_to_message_id"),
            QStringLiteral("{elsewhere}")) << 422 << QStringLiteral("invalid_reply_to_message_id");
        QTest::newRow("reply to an unknown message") << with(QStringLiteral("reply_to_message_id"),
            QStringLiteral("nothing")) << 422 << QStringLiteral("invalid_reply_to_message_id");
        QTest::newRow("blank text")
            << textMessage(QStringLiteral(" \n\t ")) << 422 << QStringLiteral("empty_message");
        // Missing keys count as empty and are not reported as invalid: a body without any of them
        // fails only because there is nothing to send.
        QTest::newRow("no members at all")
            << QJsonObject() << 422 << QStringLiteral("empty_message");
        QTest::newRow("10,001 characters") << textMessage(QString(10001, QLatin1Char('x'))) << 422
                                           << QStringLiteral("message_too_long");
        QTest::newRow("10,000 characters")
            << textMessage(QString(10000, QLatin1Char('x'))) << 200 << QString();
        // An attachment alone is enough to make a message, while the same empty text without one
        // would be refused. The placeholder is exchanged for the id of a file that the test
        // uploads for Alice.
        QTest::newRow("attachment without text")
            << QJsonObject { { QStringLiteral("plain_text"), QString() },
                   { QStringLiteral("attachments"),
                       QJsonArray { QJsonObject {
                           { QStringLiteral("id"), QStringLiteral("{own file}") } } } } }
            << 200 << QString();
        QTest::newRow("attachment of no file of the sender's") << QJsonObject {
            { QStringLiteral("plain_text"), QString() },
            { QStringLiteral("attachments"),
                QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("f1") } } } }
        } << 403 << QStringLiteral("attachment_not_owned");
        QTest::newRow("reply in the same chat") << with(QStringLiteral("reply_to_message_id"),
            QStringLiteral("{here}")) << 200 << QString();
    }

    // Fills in the placeholders of the row, sends the body once and compares what the chat holds
    // with what it held before. An accepted message must be stored exactly as it was answered, and
    // a refused one must leave no trace.
    void messageBodyRules()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, detail);
        const QString chatId = testChat(QStringLiteral("Rules"), { m_alice, m_bob });
        const QString elsewhere = testChat(QStringLiteral("Elsewhere"), { m_alice, m_bob });
        // A reply id that is not a string gives an empty text here and matches neither
        // placeholder, so the row with the number 7 is sent as it was written.
        const QString reply = body.value(QStringLiteral("reply_to_message_id")).toString();
        if (reply == QLatin1String("{here}") || reply == QLatin1String("{elsewhere}"))
            body.insert(QStringLiteral("reply_to_message_id"),
                sendText(m_alice, reply == QLatin1String("{here}") ? chatId : elsewhere,
                    QStringLiteral("first")));
        QJsonArray attachments = body.value(QStringLiteral("attachments")).toArray();
        if (!attachments.isEmpty()
            && attachments.first().toObject().value(QStringLiteral("id"))
                == QLatin1String("{own file}")) {
            const RawReply upload
                = uploadCloudFile(m_server->port(), m_alice.accessToken, "own.txt", "own");
            QCOMPARE(upload.status, 201);
            // Puts the id of the uploaded file in place of the placeholder. The array is a copy of
            // the one in the body, so it has to be inserted again or the change would never be
            // sent.
            attachments[0] = QJsonObject { { QStringLiteral("id"),
                QJsonDocument::fromJson(upload.body).object().value(QStringLiteral("id")) } };
            body.insert(QStringLiteral("attachments"), attachments);
        }
        // Counted only after the placeholders are filled in, because replying in the same chat
        // stores a first message there. Counted earlier, that message would look like a result of
        // the request under test.
        const qsizetype before = messagesOf(m_alice, chatId).size();

        const Reply answer = send(m_alice, chatId, body);
        QCOMPARE(answer.status, status);
        const QJsonArray stored = messagesOf(m_alice, chatId);
        if (status == 200) {
            QCOMPARE(stored.size(), before + 1);
            QCOMPARE(stored.last().toObject(), answer.object());
            QCOMPARE(answer.object().value(QStringLiteral("plain_text")),
                body.value(QStringLiteral("plain_text")));
            // Both sides are read as strings, so null in the answer and a key missing from the
            // body compare as equal empty texts when the message is no reply.
            QCOMPARE(answer.object().value(QStringLiteral("reply_to_message_id")).toString(),
                body.value(QStringLiteral("reply_to_message_id")).toString());
        } else {
            QCOMPARE(answer.detail().toString(), detail);
            QCOMPARE(stored.size(), before);
        }
    }

    // A block is kept as its type and text; whatever else it brings, a
    // megabyte of padding included, is not stored for every reader.
    void blocksKeepOnlyTheirTypeAndText()
    {
        const QString chatId = testChat(QStringLiteral("Blocks"), { m_alice, m_bob });
        QJsonObject body = textMessage(QStringLiteral("hi"));
        body.insert(QStringLiteral("blocks"),
            QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
                { QStringLiteral("text"), QStringLiteral("hi") },
                { QStringLiteral("pad"), QString(1000000, QLatin1Char('x')) } } });
        // The padding alone is a million characters, far more than the ranges that
        // messageBodyRules expects to be refused for size. Acceptance shows that members which are
        // dropped do not count against the limits.
        const Reply sent = send(m_alice, chatId, body);
        QCOMPARE(sent.status, 200);
        const QJsonObject kept { { QStringLiteral("type"), QStringLiteral("paragraph") },
            { QStringLiteral("text"), QStringLiteral("hi") } };
        const QJsonArray answered = sent.object().value(QStringLiteral("blocks")).toArray();
        const QJsonArray listed
            = messagesOf(m_bob, chatId).last().toObject().value(QStringLiteral("blocks")).toArray();
        // The sender's answer and the list that Bob reads are checked alike, so the padding may
        // not come back through either of them.
        for (const QJsonArray &blocks : { answered, listed }) {
            QCOMPARE(blocks.size(), 1);
            QCOMPARE(blocks.first().toObject().keys(), kept.keys());
            QCOMPARE(blocks.first().toObject(), kept);
        }
    }

    // A chat's list goes out in chunks, a page of messages each, that together
    // are the compact JSON array of the whole list, oldest first.
    void messageListIsSentInPages()
    {
        const QString chatId = testChat(QStringLiteral("Pages"), { m_alice, m_bob });
        // Uses a raw request, because the framing of the chunks has to stay visible. The path is
        // written out with its /api prefix, which the paths given to m_api leave out, and the
        // connection is closed after the answer.
        const auto rawList = [&] {
            return rawRequest(m_server->port(),
                requestHead("GET", "/api/chats/" + chatId.toLatin1() + "/messages",
                    "Authorization: Bearer " + m_bob.accessToken.toLatin1()
                        + "\r\nConnection: close\r\n"));
        };
        const RawReply empty = rawList();
        QCOMPARE(empty.status, 200);
        // An empty chat still answers in chunks that join to an empty array. Broken framing is
        // turned into an empty text here, which differs from the two brackets and so fails the
        // comparison.
        QCOMPARE(chunksOf(empty.body).value_or(QList<QByteArray>()).join(), QByteArray("[]"));

        QList<QJsonObject> sent;
        for (int i = 0; i < 30; ++i) {
            // The letter changes with each message and starts over after 26, so messages 0 and 26
            // share a text and are told apart by their ids. The text goes out twice, as plain text
            // and as a block, which makes about 20 KB per message.
            QJsonObject body = textMessage(QString(10000, QLatin1Char('a' + i % 26)));
            const Reply reply = send(m_alice, chatId, body);
            QCOMPARE(reply.status, 200);
            sent.append(reply.object());
        }
        const RawReply list = rawList();
        QCOMPARE(list.status, 200);
        QVERIFY(list.head.toLower().contains("transfer-encoding: chunked"));
        // A chunked answer carries no Content-Length, since its size is not known when the head is
        // sent; -1 stands for the absent header.
        QCOMPARE(list.contentLength, -1);
        const std::optional<QList<QByteArray>> chunks = chunksOf(list.body);
        QVERIFY(chunks);
        // 30 messages of about 20 KB: at least three pages, and the closing bracket.
        QVERIFY2(chunks->size() >= 4, qPrintable(QString::number(chunks->size())));
        const QByteArray text = chunks->join();
        const QJsonArray messages = QJsonDocument::fromJson(text).array();
        // Parsing the joined text and writing it again must give the same bytes. This catches a
        // missing comma between two pages, stray spaces and a lost bracket; text that does not
        // parse would be written back as an empty array and differ as well.
        QCOMPARE(text, QJsonDocument(messages).toJson(QJsonDocument::Compact));
        QCOMPARE(messages.size(), sent.size());
        for (qsizetype i = 0; i < sent.size(); ++i)
            QCOMPARE(messages[i].toObject(), sent[i]);
    }

    // A session that ended reads and sends no messages.
    void endedSessionReachesNoChat()
    {
        const QString chatId = testChat(QStringLiteral("Ended"), { m_alice, m_bob });
        sendText(m_alice, chatId, QStringLiteral("before"));
        // Logs Bob in a second time and ends that session only. His shared token stays valid,
        // which the tests after this one depend on.
        const QString ended = m_api.login(m_bob.email, m_bob.password)
                                  .object()
                                  .value(QStringLiteral("access_token"))
                                  .toString();
        QCOMPARE(m_api.post(QStringLiteral("/auth/logout"), QJsonObject(), ended).status, 200);
        const Reply list = m_api.get(QStringLiteral("/chats/%1/messages").arg(chatId), ended);
        QCOMPARE(list.status, 401);
        // An account with Bob's email and id but the token of the ended session, so the token is
        // the one thing that can cause the 401.
        QCOMPARE(send(TestAccount { m_bob.email, {}, ended, m_bob.id }, chatId,
                     textMessage(QStringLiteral("after")))
                     .status,
            401);
        QCOMPARE(messagesOf(m_alice, chatId).size(), 1);
    }

    void createdChatHasItsCreatorAsOnlyMember()
    {
        // Sends a valid body in which the given changes replace single keys. The member it names
        // does not exist, and creation is still expected to succeed, so unknown ids are passed
        // over and the creator is left as the only member.
        const auto create = [this](const QJsonObject &changes) {
            QJsonObject body { { QStringLiteral("title"), QStringLiteral("Notes") },
                { QStringLiteral("kind"), QStringLiteral("group") },
                { QStringLiteral("member_ids"), QJsonArray { QStringLiteral("no-such-user") } },
                { QStringLiteral("permissions"), QJsonObject() } };
            for (auto it = changes.begin(); it != changes.end(); ++it)
                body.insert(it.key(), it.value());
            return m_api.post(QStringLiteral("/chats"), body, m_alice.accessToken);
        };
        const Reply created
            = create({ { QStringLiteral("title"), QStringLiteral("  Velunt Notes ") } });
        QCOMPARE(created.status, 200);
        // The complete object is compared, so an additional or missing key fails. A chat without
        // messages has an empty text as preview but null for the time and the read mark; the
        // spaces around the title are gone.
        QCOMPARE(created.object(),
            QJsonObject({ { QStringLiteral("id"), idOf(created) },
                { QStringLiteral("kind"), QStringLiteral("group") },
                { QStringLiteral("title"), QStringLiteral("Velunt Notes") },
                { QStringLiteral("unread_count"), 0 },
                { QStringLiteral("last_message_preview"), QString() },
                { QStringLiteral("last_message_at"), QJsonValue::Null },
                { QStringLiteral("last_read_message_id"), QJsonValue::Null },
                { QStringLiteral("muted"), false } }));
        QCOMPARE(chatsOf(m_alice).first().toObject(), created.object());
        QCOMPARE(
            m_api.get(QStringLiteral("/chats/%1/messages").arg(idOf(created)), m_bob.accessToken)
                .status,
            404);
        // A title of 80 characters is the longest accepted one; the list below refuses 81. This
        // also stores another chat, so the count that the refusals are measured against is taken
        // after it.
        QCOMPARE(
            create({ { QStringLiteral("title"), QString(80, QLatin1Char('t')) } }).status, 200);

        const QList<std::pair<QJsonObject, QString>> refusals {
            { { { QStringLiteral("title"), QStringLiteral("   ") } },
                QStringLiteral("invalid_title") },
            { { { QStringLiteral("title"), QString(81, QLatin1Char('t')) } },
                QStringLiteral("invalid_title") },
            { { { QStringLiteral("title"), 12 } }, QStringLiteral("invalid_title") },
            { { { QStringLiteral("kind"), QStringLiteral("direct") } },
                QStringLiteral("invalid_kind") },
            { { { QStringLiteral("member_ids"), QStringLiteral("x") } },
                QStringLiteral("invalid_member_ids") },
        };
        const qsizetype chats = chatsOf(m_alice).size();
        for (const auto &[changes, detail] : refusals) {
            const Reply refused = create(changes);
            QCOMPARE(refused.status, 422);
            QCOMPARE(refused.detail().toString(), detail);
        }
        QCOMPARE(chatsOf(m_alice).size(), chats);
    }

    // A direct chat takes a message only when the recipient's privacy lets
    // the sender write; group chats are not bound by it.
    void directMessagesFollowTheRecipientsPrivacy()
    {
        const Reply demoLogin = m_api.login(QStringLiteral("demo@velunt.local"), m_demoPassword);
        QCOMPARE(demoLogin.status, 200);
        const TestAccount demo { QStringLiteral("demo@velunt.local"), m_demoPassword,
            demoLogin.object().value(QStringLiteral("access_token")).toString(), {} };
        // Finds the account's direct chat by its kind. New accounts are given one with the demo
        // account and no test here makes another, so the first match is the right one; an empty
        // text means there is none.
        const auto directWithDemo = [this](const TestAccount &account) {
            for (const QJsonValue &chat : chatsOf(account)) {
                if (chat.toObject().value(QStringLiteral("kind")).toString() == u"direct")
                    return chat.toObject().value(QStringLiteral("id")).toString();
            }
            return QString();
        };
        const QString aliceDirect = directWithDemo(m_alice);
        const QString bobDirect = directWithDemo(m_bob);
        QVERIFY(!aliceDirect.isEmpty() && !bobDirect.isEmpty());
        // Makes the demo account share a group with both senders, which the row for mutual chats
        // needs. The same group shows in each row that group messages pass whatever the privacy
        // says.
        const QString group = testChat(QStringLiteral("Privacy"), { m_alice, m_bob, demo });

        // The two statuses are what Alice and Bob should get in their own direct chats under the
        // same setting. A list that names only Alice must treat them differently, so a server that
        // ignored the list would fail for one of them.
        struct Case
        {
            const char *name;
            QJsonObject privacy;
            int aliceStatus;
            int bobStatus;
        };
        const QJsonArray onlyAlice { m_alice.id };
        const QList<Case> cases {
            { "nobody", { { QStringLiteral("message_mode"), QStringLiteral("nobody") } }, 403,
                403 },
            { "denylist",
                { { QStringLiteral("message_mode"), QStringLiteral("denylist") },
                    { QStringLiteral("message_deny_user_ids"), onlyAlice } },
                403, 200 },
            { "allowlist",
                { { QStringLiteral("message_mode"), QStringLiteral("allowlist") },
                    { QStringLiteral("message_allow_user_ids"), onlyAlice } },
                200, 403 },
            // Both share the group above with the demo account.
            { "mutual_chats",
                { { QStringLiteral("message_mode"), QStringLiteral("mutual_chats") } }, 200, 200 },
            { "everyone", { { QStringLiteral("message_mode"), QStringLiteral("everyone") } }, 200,
                200 },
        };
        for (const Case &row : cases) {
            // A new setting applies to chats that already exist and from the next message on, with
            // no new login. The last row leaves the demo account open to everyone.
            QCOMPARE(m_api.patch(QStringLiteral("/profile/privacy"), row.privacy, demo.accessToken)
                         .status,
                200);
            const Reply fromAlice = send(m_alice, aliceDirect, textMessage(QStringLiteral("hi")));
            const Reply fromBob = send(m_bob, bobDirect, textMessage(QStringLiteral("hi")));
            QVERIFY2(
                fromAlice.status == row.aliceStatus && fromBob.status == row.bobStatus, row.name);
            if (row.aliceStatus == 403)
                QCOMPARE(fromAlice.detailCode(), QStringLiteral("message_privacy_restricted"));
            QCOMPARE(send(m_alice, group, textMessage(QStringLiteral("group"))).status, 200);
        }
    }

    // Nobody is put into a group against their message privacy; the community
    // every account is in makes no one a mutual contact.
    void groupsTakeOnlyMembersTheirPrivacyLetsIn()
    {
        // Fresh accounts are needed here: Dave and Erin may share nothing but the community at the
        // start, or the row for mutual chats would be accepted.
        const TestAccount dave = newAccount(QStringLiteral("dave"));
        const TestAccount erin = newAccount(QStringLiteral("erin"));
        const TestAccount frank = newAccount(QStringLiteral("frank"));
        const auto create = [&](const QList<TestAccount> &members) {
            QJsonArray ids;
            for (const TestAccount &member : members)
                ids.append(member.id);
            return m_api.post(QStringLiteral("/chats"),
                QJsonObject { { QStringLiteral("title"), QStringLiteral("Invited") },
                    { QStringLiteral("member_ids"), ids } },
                dave.accessToken);
        };
        const QJsonArray onlyDave { dave.id };
        const QJsonArray onlyFrank { frank.id };
        struct Case
        {
            const char *name;
            QJsonObject privacy;
            int status;
        };
        // The order of the rows matters. The accepted ones come last, because each puts Dave and
        // Erin into a common group, after which mutual chats would let Dave in and the 403
        // expected of that row would be wrong.
        const QList<Case> cases {
            { "nobody", { { QStringLiteral("message_mode"), QStringLiteral("nobody") } }, 403 },
            { "deny list naming the creator",
                { { QStringLiteral("message_mode"), QStringLiteral("denylist") },
                    { QStringLiteral("message_deny_user_ids"), onlyDave } },
                403 },
            { "allow list without the creator",
                { { QStringLiteral("message_mode"), QStringLiteral("allowlist") },
                    { QStringLiteral("message_allow_user_ids"), onlyFrank } },
                403 },
            { "mutual chats, only the community shared",
                { { QStringLiteral("message_mode"), QStringLiteral("mutual_chats") } }, 403 },
            { "deny list naming another",
                { { QStringLiteral("message_mode"), QStringLiteral("denylist") },
                    { QStringLiteral("message_deny_user_ids"), onlyFrank } },
                200 },
            { "allow list naming the creator",
                { { QStringLiteral("message_mode"), QStringLiteral("allowlist") },
                    { QStringLiteral("message_allow_user_ids"), onlyDave } },
                200 },
        };
        for (const Case &row : cases) {
            QCOMPARE(m_api.patch(QStringLiteral("/profile/privacy"), row.privacy, erin.accessToken)
                         .status,
                200);
            // All three accounts collect groups as rows are accepted, so each row compares with
            // the counts just before its own request.
            const qsizetype daveChats = chatsOf(dave).size();
            const qsizetype erinChats = chatsOf(erin).size();
            const qsizetype frankChats = chatsOf(frank).size();
            // Frank's privacy lets anyone in; Erin's decides for the whole chat.
            const Reply reply = create({ frank, erin });
            QVERIFY2(reply.status == row.status, row.name);
            // One refusing member stops the whole chat: with 403 nobody's list grows, not even
            // that of Frank, who would have let Dave in. With 200 all three lists grow by one.
            const qsizetype added = row.status == 200 ? 1 : 0;
            if (row.status == 403)
                QCOMPARE(reply.detailCode(), QStringLiteral("message_privacy_restricted"));
            QCOMPARE(chatsOf(dave).size(), daveChats + added);
            QCOMPARE(chatsOf(erin).size(), erinChats + added);
            QCOMPARE(chatsOf(frank).size(), frankChats + added);
        }

        // A group the two already share makes them mutual.
        const TestAccount gwen = newAccount(QStringLiteral("gwen"));
        const QJsonObject mutual { { QStringLiteral("message_mode"),
            QStringLiteral("mutual_chats") } };
        QCOMPARE(
            m_api.patch(QStringLiteral("/profile/privacy"), mutual, gwen.accessToken).status, 200);
        // The same call is made twice, before and after the shared group. Only the group made
        // between them differs, so it alone explains the change from 403 to 200. The test route
        // can make it although Gwen's privacy has just refused Dave.
        QCOMPARE(create({ gwen }).status, 403);
        QVERIFY(!testChat(QStringLiteral("Met"), { dave, gwen }).isEmpty());
        QCOMPARE(create({ gwen }).status, 200);
    }

    // Checks what a new account finds on its first look: a group for everybody and a direct chat
    // with the demo account. It also covers how the direct chat is titled and that seeding does
    // not repeat when the server restarts.
    void newAccountsJoinTheCommunityAndMeetTheDemoAccount()
    {
        const TestAccount dora = newAccount(QStringLiteral("dora"));
        const Reply demoLogin = m_api.login(QStringLiteral("demo@velunt.local"), m_demoPassword);
        QCOMPARE(demoLogin.status, 200);
        const TestAccount demo { QStringLiteral("demo@velunt.local"), m_demoPassword,
            demoLogin.object().value(QStringLiteral("access_token")).toString(), {} };

        QStringList kinds, titles;
        QString directId, communityId;
        for (const QJsonValue &value : chatsOf(dora)) {
            const QJsonObject chat = value.toObject();
            kinds.append(chat.value(QStringLiteral("kind")).toString());
            titles.append(chat.value(QStringLiteral("title")).toString());
            (kinds.last() == QLatin1String("direct") ? directId : communityId)
                = chat.value(QStringLiteral("id")).toString();
            // History from before joining does not count as unread.
            QCOMPARE(chat.value(QStringLiteral("unread_count")).toInt(), 0);
        }
        // The order of the two chats is not at issue, so both lists are sorted before the
        // comparison. Sorting by character code puts the capital letter before the small one,
        // hence the order of the expected titles.
        kinds.sort();
        titles.sort();
        QCOMPARE(kinds, QStringList({ QStringLiteral("direct"), QStringLiteral("group") }));
        QCOMPARE(
            titles, QStringList({ QStringLiteral("Velunt Community"), QStringLiteral("demo") }));

        // The demo account sees Dora's best display name as the direct chat's title.
        const QString localPart = dora.email.section(QLatin1Char('@'), 0, 0);
        // The title follows a ranking that the steps below climb: first the part of the email
        // before the at sign, then the first name once it is set, and finally the username, which
        // wins although the first name is still there.
        QCOMPARE(listedChat(demo, directId).value(QStringLiteral("title")).toString(), localPart);
        m_api.send("PATCH", QStringLiteral("/profile"),
            QJsonDocument(QJsonObject { { QStringLiteral("first_name"), QStringLiteral("Dora") } })
                .toJson(),
            bearer(dora.accessToken));
        QCOMPARE(listedChat(demo, directId).value(QStringLiteral("title")).toString(),
            QStringLiteral("Dora"));
        m_api.send("PATCH", QStringLiteral("/profile"),
            QJsonDocument(QJsonObject { { QStringLiteral("username"), QStringLiteral("dora_d") } })
                .toJson(),
            bearer(dora.accessToken));
        QCOMPARE(listedChat(demo, directId).value(QStringLiteral("title")).toString(),
            QStringLiteral("dora_d"));

        // The demo account's welcome waits unread in the community chat.
        const QJsonObject community = listedChat(demo, communityId);
        // The same message counts as unread for the demo account and as read for Dora, who joined
        // after it was written. The count of 1 also relies on no test here posting to the
        // community.
        QCOMPARE(community.value(QStringLiteral("unread_count")).toInt(), 1);
        const QJsonArray welcome = messagesOf(demo, communityId);
        QCOMPARE(welcome.size(), 1);
        QCOMPARE(welcome.first().toObject().value(QStringLiteral("sender_id")).toString(),
            QStringLiteral("velunt"));

        // A restart neither repeats the welcome nor duplicates any chat.
        const qsizetype demoChats = chatsOf(demo).size();
        // Stops and starts the same server. The requests below go on with the base URL and the
        // tokens from before, so accounts, sessions and chats have to outlast the restart.
        m_server->stop();
        QVERIFY(m_server->start());
        QCOMPARE(messagesOf(demo, communityId).size(), 1);
        QCOMPARE(chatsOf(demo).size(), demoChats);
        QCOMPARE(chatsOf(dora).size(), 2);
    }
};

// Runs the tests with a plain core application, without any user interface. The generated file
// included after it is needed because the class with Q_OBJECT is declared in a source file and not
// in a header.
QTEST_GUILESS_MAIN(ChatsTest)
#include "tst_chats.moc"
