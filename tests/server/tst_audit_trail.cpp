// The audit trail over loopback: every security event of an account leaves a
// row naming who did it and to what, with no password, token, code or secret
// in it; the summary answers its counts most frequent first and its newest
// rows first, to operations staff with a live session only.
#include "areas/auth/totp.h"

#include "server/admin_requests.h"
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

namespace {

// Each value needs a case in perform() and a row in securityEventsAreAudited_data().
enum class SecurityEvent {
    SignIn,
    FailedSignIn,
    FailedSignInUnknownAddress,
    PasswordChange,
    EmailChange,
    TwoFactorEnable,
    TwoFactorDisable,
    RevokeOne,
    RevokeOthers
};

// What an event left to find, and what must not be found anywhere in the trail.
struct Performed
{
    // Compared with the row's target as a whole: "user:" or "session:" with an id, or
    // "unknown_account".
    QString target;
    // Empty when the event belongs to no account; the row's actor_id and actor must then both be
    // null.
    std::optional<QString> actorId;
    // Searched for in the whole raw summary, not just in the event's own row.
    QStringList secrets;
};

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The members of a JSON object's text in the order they were written.
QList<std::pair<QString, qint64>> countsInOrder(const QByteArray &raw, const QByteArray &member)
{
    // Works on the raw text because QJsonObject sorts its keys and would lose the order the server
    // wrote. The marker has no spaces, so it matches compact JSON only.
    const qsizetype start = raw.indexOf("\"" + member + "\":{");
    // The first closing brace ends the member, which holds as long as its values are plain numbers
    // and not objects.
    const qsizetype end = raw.indexOf('}', start);
    static const QRegularExpression entry(QStringLiteral("\"([^\"]+)\":(\\d+)"));
    QList<std::pair<QString, qint64>> counts;
    // A missing member gives an empty list, which the caller's checks on the size then reject.
    if (start < 0 || end < 0)
        return counts;
    const QString text = QString::fromUtf8(raw.mid(start + member.size() + 4, end - start));
    for (const QRegularExpressionMatch &match : entry.globalMatch(text))
        counts.append({ match.captured(1), match.captured(2).toLongLong() });
    return counts;
}

// As sets, the keys compare without regard to order, and a member too many fails just as a missing
// one does.
QSet<QString> keysOf(const QJsonObject &object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

} // namespace

// Lets QTest carry the enum as the type of a data column. The macro specialises a Qt template, so
// it stands outside the namespace above.
Q_DECLARE_METATYPE(SecurityEvent)

class AuditTrailTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void securityEventsAreAudited_data();
    void securityEventsAreAudited();
    void administratorActionsAreAudited();
    void summaryCountsByActionMostFrequentFirst();
    void summaryListsTheNewestTwentyFirst();
    void summaryNeedsOperationsStaffWithALiveSession();

private:
    TestAccount newAccount(const QString &name);
    Reply summary();
    Performed perform(SecurityEvent event, TestAccount &account);
    QString secondSession(const TestAccount &account, QString *sessionId);

    std::unique_ptr<DevServerProcess> m_server;
    ApiClient m_api;
    // Level 2 account whose token summary() uses. It is also the moderator in
    // administratorActionsAreAudited().
    TestAccount m_operator;
    // Numbers the registered addresses and the made-up ones in the tests alike, so no address
    // comes up twice in a run.
    int m_accounts = 0;
};

// The order matters: the base URL is known once the server process has started, and the operator
// can only be registered and raised after that.
void AuditTrailTest::initTestCase()
{
    m_server = std::make_unique<DevServerProcess>(QStringList { QStringLiteral("--test-mode") });
    QVERIFY2(m_server->start(), qPrintable(m_server->output()));
    m_api.setBaseUrl(m_server->baseUrl());
    m_operator = newAccount(QStringLiteral("operator"));
    QVERIFY(AdminRequests::setAdminLevel(m_api, m_operator.email, 2));
}

TestAccount AuditTrailTest::newAccount(const QString &name)
{
    const TestAccount account
        = m_api.registerAccount(QStringLiteral("%1.%2@audit.test").arg(name).arg(++m_accounts));
    if (account.accessToken.isEmpty())
        qWarning("could not register %s", qPrintable(name));
    return account;
}

// Does not check the status itself, so a test that depends on the answer compares it first.
Reply AuditTrailTest::summary()
{
    return m_api.get(QStringLiteral("/admin/audit/summary"), m_operator.accessToken);
}

// Signs the account in once more: the new session's access token, and its id.
QString AuditTrailTest::secondSession(const TestAccount &account, QString *sessionId)
{
    const QString token = m_api.login(account.email, account.password)
                              .object()
                              .value(QStringLiteral("access_token"))
                              .toString();
    // The list is asked for with the new token, so the session marked as current is the new one.
    // With the account's first token it would be the old one.
    for (const QJsonValue &session : m_api.get(QStringLiteral("/profile/devices"), token).array()) {
        if (session[QStringLiteral("current")].toBool())
            *sessionId = session[QStringLiteral("id")].toString();
    }
    return token;
}

// Carries out one event through the API and returns what the trail should then show. The account
// object is not updated: after a password or e-mail change it still holds the old value, so it
// should not be used to sign in again.
Performed AuditTrailTest::perform(SecurityEvent event, TestAccount &account)
{
    const QString self = QStringLiteral("user:") + account.id;
    // The usual case: the account acts on itself. The cases below add their own secrets and
    // replace the target or the actor where the event differs.
    Performed done { self, account.id, { account.password, account.accessToken } };
    // Only warns on another status, because this function returns a value. It hands the reply back
    // so that a case can go on reading from it.
    const auto expect = [](const Reply &reply, int status) {
        if (reply.status != status)
            qWarning("answered %d, not %d: %s", reply.status, status, reply.raw.constData());
        return reply;
    };
    switch (event) {
    case SecurityEvent::SignIn: {
        const QJsonObject tokens
            = expect(m_api.login(account.email, account.password), 200).object();
        // The tokens of the new session are secrets as well, besides the one from registration
        // already in the list.
        done.secrets << tokens[QStringLiteral("access_token")].toString()
                     << tokens[QStringLiteral("refresh_token")].toString();
        break;
    }
    case SecurityEvent::FailedSignIn:
        // The wrong password is listed before it is sent, and last() then picks it up for the
        // request. What someone mistyped must not reach the trail either. The row still names the
        // account as actor.
        done.secrets << QStringLiteral("wrong-") + randomPassword();
        expect(m_api.login(account.email, done.secrets.last()), 401);
        break;
    case SecurityEvent::FailedSignInUnknownAddress: {
        const QString unknown = QStringLiteral("nobody.%1@audit.test").arg(++m_accounts);
        // Replaces the whole record, since there is no account to name: a fixed target, no actor,
        // and the address tried counts as a secret along with the password.
        done = { QStringLiteral("unknown_account"), std::nullopt, { unknown, randomPassword() } };
        expect(m_api.login(unknown, done.secrets.last()), 401);
        break;
    }
    case SecurityEvent::PasswordChange: {
        const QString changed = randomPassword();
        // The old password is already in the list, so neither of the two may appear.
        done.secrets << changed;
        expect(m_api.post(QStringLiteral("/auth/password/change"),
                   QJsonObject { { QStringLiteral("current_password"), account.password },
                       { QStringLiteral("new_password"), changed },
                       { QStringLiteral("confirm_new_password"), changed } },
                   account.accessToken),
            200);
        break;
    }
    case SecurityEvent::EmailChange: {
        const QString newEmail = QStringLiteral("moved.%1@audit.test").arg(++m_accounts);
        // The code is requested for the new address, and the reply carries it as dev_code, so no
        // mail has to be read.
        const QString code = m_api.requestCode(newEmail, QStringLiteral("email_change"))
                                 .object()[QStringLiteral("dev_code")]
                                 .toString();
        // Both addresses count as secrets here: the trail may say that the e-mail changed, but not
        // from what or to what.
        done.secrets << account.email << newEmail << code;
        expect(m_api.post(QStringLiteral("/auth/email/change"),
                   QJsonObject { { QStringLiteral("new_email"), newEmail },
                       { QStringLiteral("code"), code },
                       { QStringLiteral("current_password"), account.password } },
                   account.accessToken),
            200);
        break;
    }
    // Disabling needs two-factor sign-in to be on, so both events share the setup and enable steps
    // and only the second goes on. The trail then holds an enable row too, and the test tells them
    // apart by action.
    case SecurityEvent::TwoFactorEnable:
    case SecurityEvent::TwoFactorDisable: {
        const QString secret
            = m_api
                  .post(QStringLiteral("/auth/2fa/setup"),
                      QJsonObject { { QStringLiteral("current_password"), account.password } },
                      account.accessToken)
                  .object()[QStringLiteral("secret")]
                  .toString();
        const QByteArray key = Totp::fromBase32(secret).value_or(QByteArray());
        // The test takes the part of the authenticator app and computes the code for the current
        // time from the secret that the setup returned.
        const QString code = Totp::codeAt(key, now());
        done.secrets << secret << code;
        expect(m_api.post(QStringLiteral("/auth/2fa/enable"),
                   QJsonObject { { QStringLiteral("code"), code } }, account.accessToken),
            200);
        if (event == SecurityEvent::TwoFactorEnable)
            break;
        // The enabling code's step is spent; the next one is still accepted.
        const QString next = Totp::codeAt(key, now() + Totp::stepSeconds);
        done.secrets << next;
        expect(m_api.post(QStringLiteral("/auth/2fa/disable"),
                   QJsonObject { { QStringLiteral("code"), next },
                       { QStringLiteral("current_password"), account.password } },
                   account.accessToken),
            200);
        break;
    }
    // Opens a second session and revokes it from the first. The target is that session while the
    // actor is still the account.
    case SecurityEvent::RevokeOne: {
        QString sessionId;
        done.secrets << secondSession(account, &sessionId);
        done.target = QStringLiteral("session:") + sessionId;
        expect(m_api.post(QStringLiteral("/profile/devices/%1/revoke").arg(sessionId),
                   QJsonObject {}, account.accessToken),
            200);
        break;
    }
    case SecurityEvent::RevokeOthers: {
        // Filled only because secondSession() needs somewhere to put the id; the target of this
        // event stays the account.
        QString sessionId;
        done.secrets << secondSession(account, &sessionId);
        expect(m_api.post(QStringLiteral("/profile/devices/revoke-others"), QJsonObject {},
                   account.accessToken),
            200);
        break;
    }
    }
    return done;
}

void AuditTrailTest::securityEventsAreAudited_data()
{
    QTest::addColumn<SecurityEvent>("event");
    QTest::addColumn<QString>("action");
    // An empty object here asks nothing of the details, so such a row checks the action, target,
    // actor and secrets only.
    QTest::addColumn<QJsonObject>("details"); // members the row's details must have

    const auto reason = [](const char *code) {
        return QJsonObject { { QStringLiteral("reason"), QString::fromLatin1(code) } };
    };
    QTest::newRow("sign-in") << SecurityEvent::SignIn << "auth.sign_in"
                             << QJsonObject { { QStringLiteral("second_factor"), false } };
    QTest::newRow("failed sign-in")
        << SecurityEvent::FailedSignIn << "auth.sign_in_failed" << reason("invalid_credentials");
    // The same reason as for a wrong password: an unknown address shows in the target and the
    // missing actor, not in the reason.
    QTest::newRow("failed sign-in, no such account")
        << SecurityEvent::FailedSignInUnknownAddress << "auth.sign_in_failed"
        << reason("invalid_credentials");
    // The fresh account has only the session that makes the change, so there is no other to sign
    // out.
    QTest::newRow("password change")
        << SecurityEvent::PasswordChange << "auth.password_changed"
        << QJsonObject { { QStringLiteral("signed_out_sessions"), 0 } };
    QTest::newRow("e-mail change")
        << SecurityEvent::EmailChange << "auth.email_changed" << QJsonObject {};
    QTest::newRow("2FA enable") << SecurityEvent::TwoFactorEnable << "auth.two_factor_enabled"
                                << QJsonObject {};
    QTest::newRow("2FA disable") << SecurityEvent::TwoFactorDisable << "auth.two_factor_disabled"
                                 << QJsonObject {};
    // The session revoked is the second one, not the one that sends the request, hence false.
    QTest::newRow("revoke one session") << SecurityEvent::RevokeOne << "session.revoked"
                                        << QJsonObject { { QStringLiteral("own_session"), false } };
    // One, because perform() opens a single session besides the one that sends the request.
    QTest::newRow("revoke the other sessions")
        << SecurityEvent::RevokeOthers << "session.others_revoked"
        << QJsonObject { { QStringLiteral("revoked"), 1 } };
}

void AuditTrailTest::securityEventsAreAudited()
{
    QFETCH(SecurityEvent, event);
    QFETCH(QString, action);
    QFETCH(QJsonObject, details);

    // A new account for each data row puts a new id in the target, so rows left by earlier events
    // of the same kind do not match.
    TestAccount account = newAccount(QStringLiteral("member"));
    const Performed done = perform(event, account);
    const Reply trail = summary();
    QCOMPARE(trail.status, 200);

    QJsonObject row;
    // The summary lists only its newest rows, so it is read straight after the event. The first
    // match is taken, which is the newest.
    for (const QJsonValue &entry : trail.object()[QStringLiteral("recent")].toArray()) {
        if (entry[QStringLiteral("action")] == action
            && entry[QStringLiteral("target")] == done.target) {
            row = entry.toObject();
            break;
        }
    }
    QVERIFY2(!row.isEmpty(), trail.raw.constData());
    if (done.actorId) {
        QCOMPARE(row[QStringLiteral("actor_id")].toString(), *done.actorId);
        // The actor is recorded with the admin level, which is 0 for an account that was just
        // registered.
        QCOMPARE(row[QStringLiteral("actor")][QStringLiteral("admin_level")], QJsonValue(0));
    } else {
        QVERIFY(row[QStringLiteral("actor_id")].isNull());
        QVERIFY(row[QStringLiteral("actor")].isNull());
    }
    const QJsonObject recorded = row[QStringLiteral("details")].toObject();
    // Compares only the members the data row names; the server may record more.
    for (auto member = details.begin(); member != details.end(); ++member)
        QCOMPARE(recorded.value(member.key()), member.value());
    for (const QString &secret : done.secrets) {
        // An empty text means that a step in perform() did not get its token or code, so there
        // would be nothing real to search for.
        QVERIFY(!secret.isEmpty());
        // The search covers the full reply, so a secret also counts when it turns up in another
        // row or member.
        QVERIFY2(!trail.raw.contains(secret.toUtf8()), qPrintable(secret));
    }
}

void AuditTrailTest::administratorActionsAreAudited()
{
    const TestAccount author = newAccount(QStringLiteral("author"));
    // Posted by an ordinary account, so that the moderator and the author are different people and
    // actor_id can only match the operator.
    const QString topic = m_api
                              .post(QStringLiteral("/forum/topics"),
                                  QJsonObject { { QStringLiteral("title"), QStringLiteral("Held") },
                                      { QStringLiteral("body"), QStringLiteral("Body") },
                                      { QStringLiteral("category"), QStringLiteral("general") },
                                      { QStringLiteral("language"), QStringLiteral("en") } },
                                  author.accessToken)
                              .object()[QStringLiteral("id")]
                              .toString();
    QVERIFY(!topic.isEmpty());
    const QString path = QStringLiteral("/forum/topics/%1/moderation").arg(topic);
    // A refused change is no action: it leaves no row.
    QCOMPARE(m_api.post(path, QJsonObject {}, m_operator.accessToken).status, 422);
    QCOMPARE(m_api
                 .post(path,
                     QJsonObject { { QStringLiteral("moderation_status"), QStringLiteral("ready") },
                         { QStringLiteral("pinned"), true } },
                     m_operator.accessToken)
                 .status,
        200);

    const QJsonArray recent = summary().object()[QStringLiteral("recent")].toArray();
    // Taken without a search: the change was the last thing done, so its row has to be the first.
    const QJsonObject newest = recent.first().toObject();
    QCOMPARE(newest[QStringLiteral("action")].toString(), QStringLiteral("forum.topic_moderated"));
    QCOMPARE(newest[QStringLiteral("target")].toString(), QStringLiteral("forum_topic:") + topic);
    QCOMPARE(newest[QStringLiteral("actor_id")].toString(), m_operator.id);
    QCOMPARE(newest[QStringLiteral("actor")][QStringLiteral("admin_level")], QJsonValue(2));
    // Compared as a whole, unlike in the test above: the details hold exactly the two members sent
    // and nothing else.
    QCOMPARE(newest[QStringLiteral("details")].toObject(),
        QJsonObject({ { QStringLiteral("moderation_status"), QStringLiteral("ready") },
            { QStringLiteral("pinned"), true } }));
    // If the request refused with 422 had been recorded, its row would come directly below the
    // newest one.
    QVERIFY(
        recent[1][QStringLiteral("action")] != QJsonValue(QStringLiteral("forum.topic_moderated")));
}

void AuditTrailTest::summaryCountsByActionMostFrequentFirst()
{
    // Three failed sign-ins and one sign-in more than before, at least.
    const TestAccount account = newAccount(QStringLiteral("counted"));
    for (int attempt = 0; attempt < 3; ++attempt)
        QCOMPARE(m_api.login(account.email, randomPassword()).status, 401);
    QCOMPARE(m_api.login(account.email, account.password).status, 200);

    const Reply trail = summary();
    QCOMPARE(trail.status, 200);
    const QJsonObject answer = trail.object();
    QCOMPARE(keysOf(answer),
        QSet<QString>({ QStringLiteral("total"), QStringLiteral("last_24h"),
            QStringLiteral("latest_at"), QStringLiteral("by_action"), QStringLiteral("recent") }));
    // Read from the raw reply because the order is what is being tested; the parsed object below
    // serves only for the number of members.
    const QList<std::pair<QString, qint64>> counts = countsInOrder(trail.raw, "by_action");
    // Both ways of reading must find the same number of actions, or the order check would run over
    // an incomplete list.
    QCOMPARE(counts.size(), answer[QStringLiteral("by_action")].toObject().size());
    QVERIFY(counts.size() >= 3);
    qint64 sum = 0;
    for (qsizetype i = 0; i < counts.size(); ++i) {
        sum += counts[i].second;
        if (i == 0)
            continue;
        const auto &[previousName, previousCount] = counts[i - 1];
        const auto &[name, count] = counts[i];
        // Counts fall, and equal counts go by name: a 5, b 5, c 2 passes, while b 5, a 5 fails.
        // Equal names would fail too, so no action may be listed twice.
        QVERIFY2(previousCount > count || (previousCount == count && previousName < name),
            trail.raw.constData());
    }
    // Each recorded row counts under one action, so the counts have to add up to the total.
    QCOMPARE(sum, answer[QStringLiteral("total")].toInteger());
    // Holds because the rows are all younger than a day; it would fail on a trail with older ones.
    QCOMPARE(answer[QStringLiteral("last_24h")], answer[QStringLiteral("total")]);
    const QDateTime latest
        = QDateTime::fromString(answer[QStringLiteral("latest_at")].toString(), Qt::ISODate);
    // A minute either way leaves room for the time between the last event and this check.
    QVERIFY(qAbs(latest.secsTo(QDateTime::currentDateTimeUtc())) < 60);
}

void AuditTrailTest::summaryListsTheNewestTwentyFirst()
{
    const TestAccount account = newAccount(QStringLiteral("newest"));
    // 21 failures and the sign-in after them make 22 rows, more than the list holds. Of these the
    // sign-in and the 19 latest failures should be shown.
    for (int attempt = 0; attempt < 21; ++attempt) {
        const QString unknown = QStringLiteral("unknown.%1@audit.test").arg(++m_accounts);
        QCOMPARE(m_api.login(unknown, randomPassword()).status, 401);
    }
    QCOMPARE(m_api.login(account.email, account.password).status, 200);

    const QJsonObject answer = summary().object();
    const QJsonArray recent = answer[QStringLiteral("recent")].toArray();
    QCOMPARE(recent.size(), 20);
    // The total counts rows the list leaves out. More than 22 means that it also includes at least
    // one row besides those made here.
    QVERIFY(answer[QStringLiteral("total")].toInteger() > 22);
    const QJsonObject newest = recent.first().toObject();
    QCOMPARE(newest[QStringLiteral("action")].toString(), QStringLiteral("auth.sign_in"));
    QCOMPARE(newest[QStringLiteral("actor_id")].toString(), account.id);
    QCOMPARE(keysOf(newest),
        QSet<QString>({ QStringLiteral("id"), QStringLiteral("action"), QStringLiteral("target"),
            QStringLiteral("details"), QStringLiteral("actor"), QStringLiteral("actor_id"),
            QStringLiteral("created_at") }));
    // The remaining 19 places must all be failed sign-ins, so nothing older has slipped in
    // between.
    for (qsizetype i = 1; i < recent.size(); ++i)
        QCOMPARE(
            recent[i][QStringLiteral("action")].toString(), QStringLiteral("auth.sign_in_failed"));
}

void AuditTrailTest::summaryNeedsOperationsStaffWithALiveSession()
{
    const TestAccount staff = newAccount(QStringLiteral("staff"));
    // Level 1 is one short of what the route asks. The same token then passes at level 2, so a new
    // level needs no new sign-in.
    QVERIFY(AdminRequests::setAdminLevel(m_api, staff.email, 1));
    QCOMPARE(m_api.get(QStringLiteral("/admin/audit/summary"), staff.accessToken).status, 403);
    QVERIFY(AdminRequests::setAdminLevel(m_api, staff.email, 2));
    QCOMPARE(m_api.get(QStringLiteral("/admin/audit/summary"), staff.accessToken).status, 200);
    QCOMPARE(
        m_api.post(QStringLiteral("/auth/logout"), QJsonObject {}, staff.accessToken).status, 200);
    // The account is still of level 2, so only the ended session can be the cause, and the answer
    // is 401 rather than 403.
    const Reply ended = m_api.get(QStringLiteral("/admin/audit/summary"), staff.accessToken);
    QCOMPARE(ended.status, 401);
    QCOMPARE(ended.detail(), QJsonValue(QStringLiteral("not_authenticated")));
}

QTEST_MAIN(AuditTrailTest)
#include "tst_audit_trail.moc"
