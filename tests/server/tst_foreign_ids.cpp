// Nothing of one user is reached through another user's request, nor through
// a session that has ended. Every route whose path takes an id is walked over loopback with each
// kind of id the owner has (chat, message, call, file, book, device session, security event),
// called by someone else: each answer is a refusal (403 or 404), the owner hears nothing on the
// user channel and everything the owner can read is as it was. The same request with the owner's
// token must then open at least one of those ids, so the walk cannot pass on a body or an id the
// route would refuse anyway. The server runs in this process so the walk can ask its router for the
// routes; routes added later join the walk by themselves. A signed-out session's token is refused
// by every route that needs one.
#include "app/dev_server.h"
#include "server/raw_http.h"
#include "server/server_client.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

struct PathRoute
{
    QByteArray method;
    QString pattern; // under the API's base, with "{}" for the id

    QString name() const { return QString::fromLatin1(method) + QLatin1Char(' ') + pattern; }
};

// Routes whose ids name what every signed-in user may read and act on: the
// exchange's published cards and the forum's topics. What stays private there
// (an unpublished upload, a topic held for review) has its own tests.
bool namesPublicThings(const QString &pattern)
{
    return pattern.startsWith(QLatin1String("/api/exchange/"))
        || pattern.startsWith(QLatin1String("/api/forum/"));
}

QList<PathRoute> routesWithIds(const ApiRouter &router)
{
    QList<PathRoute> routes;
    for (const ApiRouter::Route &route : router.routes()) {
        if (!route.pattern.contains(QStringLiteral("{}")) || namesPublicThings(route.pattern))
            continue;
        routes.append({ ApiRouter::methodName(route.method),
            route.pattern.mid(QStringLiteral("/api").size()) });
    }
    return routes;
}

QJsonArray paragraph(const QString &text)
{
    return { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
        { QStringLiteral("text"), text } } };
}

// One body every route of the walk takes from its owner: a message, a call's
// kind and media state, a signal, the end of a call, a book's progress and
// offline mark.
QByteArray walkBody()
{
    const QJsonObject body {
        { QStringLiteral("plain_text"), QStringLiteral("probe") },
        { QStringLiteral("blocks"), paragraph(QStringLiteral("probe")) },
        { QStringLiteral("kind"), QStringLiteral("audio") },
        { QStringLiteral("audio_muted"), true },
        { QStringLiteral("signal_type"), QStringLiteral("offer") },
        { QStringLiteral("payload"),
            QJsonObject { { QStringLiteral("sdp"), QStringLiteral("v=0") } } },
        { QStringLiteral("end_for_all"), true },
        { QStringLiteral("progress_percent"), 40 },
        { QStringLiteral("offline_available"), true },
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString idOf(const QJsonValue &value)
{
    return value.toObject().value(QStringLiteral("id")).toString();
}

QByteArray compact(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// The lines of one text that the other lacks, each way.
QString changedLines(const QByteArray &before, const QByteArray &after)
{
    const QList<QByteArray> old = before.split('\n');
    const QList<QByteArray> now = after.split('\n');
    QString changes;
    for (const QByteArray &line : old) {
        if (!now.contains(line))
            changes += QStringLiteral("- ") + QString::fromUtf8(line) + QLatin1Char('\n');
    }
    for (const QByteArray &line : now) {
        if (!old.contains(line))
            changes += QStringLiteral("+ ") + QString::fromUtf8(line) + QLatin1Char('\n');
    }
    return changes;
}

} // namespace

class ForeignIdsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void anotherUsersIdsChangeNothing();
    void eventChannelsOfAnotherUserAreRefused();
    void anEndedSessionOpensNoRoute();
    void messagesNameOnlyTheirSendersFiles();

private:
    // What the owner has, fresh for each route: the ids the walk tries.
    struct Belongings
    {
        QList<std::pair<QString, QString>> ids; // kind, id
        QString secondToken; // of the device session among the ids
    };

    TestAccount newAccount(const QString &name);
    QString chatOf(const QList<TestAccount> &members);
    QJsonObject upload(const TestAccount &owner, const QString &name);
    Belongings belongingsOf(const TestAccount &owner, const TestAccount &friendOf);
    QByteArray everythingOf(const TestAccount &owner, const Belongings &belongings);
    Reply call(const PathRoute &route, const QString &id, const QString &token);
    Reply sendMessage(const TestAccount &sender, const QString &chatId, const QJsonArray &files);

    QTemporaryDir m_dataDir;
    std::unique_ptr<DevServer> m_server;
    std::thread m_serving;
    ApiClient m_api;
    QList<PathRoute> m_routes;
    int m_accounts = 0;
};

void ForeignIdsTest::initTestCase()
{
    ServerOptions options;
    options.dataDir = m_dataDir.path();
    options.port = 0;
    options.testMode = true;
    options.devCodes = true;
    options.accountRequestsPerMinute = 10000;
    m_server = std::make_unique<DevServer>(options);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    m_serving = std::thread([this] { m_server->run(); });
    m_api.setBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_server->port()));
    m_routes = routesWithIds(m_server->router());
    QVERIFY(m_routes.size() >= 10);
}

void ForeignIdsTest::cleanupTestCase()
{
    if (m_serving.joinable()) {
        m_server->stop();
        m_serving.join();
    }
}

TestAccount ForeignIdsTest::newAccount(const QString &name)
{
    const TestAccount account
        = m_api.registerAccount(QStringLiteral("%1.%2@ids.test").arg(name).arg(++m_accounts));
    if (account.id.isEmpty())
        qWarning("could not register %s", qPrintable(name));
    return account;
}

QString ForeignIdsTest::chatOf(const QList<TestAccount> &members)
{
    QJsonArray emails;
    for (const TestAccount &member : members)
        emails.append(member.email);
    return idOf(m_api
                    .post(QStringLiteral("/test/chats"),
                        QJsonObject { { QStringLiteral("title"), QStringLiteral("Theirs") },
                            { QStringLiteral("member_emails"), emails } })
                    .json);
}

QJsonObject ForeignIdsTest::upload(const TestAccount &owner, const QString &name)
{
    const RawReply reply = uploadCloudFile(
        m_server->port(), owner.accessToken, name.toUtf8(), "bytes of " + name.toUtf8());
    if (reply.status != 201)
        qWarning("upload answered %d", reply.status);
    return QJsonDocument::fromJson(reply.body).object();
}

// A chat the owner shares with a friend (not the caller of the walk) with a
// message in it, a live call with a signal in a second one, a cloud file, a
// second device session and the security event of its sign-in; the cloud
// file is text, so it is also a book of the owner's library.
ForeignIdsTest::Belongings ForeignIdsTest::belongingsOf(
    const TestAccount &owner, const TestAccount &friendOf)
{
    Belongings belongings;
    const QString chatId = chatOf({ owner, friendOf });
    const QString messageId = idOf(sendMessage(owner, chatId, {}).json);
    const QString callId
        = idOf(m_api
                   .post(QStringLiteral("/calls/chats/%1").arg(chatOf({ owner, friendOf })),
                       QJsonObject { { QStringLiteral("kind"), QStringLiteral("audio") } },
                       owner.accessToken)
                   .json);
    m_api.send("POST", QStringLiteral("/calls/%1/signal").arg(callId), walkBody(),
        bearer(owner.accessToken));
    belongings.secondToken = m_api.login(owner.email, owner.password)
                                 .object()
                                 .value(QStringLiteral("access_token"))
                                 .toString();
    QString sessionId;
    for (const QJsonValue &device :
        m_api.get(QStringLiteral("/profile/devices"), belongings.secondToken).array()) {
        if (device.toObject().value(QStringLiteral("current")).toBool())
            sessionId = idOf(device);
    }
    const QString eventId
        = idOf(m_api.get(QStringLiteral("/profile/security/events?limit=1"), owner.accessToken)
                   .array()
                   .first());
    const QString fileId = idOf(upload(owner, QStringLiteral("a.txt")));
    QString bookId;
    for (const QJsonValue &book : m_api.get(QStringLiteral("/books"), owner.accessToken).array()) {
        if (book.toObject().value(QStringLiteral("asset_id")).toString() == fileId)
            bookId = idOf(book);
    }
    belongings.ids = { { QStringLiteral("chat"), chatId }, { QStringLiteral("message"), messageId },
        { QStringLiteral("call"), callId }, { QStringLiteral("file"), fileId },
        { QStringLiteral("book"), bookId }, { QStringLiteral("device session"), sessionId },
        { QStringLiteral("event"), eventId } };
    for (const auto &[kind, id] : std::as_const(belongings.ids)) {
        if (id.isEmpty())
            qWarning("the owner has no %s", qPrintable(kind));
    }
    return belongings;
}

// All the owner can read, as one text; times that move when the owner is
// merely seen are left out.
QByteArray ForeignIdsTest::everythingOf(const TestAccount &owner, const Belongings &belongings)
{
    const auto read = [&](const QString &path, const QString &token) {
        const Reply reply = m_api.get(path, token);
        return path.toUtf8() + ' ' + QByteArray::number(reply.status) + ' ' + compact(reply.json)
            + '\n';
    };
    QJsonArray devices;
    for (const QJsonValue &device :
        m_api.get(QStringLiteral("/profile/devices"), owner.accessToken).array()) {
        QJsonObject seen = device.toObject();
        seen.remove(QStringLiteral("last_seen_at"));
        devices.append(seen);
    }
    QByteArray everything = "devices " + compact(devices) + '\n';
    for (const char *path : { "/auth/me", "/profile/security/summary",
             "/profile/security/events?limit=100", "/profile/privacy", "/cloud/files",
             "/notifications/summary", "/notifications", "/chats", "/books" })
        everything += read(QString::fromLatin1(path), owner.accessToken);
    for (const QJsonValue &chat : m_api.get(QStringLiteral("/chats"), owner.accessToken).array()) {
        everything += read(QStringLiteral("/chats/%1/messages").arg(idOf(chat)), owner.accessToken);
        everything
            += read(QStringLiteral("/calls/chats/%1/active").arg(idOf(chat)), owner.accessToken);
    }
    for (const auto &[kind, id] : belongings.ids) {
        if (kind == QLatin1String("call"))
            everything += read(QStringLiteral("/calls/%1/signals").arg(id), owner.accessToken);
        if (kind == QLatin1String("file"))
            everything
                += read(QStringLiteral("/cloud/files/%1/download").arg(id), owner.accessToken);
    }
    // The second session's token still opens the account.
    return everything + read(QStringLiteral("/auth/me"), belongings.secondToken);
}

Reply ForeignIdsTest::call(const PathRoute &route, const QString &id, const QString &token)
{
    QString path = route.pattern;
    path.replace(QStringLiteral("{}"), QString::fromLatin1(QUrl::toPercentEncoding(id)));
    return m_api.send(
        route.method, path, ApiRouter::carriesBody(route.method) ? walkBody() : "", bearer(token));
}

Reply ForeignIdsTest::sendMessage(
    const TestAccount &sender, const QString &chatId, const QJsonArray &files)
{
    return m_api.post(QStringLiteral("/chats/%1/messages").arg(chatId),
        QJsonObject { { QStringLiteral("plain_text"), QStringLiteral("hello") },
            { QStringLiteral("blocks"), paragraph(QStringLiteral("hello")) },
            { QStringLiteral("attachments"), files } },
        sender.accessToken);
}

// Every route is walked before the test fails, so its message names all of
// those that let the caller through.
void ForeignIdsTest::anotherUsersIdsChangeNothing()
{
    const TestAccount owner = newAccount(QStringLiteral("owner"));
    const TestAccount friendOf = newAccount(QStringLiteral("friend"));
    const TestAccount caller = newAccount(QStringLiteral("caller"));
    EventListener ownerChannel;
    QVERIFY(
        ownerChannel.open(m_server->port(), QStringLiteral("user:") + owner.id, owner.accessToken));
    QStringList faults;
    for (const PathRoute &route : std::as_const(m_routes)) {
        const Belongings belongings = belongingsOf(owner, friendOf);
        QVERIFY(ownerChannel.settle());
        ownerChannel.clear();
        const QByteArray before = everythingOf(owner, belongings);

        for (const auto &[kind, id] : belongings.ids) {
            const Reply reply = call(route, id, caller.accessToken);
            if (reply.status != 403 && reply.status != 404)
                faults.append(QStringLiteral("%1 with the owner's %2 answered %3 %4")
                                  .arg(route.name(), kind)
                                  .arg(reply.status)
                                  .arg(reply.detailCode()));
        }
        QVERIFY(ownerChannel.settle());
        for (const QJsonObject &event : ownerChannel.events())
            faults.append(route.name() + QStringLiteral(": the owner heard ")
                + QString::fromUtf8(compact(event)));
        const QByteArray after = everythingOf(owner, belongings);
        if (after != before)
            faults.append(route.name() + QStringLiteral(" changed the owner's data:\n")
                + changedLines(before, after));

        int opened = 0;
        for (const auto &[kind, id] : belongings.ids) {
            const int status = call(route, id, owner.accessToken).status;
            opened += status >= 200 && status < 300 ? 1 : 0;
        }
        if (opened == 0)
            faults.append(route.name()
                + QStringLiteral(": none of the owner's ids opens it for the owner; give the"
                                 " walk that kind of id or a body the route takes"));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void ForeignIdsTest::eventChannelsOfAnotherUserAreRefused()
{
    const TestAccount owner = newAccount(QStringLiteral("owner"));
    const TestAccount friendOf = newAccount(QStringLiteral("friend"));
    const TestAccount caller = newAccount(QStringLiteral("caller"));
    const QString chatId = chatOf({ owner, friendOf });
    QCOMPARE(rawUpgrade(m_server->port(), eventsPath(QStringLiteral("user:") + owner.id),
                 caller.accessToken)
                 .status,
        403);
    QCOMPARE(rawUpgrade(
                 m_server->port(), eventsPath(QStringLiteral("chat:") + chatId), caller.accessToken)
                 .status,
        404);
    QCOMPARE(rawUpgrade(m_server->port(), eventsPath(QStringLiteral("chat:") + chatId),
                 friendOf.accessToken)
                 .status,
        101);
}

void ForeignIdsTest::anEndedSessionOpensNoRoute()
{
    const TestAccount owner = newAccount(QStringLiteral("owner"));
    const Belongings belongings = belongingsOf(owner, newAccount(QStringLiteral("friend")));
    QCOMPARE(
        m_api.post(QStringLiteral("/auth/logout"), QJsonObject {}, belongings.secondToken).status,
        200);
    QStringList faults;
    int walked = 0;
    for (const ApiRouter::Route &route : m_server->router().routes()) {
        if (route.access.kind == Access::Kind::Public)
            continue;
        ++walked;
        const PathRoute walk { ApiRouter::methodName(route.method),
            route.pattern.mid(QStringLiteral("/api").size()) };
        for (const auto &[kind, id] : belongings.ids) {
            const Reply reply = call(walk, id, belongings.secondToken);
            if (reply.status != 401 || reply.detailCode() != QLatin1String("not_authenticated"))
                faults.append(QStringLiteral("%1 with the owner's %2 answered %3 %4")
                                  .arg(walk.name(), kind)
                                  .arg(reply.status)
                                  .arg(reply.detailCode()));
            if (!walk.pattern.contains(QStringLiteral("{}")))
                break;
        }
    }
    QVERIFY(walked > m_routes.size());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// An attachment names a cloud file of the message's sender; someone else's
// file, or one that does not exist, is refused alike. A forwarded copy keeps
// its original's files, whoever forwards it.
void ForeignIdsTest::messagesNameOnlyTheirSendersFiles()
{
    const TestAccount owner = newAccount(QStringLiteral("owner"));
    const TestAccount other = newAccount(QStringLiteral("other"));
    const TestAccount third = newAccount(QStringLiteral("third"));
    const QString shared = chatOf({ owner, other });
    const QString elsewhere = chatOf({ other, third });
    const QJsonObject ownFile = upload(owner, QStringLiteral("own.txt"));
    const QJsonObject othersFile = upload(other, QStringLiteral("theirs.txt"));
    const auto attachment = [](const QJsonObject &file) {
        return QJsonObject { { QStringLiteral("id"), idOf(file) },
            { QStringLiteral("name"), file.value(QStringLiteral("original_name")) } };
    };

    for (const QJsonArray &files : { QJsonArray { attachment(othersFile) },
             QJsonArray { attachment(ownFile), attachment(othersFile) },
             QJsonArray {
                 QJsonObject { { QStringLiteral("id"), QStringLiteral("no-such-file") } } } }) {
        const Reply refused = sendMessage(owner, shared, files);
        QCOMPARE(refused.status, 403);
        QCOMPARE(refused.detail(), QJsonValue(QStringLiteral("attachment_not_owned")));
    }
    QVERIFY(m_api.get(QStringLiteral("/chats/%1/messages").arg(shared), owner.accessToken)
                .array()
                .isEmpty());

    const QJsonArray ownFiles { attachment(ownFile) };
    const Reply sent = sendMessage(owner, shared, ownFiles);
    QCOMPARE(sent.status, 200);
    QCOMPARE(sent.object().value(QStringLiteral("attachments")).toArray(), ownFiles);

    const Reply forwarded = m_api.post(QStringLiteral("/chats/forward"),
        QJsonObject { { QStringLiteral("message_id"), idOf(sent.json) },
            { QStringLiteral("target_chat_ids"), QJsonArray { elsewhere } } },
        other.accessToken);
    QCOMPARE(forwarded.status, 200);
    QCOMPARE(forwarded.array().first().toObject().value(QStringLiteral("attachments")).toArray(),
        ownFiles);
    const QJsonArray thirdSees
        = m_api.get(QStringLiteral("/chats/%1/messages").arg(elsewhere), third.accessToken).array();
    QCOMPARE(thirdSees.last().toObject().value(QStringLiteral("attachments")).toArray(), ownFiles);
}

QTEST_MAIN(ForeignIdsTest)
#include "tst_foreign_ids.moc"
