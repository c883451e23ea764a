// The realtime outbox as operations staff see and steer it: the summary of
// the events the channels carried, and the three actions on real rows whose
// delivery failed or hung. Faults a test cannot cause over loopback (a
// delivery that fails every time, a deliverer that hangs) come from the
// test-mode fault route; everything else is the server's own delivery.
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QSet>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// The text is given both as plain_text and as one paragraph block; the two lists are sent empty
// instead of being left out.
QJsonObject textMessage(const QString &text)
{
    return { { QStringLiteral("plain_text"), text },
        { QStringLiteral("blocks"),
            QJsonArray { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
                { QStringLiteral("text"), text } } } },
        { QStringLiteral("rich_ranges"), QJsonArray() },
        { QStringLiteral("attachments"), QJsonArray() } };
}

// A missing key, a null and a value that is not a string all read as an empty string, so comparing
// with an empty string accepts each of them.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

class EventOutboxTest : public QObject
{
    Q_OBJECT

private:
    // The counter gives every account on the shared server its own address, and with it a user
    // channel that has no earlier rows. The first two numbers go to the operator and Alice.
    TestAccount newAccount(const QString &name)
    {
        return m_api.registerAccount(
            QStringLiteral("%1.%2@outbox.test").arg(name).arg(++m_accounts));
    }

    // Alice is a member of every chat made here, so m_alice must be registered first, which
    // initTestCase does.
    QString chatWith(const TestAccount &member)
    {
        const QJsonArray emails { m_alice.email, member.email };
        return m_api
            .post(QStringLiteral("/test/chats"),
                QJsonObject { { QStringLiteral("title"), QStringLiteral("Outbox") },
                    { QStringLiteral("member_emails"), emails } })
            .object()
            .value(QStringLiteral("id"))
            .toString();
    }

    bool sendFromAlice(const QString &chatId, const QString &words)
    {
        return m_api
                   .post(QStringLiteral("/chats/%1/messages").arg(chatId), textMessage(words),
                       m_alice.accessToken)
                   .status
            == 200;
    }

    // The fault is tied to one channel name, so a test can disturb its own recipient's channel.
    // The tests use "fail", "hold" and "none", the last of which lifts the fault again.
    bool setFault(const QString &channel, const char *fault)
    {
        return m_api
                   .post(QStringLiteral("/test/outbox-fault"),
                       QJsonObject { { QStringLiteral("channel"), channel },
                           { QStringLiteral("fault"), QLatin1String(fault) } })
                   .status
            == 200;
    }

    // Each call is a new request, and rows may change between two calls. Values that have to agree
    // with each other should be read from one returned object.
    QJsonObject summary()
    {
        return m_api.get(QStringLiteral("/admin/outbox/summary"), m_operator.accessToken).object();
    }

    // Returns the whole reply because the callers need different parts of it: the status, the
    // summary inside the body, or the error code of a refusal.
    Reply action(const char *name, const QJsonObject &body)
    {
        return m_api.post(
            QStringLiteral("/admin/outbox/") + QLatin1String(name), body, m_operator.accessToken);
    }

    // The recent events of the channel, newest first.
    static QList<QJsonObject> rowsOf(const QJsonObject &summary, const QString &channel)
    {
        // Keeps the order of the summary's list. That list is limited to 20 rows for all channels
        // together, so older rows of a busy channel are not found here.
        QList<QJsonObject> rows;
        for (const QJsonValue &row : summary.value(QStringLiteral("recent")).toArray()) {
            if (text(row.toObject(), "channel") == channel)
                rows.append(row.toObject());
        }
        return rows;
    }

    // Waits until every recent event of the channel satisfies the condition.
    bool waitForRows(const QString &channel, const std::function<bool(const QJsonObject &)> &each,
        std::chrono::milliseconds timeout = 10s)
    {
        return waitUntil(
            [&] {
                const QList<QJsonObject> rows = rowsOf(summary(), channel);
                // all_of is true for an empty list, so without the first condition the wait would
                // end before any row of the channel had appeared.
                return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(), each);
            },
            timeout);
    }

    static bool hasStatus(const QJsonObject &row, const char *status)
    {
        return text(row, "status") == QLatin1String(status);
    }

    std::unique_ptr<DevServerProcess> m_server;
    ApiClient m_api;
    int m_accounts = 0;
    // Staff account with level 2, whose token is used for the summary and the outbox actions.
    TestAccount m_operator;
    // Sender of every message. She has no staff level, which the last test uses to show a refusal.
    TestAccount m_alice;

private Q_SLOTS:
    void initTestCase()
    {
        m_server
            = std::make_unique<DevServerProcess>(QStringList { QStringLiteral("--test-mode") });
        QVERIFY(m_server->start());
        m_api.setBaseUrl(m_server->baseUrl());
        m_operator = newAccount(QStringLiteral("operator"));
        m_alice = newAccount(QStringLiteral("alice"));
        // Must succeed before the tests start, since every summary() and action() call relies on
        // this level.
        QCOMPARE(m_api
                     .post(QStringLiteral("/test/admin-level"),
                         QJsonObject { { QStringLiteral("email"), m_operator.email },
                             { QStringLiteral("admin_level"), 2 } })
                     .status,
            200);
    }

    // Every event a channel carried is a row of the summary, under the id the
    // client received it with; the recent list stays bounded however many there are.
    void theSummaryShowsWhatTheChannelsCarried()
    {
        const TestAccount bob = newAccount(QStringLiteral("bob"));
        const QString chatId = chatWith(bob);
        const QString bobChannel = QStringLiteral("user:") + bob.id;
        EventListener bobUser;
        QVERIFY(bobUser.open(m_server->port(), bobChannel, bob.accessToken));
        // With two events per message on Bob's channel, 25 messages give 50 rows, well over the 20
        // that the recent list holds.
        for (int n = 0; n < 25; ++n)
            QVERIFY(sendFromAlice(chatId, QStringLiteral("message %1").arg(n)));
        QVERIFY(bobUser.settle());
        // A summary and a notification count for each message, each under an id of its own.
        QCOMPARE(bobUser.events().size(), 50);
        const QStringList ids = bobUser.eventIds();
        // A set drops duplicates, so it keeps the size 50 only if all the ids differ.
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 50);
        QVERIFY(!ids.contains(QString()));

        // That the client has the events does not yet show that their rows are marked, so the
        // marking is waited for before the snapshot is taken.
        QVERIFY(waitForRows(
            bobChannel, [](const QJsonObject &row) { return hasStatus(row, "delivered"); }));
        const QJsonObject answer = summary();
        const QJsonObject statuses = answer.value(QStringLiteral("statuses")).toObject();
        // Every status has to be present as a number, even when it is zero. This also gives the
        // comparisons below their force, since two missing values would compare as equal.
        for (const char *status : { "pending", "delayed", "locked", "failed", "delivered" })
            QVERIFY2(statuses.value(QLatin1String(status)).isDouble(), status);
        // That is at least four rows for each of the 25 messages; Bob's user channel accounts for
        // 50 of them. The count covers the whole server, hence a lower bound and not an exact
        // number.
        QVERIFY(statuses.value(QStringLiteral("delivered")).toInt() >= 100);
        QCOMPARE(
            answer.value(QStringLiteral("pending")), statuses.value(QStringLiteral("pending")));
        QCOMPARE(answer.value(QStringLiteral("terminal_failures")),
            statuses.value(QStringLiteral("failed")));
        // Exact only while no other test has sent a message on this server. Qt Test runs the slots
        // in declaration order, so a test that sends messages must not be placed before this one.
        QCOMPARE(answer.value(QStringLiteral("by_type"))
                     .toObject()
                     .value(QStringLiteral("chat.message.created"))
                     .toInt(),
            25);
        // These three describe waiting events and are null when there are none, so they too depend
        // on no earlier test leaving a row undelivered.
        QVERIFY(answer.value(QStringLiteral("oldest_pending_at")).isNull());
        QVERIFY(answer.value(QStringLiteral("next_retry_at")).isNull());
        QVERIFY(answer.value(QStringLiteral("oldest_pending_age_seconds")).isNull());

        const QJsonArray recent = answer.value(QStringLiteral("recent")).toArray();
        QCOMPARE(recent.size(), 20);
        const QJsonObject newest = recent.first().toObject();
        // The last message's notification count for Bob was the last event written.
        QCOMPARE(text(newest, "id"), ids.last());
        QCOMPARE(text(newest, "channel"), bobChannel);
        QCOMPARE(text(newest, "event_type"), QStringLiteral("notifications.summary.updated"));
        QCOMPARE(text(newest, "status"), QStringLiteral("delivered"));
        QCOMPARE(newest.value(QStringLiteral("delivered")), QJsonValue(true));
        // The first delivery already counts as an attempt, so an event that went straight through
        // shows 1 and not 0.
        QCOMPARE(newest.value(QStringLiteral("attempts")).toInt(), 1);
        QCOMPARE(newest.value(QStringLiteral("max_attempts")).toInt(), 5);
        QCOMPARE(text(newest, "last_error"), QString());
        QVERIFY(newest.value(QStringLiteral("locked_by")).isNull());
        QVERIFY(newest.value(QStringLiteral("next_attempt_at")).isNull());
        for (const char *time : { "delivered_at", "created_at", "updated_at" })
            QVERIFY2(QDateTime::fromString(text(newest, time), Qt::ISODate).isValid(), time);
        // The comparison depends on order, and the keys are expected alphabetically. Only the
        // names of the payload's fields are listed, not their values.
        QCOMPARE(newest.value(QStringLiteral("payload_keys")),
            QJsonValue(QJsonArray { QStringLiteral("event_id"), QStringLiteral("type"),
                QStringLiteral("unread_count") }));
    }

    // A delivery that fails waits and is tried again; "wake" tries it at
    // once, and after the last attempt it fails for good until it is retried.
    void aFailingDeliveryIsWokenThenRetriedAfterItGaveUp()
    {
        const TestAccount carol = newAccount(QStringLiteral("carol"));
        const QString chatId = chatWith(carol);
        const QString channel = QStringLiteral("user:") + carol.id;
        EventListener carolUser;
        QVERIFY(carolUser.open(m_server->port(), channel, carol.accessToken));
        // Set before the message is sent, so that the very first attempt already meets the fault.
        QVERIFY(setFault(channel, "fail"));
        QVERIFY(sendFromAlice(chatId, QStringLiteral("through a fault")));

        QVERIFY(waitForRows(channel, [](const QJsonObject &row) {
            return hasStatus(row, "delayed")
                && text(row, "last_error") == QLatin1String("delivery fault set for tests");
        }));
        QVERIFY(!summary().value(QStringLiteral("next_retry_at")).isNull());
        QVERIFY(!summary().value(QStringLiteral("oldest_pending_at")).isNull());
        // One message makes two events for Carol, a summary and a notification count, and both are
        // waiting.
        QVERIFY(
            summary().value(QStringLiteral("statuses")).toObject().value(u"delayed").toInt() >= 2);

        // Each wake is one more attempt, so the fifth ends in failure.
        const auto failed = [](const QJsonObject &row) {
            // Five is the max_attempts that the first test reads from a row. Both conditions are
            // needed to show that the row gave up because its attempts were used up.
            return hasStatus(row, "failed") && row.value(QStringLiteral("attempts")).toInt() == 5;
        };
        // The polled condition is itself the action: every round posts another wake and so drives
        // the attempts upwards. The number of rounds is left open, because the server's own
        // retries may use up attempts in between.
        QVERIFY(waitUntil(
            [&] {
                // The attempts must not be reset here, or the count would start again and never
                // climb to 5. The reply carries a summary taken with the action, so no second
                // request is needed to judge it.
                const Reply woken = action("wake-pending",
                    { { QStringLiteral("limit"), 100 },
                        { QStringLiteral("reset_attempts"), false } });
                const QList<QJsonObject> rows
                    = rowsOf(woken.object().value(QStringLiteral("summary")).toObject(), channel);
                return woken.status == 200 && !rows.isEmpty()
                    && std::all_of(rows.cbegin(), rows.cend(), failed);
            },
            15s));
        QVERIFY(summary().value(QStringLiteral("terminal_failures")).toInt() >= 2);
        QVERIFY(carolUser.settle());
        // None of the five attempts let anything through to the client.
        QVERIFY(carolUser.events().isEmpty());

        // Lifted before the retry, which would otherwise run into the same fault again.
        QVERIFY(setFault(channel, "none"));
        // With the attempts reset, the delivery that follows is counted as attempt 1, as the wait
        // below expects; otherwise it would carry on from 5.
        const Reply retried = action("retry-failed",
            { { QStringLiteral("limit"), 100 }, { QStringLiteral("reset_attempts"), true } });
        QCOMPARE(retried.status, 200);
        const QList<QJsonObject> returned
            = rowsOf(retried.object().value(QStringLiteral("summary")).toObject(), channel);
        QCOMPARE(returned.size(), 2);
        // Only "failed" is ruled out, because delivery may already have started or finished by the
        // time the reply is written.
        for (const QJsonObject &row : returned)
            QVERIFY(!hasStatus(row, "failed"));
        QVERIFY(waitForRows(channel, [](const QJsonObject &row) {
            return hasStatus(row, "delivered")
                && row.value(QStringLiteral("attempts")).toInt() == 1;
        }));
        QVERIFY(carolUser.settle());
        QCOMPARE(carolUser.events().size(), 2);
        QStringList delivered;
        // The rows come newest first and the client's ids in the order of arrival, so prepending
        // turns the list round: rows b, a become a, b. The comparison then shows that the retry
        // kept the original order.
        for (const QJsonObject &row : rowsOf(summary(), channel))
            delivered.prepend(text(row, "id"));
        QCOMPARE(carolUser.eventIds(), delivered);
    }

    // A lock its deliverer never lets go of holds its events until it is older
    // than the release asks; then they go out.
    void aStaleLockIsReleasedOnlyOnceOldEnough()
    {
        const TestAccount dave = newAccount(QStringLiteral("dave"));
        const QString chatId = chatWith(dave);
        const QString channel = QStringLiteral("user:") + dave.id;
        EventListener daveUser;
        QVERIFY(daveUser.open(m_server->port(), channel, dave.accessToken));
        QVERIFY(setFault(channel, "hold"));
        QVERIFY(sendFromAlice(chatId, QStringLiteral("held")));
        // Lifting the fault does not free rows that are already locked, as the wait below shows.
        // It has to happen before the release, so that the next attempt can go through.
        QVERIFY(setFault(channel, "none"));
        const auto heldInline = [](const QJsonObject &row) {
            // The suffix of locked_by tells this lock, taken by the inline deliverer, from one
            // that another deliverer takes later.
            return hasStatus(row, "locked") && text(row, "locked_by").endsWith(u"/inline")
                && !row.value(QStringLiteral("locked_at")).isNull();
        };
        QVERIFY(waitForRows(channel, heldInline));
        QVERIFY(
            summary().value(QStringLiteral("statuses")).toObject().value(u"locked").toInt() >= 2);

        // The locks are seconds old, far below the hour asked for, so nothing is released. The
        // action still answers 200, which is why the rows have to be looked at as well.
        const Reply tooYoung
            = action("release-stale", { { QStringLiteral("older_than_seconds"), 3600 } });
        QCOMPARE(tooYoung.status, 200);
        const QList<QJsonObject> stillHeld
            = rowsOf(tooYoung.object().value(QStringLiteral("summary")).toObject(), channel);
        QCOMPARE(stillHeld.size(), 2);
        QVERIFY(std::all_of(stillHeld.cbegin(), stillHeld.cend(), heldInline));
        QVERIFY(daveUser.settle());
        QVERIFY(daveUser.events().isEmpty());

        // With an age of zero, even a lock taken a moment ago is old enough.
        const Reply released
            = action("release-stale", { { QStringLiteral("older_than_seconds"), 0 } });
        QCOMPARE(released.status, 200);
        for (const QJsonObject &row :
            rowsOf(released.object().value(QStringLiteral("summary")).toObject(), channel))
            QVERIFY(!heldInline(row));
        // The held delivery counts as the first attempt although nothing arrived, so the one after
        // the release is the second.
        QVERIFY(waitForRows(channel, [](const QJsonObject &row) {
            return hasStatus(row, "delivered")
                && row.value(QStringLiteral("attempts")).toInt() == 2;
        }));
        QVERIFY(daveUser.settle());
        QCOMPARE(daveUser.events().size(), 2);
    }

    void aBodyOutOfRangeIsRefused_data()
    {
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        const QString age = QStringLiteral("invalid_older_than_seconds");
        const QString limit = QStringLiteral("invalid_limit");
        const QString reset = QStringLiteral("invalid_reset_attempts");
        // Puts a single key in the body, so the error can only be about that key.
        const auto body = [](const char *key, const QJsonValue &value) {
            return QJsonObject { { QLatin1String(key), value } };
        };
        // The age rows try a value below zero, a fraction, a number written as text and one second
        // more than a week: 7 × 86400 = 604800, plus 1.
        QTest::newRow("negative age")
            << QByteArray("release-stale") << body("older_than_seconds", -1) << age;
        QTest::newRow("fractional age")
            << QByteArray("release-stale") << body("older_than_seconds", 1.5) << age;
        QTest::newRow("age as text") << QByteArray("release-stale")
                                     << body("older_than_seconds", QStringLiteral("30")) << age;
        QTest::newRow("age beyond a week")
            << QByteArray("release-stale") << body("older_than_seconds", 604801) << age;
        // 0 and 1001 lie just outside the accepted limits; the tests above use 100, which is
        // accepted.
        QTest::newRow("no limit") << QByteArray("wake-pending") << body("limit", 0) << limit;
        QTest::newRow("limit too large")
            << QByteArray("wake-pending") << body("limit", 1001) << limit;
        // A JSON true must not be taken for the number 1, just as the last row makes sure that a 1
        // is not taken for true.
        QTest::newRow("limit as flag")
            << QByteArray("retry-failed") << body("limit", true) << limit;
        QTest::newRow("fractional limit")
            << QByteArray("retry-failed") << body("limit", 2.5) << limit;
        QTest::newRow("reset as text")
            << QByteArray("wake-pending") << body("reset_attempts", QStringLiteral("yes")) << reset;
        QTest::newRow("reset as number")
            << QByteArray("retry-failed") << body("reset_attempts", 1) << reset;
    }

    void aBodyOutOfRangeIsRefused()
    {
        QFETCH(QByteArray, route);
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        // action() sends the operator's token, so the refusal concerns the body and not the right
        // to call the route.
        const Reply reply = action(route.constData(), body);
        QCOMPARE(reply.status, 422);
        QCOMPARE(reply.detailCode(), error);
    }

    // Only staff at the operations level see the summary (the access walk
    // covers every administration route); a session that ended sees nothing.
    void theSummaryIsForOperationsStaffOnly()
    {
        // Alice is signed in but lacks the level, hence 403; the 401 at the end is for a session
        // that no longer exists.
        QCOMPARE(
            m_api.get(QStringLiteral("/admin/outbox/summary"), m_alice.accessToken).status, 403);
        TestAccount leaving = newAccount(QStringLiteral("leaving"));
        QCOMPARE(m_api
                     .post(QStringLiteral("/test/admin-level"),
                         QJsonObject { { QStringLiteral("email"), leaving.email },
                             { QStringLiteral("admin_level"), 3 } })
                     .status,
            200);
        // Shows that this token does open the summary, so the later refusal can only come from the
        // sign-out.
        QCOMPARE(
            m_api.get(QStringLiteral("/admin/outbox/summary"), leaving.accessToken).status, 200);
        QCOMPARE(
            m_api.post(QStringLiteral("/auth/logout"), QJsonObject {}, leaving.accessToken).status,
            200);
        // Posted directly because action() would use the operator's token. The route is a
        // different one from the summary, so the end of the session is seen to hold for the
        // actions as well.
        const Reply ended = m_api.post(
            QStringLiteral("/admin/outbox/retry-failed"), QJsonObject {}, leaving.accessToken);
        QCOMPARE(ended.status, 401);
    }
};

// Provides main() and runs the slots in declaration order, on which the exact counts of the first
// test depend. The .moc include below belongs to the Q_OBJECT class defined in this .cpp file.
QTEST_MAIN(EventOutboxTest)
#include "tst_event_outbox.moc"
