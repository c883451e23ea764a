// The incident view over loopback HTTP: the server's own errors (5xx answers,
// unexpected exceptions, jobs that crash) become recent errors that name the
// route, never a token, query or body; an incident bundle needs the
// acknowledgement phrase, a reason and a fresh TOTP code of the caller, counts
// wrong codes with the failed sign-ins, and is an owner-only zip of recent
// errors, status and configuration without secrets.
#include "admin_requests.h"
#include "areas/auth/totp.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <minizip/unzip.h>

using namespace AdminRequests;

namespace {

// The phrase is the build's own VELUNT_INCIDENT_CONFIRMATION macro, so changing it there needs no
// edit here. It has to hold at least one capital letter: the "phrase in other letters" row sends
// it in lower case and expects a refusal.
const QString phrase = QStringLiteral(VELUNT_INCIDENT_CONFIRMATION);
// Handed to the server process at start and searched for in the bundle later, so it has to stay a
// text that no ordinary status or configuration value would contain.
const QString demoPassword = QStringLiteral("demo-password-not-for-bundles");

// The code depends on the clock at the moment of the call, so callers ask for it right before the
// request rather than keeping it.
QString codeNow(const QByteArray &secret)
{
    return Totp::codeAt(secret, QDateTime::currentSecsSinceEpoch());
}

// Another code of the same shape: each digit moved by five.
QString otherCode(const QString &code)
{
    // Adding five modulo ten never gives the same digit back, so the result differs from the input
    // in every place: "012789" becomes "567234". The length stays the same, so a refusal cannot be
    // put down to a malformed code.
    QString changed;
    for (const QChar digit : code)
        changed.append(QChar(u'0' + (digit.unicode() - u'0' + 5) % 10));
    return changed;
}

// An undefined value leaves its key out of the body, which lets a data row tell a missing field
// from a blank one or one of the wrong type. The code is sent even when it is empty.
QJsonObject bundleBody(
    const QJsonValue &reason, const QJsonValue &confirmation, const QString &code)
{
    QJsonObject body { { QStringLiteral("totp_code"), code } };
    if (!reason.isUndefined())
        body.insert(QStringLiteral("reason"), reason);
    if (!confirmation.isUndefined())
        body.insert(QStringLiteral("confirmation"), confirmation);
    return body;
}

// Every entry of the zip by name, unpacked.
QMap<QString, QByteArray> unzipped(const QString &path)
{
    // A file that cannot be opened gives an empty map, and an entry that cannot be read ends the
    // walk with what was collected so far. Either way the caller's comparison of entry names is
    // what reports it.
    QMap<QString, QByteArray> entries;
    unzFile zip = unzOpen(QFile::encodeName(path).constData());
    if (!zip)
        return entries;
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip)) {
        // minizip writes no terminator when a name fills the buffer it was given. Zeroing all 256
        // bytes and offering only 255 keeps the name terminated.
        char name[256] = {};
        unz_file_info info {};
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0)
                != UNZ_OK
            || unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        // The buffer takes its size from the entry's header, so one read can fetch the whole
        // entry. A negative result is an error code, which the clamp to zero below turns into an
        // empty entry.
        QByteArray bytes(qsizetype(info.uncompressed_size), '\0');
        const int read = unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size()));
        unzCloseCurrentFile(zip);
        entries.insert(QString::fromUtf8(name), bytes.left(std::max(read, 0)));
    }
    unzClose(zip);
    return entries;
}

} // namespace

// All tests share one server process and run in the order of their declaration, which matters: the
// first one expects an empty error list, and the bundle test looks for an error that the first one
// caused.
class IncidentsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void serverErrorsBecomeRecentErrorsWithoutSecrets();
    void aBundleNeedsThePhraseAReasonAndAFreshCode_data();
    void aBundleNeedsThePhraseAReasonAndAFreshCode();
    void aCodeWorksForOneBundleOnly();
    void theBundleHoldsNoSecret();
    void wrongCodesCountWithFailedSignIns();

private:
    // A level-3 account; with TOTP on when secret is given (filled with it).
    TestAccount administrator(QByteArray *secret = nullptr);
    // The answer is returned unchecked, because the callers expect refusals as often as success.
    Reply bundle(const TestAccount &caller, const QJsonObject &body)
    {
        return m_api.post(QStringLiteral("/admin/incidents/bundle"), body, caller.accessToken);
    }
    // Read as the operator, so the state can be checked whatever happened to the account that
    // asked for a bundle.
    QJsonObject incidentStatus()
    {
        return m_api.get(QStringLiteral("/admin/incidents/status"), m_operator.accessToken)
            .object();
    }

    // Both flags are read back as true from configuration.json in the bundle test, so a change
    // here has to be made there as well.
    DevServerProcess m_server { { QStringLiteral("--test-mode"), QStringLiteral("--seed-demo") },
        demoPassword };
    ApiClient m_api;
    TestAccount m_operator;
    // Numbers the administrators' addresses, admin1, admin2 and so on. A fresh account for each
    // use keeps a spent code or a locked address from spilling into another test.
    int m_accounts = 0;
};

void IncidentsTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.output()));
    // The base address is taken only after the start has succeeded. If a check here fails, Qt Test
    // runs none of the tests.
    m_api.setBaseUrl(m_server.baseUrl());
    m_operator = staffAccount(m_api, QStringLiteral("operator@incidents.test"), 2);
    QVERIFY(!m_operator.accessToken.isEmpty());
}

TestAccount IncidentsTest::administrator(QByteArray *secret)
{
    const TestAccount account
        = staffAccount(m_api, QStringLiteral("admin%1@incidents.test").arg(++m_accounts), 3);
    // Two-factor sign-in is switched on only when the caller wants the secret. An answer without a
    // readable Base32 secret leaves an empty array, which shows up later as a refused code.
    if (secret) {
        const Reply enabled = m_api.post(QStringLiteral("/test/totp"),
            QJsonObject { { QStringLiteral("email"), account.email } });
        *secret = Totp::fromBase32(enabled.object().value(QStringLiteral("secret")).toString())
                      .value_or(QByteArray());
    }
    return account;
}

void IncidentsTest::serverErrorsBecomeRecentErrorsWithoutSecrets()
{
    // This baseline holds only while no earlier test has caused an error or made a bundle.
    const QJsonObject before = incidentStatus();
    QCOMPARE(before.value(QStringLiteral("recent_error_count")).toInt(), 0);
    QCOMPARE(before.value(QStringLiteral("latest_bundle")), QJsonValue(QJsonValue::Null));

    // The operator's token goes out in three places below: the query, the message of the fault and
    // the authorization header. The marker word goes only into the body's password field, so each
    // possible leak can be told apart.
    const QString token = m_operator.accessToken;
    const QString secretWord = QStringLiteral("hunter2-in-the-body");
    // A fault whose message carries a token, asked with the token in the query too.
    const Reply failed = m_api.send("POST", QStringLiteral("/test/fail?token=") + token,
        QJsonDocument(QJsonObject { { QStringLiteral("message"),
                                        QStringLiteral("lost the session ") + token },
                          { QStringLiteral("password"), secretWord } })
            .toJson(),
        bearer(token));
    QCOMPARE(failed.status, 500);
    QCOMPARE(m_api
                 .post(QStringLiteral("/test/chats"),
                     QJsonObject { { QStringLiteral("title"), QStringLiteral("Doomed") },
                         { QStringLiteral("member_emails"), QJsonArray { m_operator.email } },
                         { QStringLiteral("fail_after_writes"), true } })
                 .status,
        500);
    // Refusals are the callers' errors, not the server's.
    QCOMPARE(m_api.get(QStringLiteral("/admin/nothing-here"), token).status, 404);
    // A job that throws what no job expects.
    QCOMPARE(m_api
                 .post(QStringLiteral("/test/worker-tasks"),
                     QJsonObject {
                         { QStringLiteral("crash"), true }, { QStringLiteral("await"), true } })
                 .object()
                 .value(QStringLiteral("status"))
                 .toString(),
        QStringLiteral("failed"));

    const QJsonObject status = incidentStatus();
    // Three errors are the failing route, the chat that fails after its writes and the crashed
    // job. The 404 in between must not add a fourth.
    QCOMPARE(status.value(QStringLiteral("recent_error_count")).toInt(), 3);
    const QJsonArray lines = status.value(QStringLiteral("recent_errors")).toArray();
    QCOMPARE(lines.size(), 3);
    // The path ends before the question mark and the token inside the message is replaced, while
    // the words around it survive. The lines are listed oldest first, which the fixed indexes rely
    // on.
    QVERIFY2(lines.at(0).toString().contains(
                 QStringLiteral(" POST /api/test/fail 500 lost the session [redacted]")),
        qPrintable(lines.at(0).toString()));
    QVERIFY(lines.at(1).toString().contains(
        QStringLiteral(" POST /api/test/chats 500 asked to fail after its writes")));
    // A job has no route, so its line carries the task's name where the others have method, path
    // and status.
    QVERIFY(lines.at(2).toString().contains(QStringLiteral(" task probe the probe crashed")));
    for (const QJsonValue &line : lines) {
        QVERIFY(!line.toString().contains(token));
        QVERIFY(!line.toString().contains(secretWord));
        QVERIFY(!line.toString().contains(QStringLiteral("token=")));
        // Each line starts with its time.
        QVERIFY(QDateTime::fromString(line.toString().section(QLatin1Char(' '), 0, 0), Qt::ISODate)
                    .isValid());
    }
    // The crash counts in the worker figures as well as in the error list.
    QCOMPARE(
        status.value(QStringLiteral("workers")).toObject().value(QStringLiteral("failed")).toInt(),
        1);
    QVERIFY(!status.value(QStringLiteral("backups"))
                 .toObject()
                 .value(QStringLiteral("status"))
                 .toString()
                 .isEmpty());
}

void IncidentsTest::aBundleNeedsThePhraseAReasonAndAFreshCode_data()
{
    // Each refused row spoils a single condition and keeps the others valid, so the expected
    // detail can come only from that condition.
    QTest::addColumn<bool>("twoFactor");
    QTest::addColumn<QJsonValue>("reason");
    QTest::addColumn<QJsonValue>("confirmation");
    QTest::addColumn<QString>("code"); // "valid", "wrong", "another's", or the code itself
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail"); // empty: a bundle is made

    const QJsonValue reason(QStringLiteral("Uploads fail since 02:00"));
    const QJsonValue agreed(phrase);
    QTest::newRow("valid code") << true << reason << agreed << "valid" << 200 << QString();
    // Together with the 501-character row this pins the limit: 500 is still accepted.
    QTest::newRow("reason of 500 characters") << true << QJsonValue(QString(500, QLatin1Char('r')))
                                              << agreed << "valid" << 200 << QString();
    QTest::newRow("no phrase") << true << reason << QJsonValue(QJsonValue::Undefined) << "valid"
                               << 400 << QStringLiteral("confirmation_required");
    QTest::newRow("phrase in other letters")
        << true << reason << QJsonValue(phrase.toLower()) << "valid" << 400
        << QStringLiteral("confirmation_required");
    QTest::newRow("no reason") << true << QJsonValue(QJsonValue::Undefined) << agreed << "valid"
                               << 422 << QStringLiteral("invalid_reason");
    QTest::newRow("blank reason") << true << QJsonValue(QStringLiteral("   ")) << agreed << "valid"
                                  << 422 << QStringLiteral("invalid_reason");
    QTest::newRow("reason of 501 characters")
        << true << QJsonValue(QString(501, QLatin1Char('r'))) << agreed << "valid" << 422
        << QStringLiteral("invalid_reason");
    QTest::newRow("reason not a text")
        << true << QJsonValue(42) << agreed << "valid" << 422 << QStringLiteral("invalid_reason");
    // An account without a secret has no code to compute, so a literal is sent. It matches none of
    // the keywords and passes through unchanged.
    QTest::newRow("without 2FA") << false << reason << agreed << "000000" << 403
                                 << QStringLiteral("totp_required");
    QTest::newRow("wrong code") << true << reason << agreed << "wrong" << 400
                                << QStringLiteral("invalid_totp_code");
    QTest::newRow("no code") << true << reason << agreed << "" << 400
                             << QStringLiteral("invalid_totp_code");
    // The code is correct at that moment, but for a different account, so it must be checked
    // against the caller's own secret.
    QTest::newRow("another administrator's code")
        << true << reason << agreed << "another's" << 400 << QStringLiteral("invalid_totp_code");
}

void IncidentsTest::aBundleNeedsThePhraseAReasonAndAFreshCode()
{
    QFETCH(bool, twoFactor);
    QFETCH(QJsonValue, reason);
    QFETCH(QJsonValue, confirmation);
    QFETCH(QString, code);
    QFETCH(QString, detail);
    QByteArray secret;
    const TestAccount caller = administrator(twoFactor ? &secret : nullptr);
    QByteArray othersSecret;
    administrator(&othersSecret);
    // The keywords are resolved here because the secrets do not exist yet when the rows are built,
    // and a code computed then could have expired.
    if (code == QLatin1String("valid"))
        code = codeNow(secret);
    else if (code == QLatin1String("wrong"))
        code = otherCode(codeNow(secret));
    else if (code == QLatin1String("another's"))
        code = codeNow(othersSecret);
    // Earlier rows leave their bundles on the shared server, so only the difference counts.
    const int bundlesBefore = incidentStatus().value(QStringLiteral("bundle_count")).toInt();

    const Reply reply = bundle(caller, bundleBody(reason, confirmation, code));
    // QTEST compares with the row's "status" column by name, which is why that column is not
    // fetched above.
    QTEST(reply.status, "status");
    const int bundlesAfter = incidentStatus().value(QStringLiteral("bundle_count")).toInt();
    // Made or refused, the attempt is in the audit trail under its caller.
    const QJsonObject audited
        = m_api.get(QStringLiteral("/admin/audit/summary"), m_operator.accessToken)
              .object()
              .value(QStringLiteral("recent"))
              .toArray()
              .first()
              .toObject();
    // The newest audit entry comes first, so this relies on the status request in between leaving
    // no entry of its own.
    QCOMPARE(audited.value(QStringLiteral("action")).toString(),
        detail.isEmpty() ? QStringLiteral("incident_bundle_created")
                         : QStringLiteral("incident_bundle_refused"));
    QCOMPARE(audited.value(QStringLiteral("actor_id")).toString(), caller.id);
    if (!detail.isEmpty()) {
        QCOMPARE(reply.detailCode(), detail);
        QCOMPARE(bundlesAfter, bundlesBefore);
        return;
    }
    const QJsonObject made = reply.object().value(QStringLiteral("bundle")).toObject();
    const QString fileName = made.value(QStringLiteral("filename")).toString();
    QVERIFY(fileName.startsWith(QStringLiteral("incident-")) && fileName.endsWith(u".zip"));
    QCOMPARE(reply.object().value(QStringLiteral("download")), QJsonValue(QJsonValue::Null));
    const QFileInfo file(m_server.dataDir() + QStringLiteral("/incidents/") + fileName);
    QVERIFY(file.exists());
    QCOMPARE(made.value(QStringLiteral("size_bytes")).toInteger(), file.size());
    // Qt gives each class of user one hexadecimal digit, hence 0x0600 rather than octal 0600. The
    // mask drops the separate owner digit, which Qt reports in addition to the user one.
    QCOMPARE(file.permissions() & 0x0777, QFileDevice::Permissions(0x0600));
    QCOMPARE(QFileInfo(file.path()).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
    QCOMPARE(bundlesAfter, bundlesBefore + 1);
    const QJsonObject latest = incidentStatus().value(QStringLiteral("latest_bundle")).toObject();
    QCOMPARE(latest.value(QStringLiteral("filename")).toString(), fileName);
    QCOMPARE(latest.value(QStringLiteral("size_bytes")).toInteger(), file.size());
}

void IncidentsTest::aCodeWorksForOneBundleOnly()
{
    QByteArray secret;
    const TestAccount caller = administrator(&secret);
    // The body is built once, so both requests carry the identical code. The second is refused
    // although the code was accepted a moment earlier.
    const QJsonObject body
        = bundleBody(QStringLiteral("Twice the same code"), phrase, codeNow(secret));
    QCOMPARE(bundle(caller, body).status, 200);
    const Reply again = bundle(caller, body);
    QCOMPARE(again.status, 400);
    QCOMPARE(again.detailCode(), QStringLiteral("invalid_totp_code"));
}

void IncidentsTest::theBundleHoldsNoSecret()
{
    QByteArray secret;
    const TestAccount caller = administrator(&secret);
    const Reply reply
        = bundle(caller, bundleBody(QStringLiteral("Look at the errors"), phrase, codeNow(secret)));
    QCOMPARE(reply.status, 200);
    const QString path = m_server.dataDir() + QStringLiteral("/incidents/")
        + reply.object()
              .value(QStringLiteral("bundle"))
              .toObject()
              .value(QStringLiteral("filename"))
              .toString();
    const QMap<QString, QByteArray> entries = unzipped(path);
    // QMap returns its keys sorted, so the expected names stand in alphabetical order. Comparing
    // the whole list also fails on an extra entry.
    QCOMPARE(entries.keys(),
        QStringList({ QStringLiteral("configuration.json"), QStringLiteral("recent-errors.txt"),
            QStringLiteral("status.json") }));
    const QJsonObject configuration
        = QJsonDocument::fromJson(entries.value(QStringLiteral("configuration.json"))).object();
    QCOMPARE(configuration.value(QStringLiteral("test_mode")), QJsonValue(true));
    QCOMPARE(configuration.value(QStringLiteral("seed_demo")), QJsonValue(true));
    const QJsonObject state
        = QJsonDocument::fromJson(entries.value(QStringLiteral("status.json"))).object();
    QCOMPARE(
        state.value(QStringLiteral("reason")).toString(), QStringLiteral("Look at the errors"));
    QVERIFY(
        state.value(QStringLiteral("workers")).toObject().contains(QStringLiteral("diagnostics")));
    QVERIFY(state.value(QStringLiteral("backups")).toObject().contains(QStringLiteral("status")));
    QVERIFY(entries.value(QStringLiteral("recent-errors.txt")).contains("POST /api/test/fail 500"));

    // Joining the unpacked entries matters, since a search through the compressed zip would miss a
    // text. The operator's token is included because the first test put it into an error message.
    const QByteArray everything = entries.values().join('\n');
    for (const QString &secretText : { demoPassword, Totp::toBase32(secret), caller.accessToken,
             caller.password, m_operator.accessToken })
        QVERIFY2(!everything.contains(secretText.toUtf8()), qPrintable(secretText));
}

void IncidentsTest::wrongCodesCountWithFailedSignIns()
{
    QByteArray secret;
    const TestAccount caller = administrator(&secret);
    const QString wrong = otherCode(codeNow(secret));
    // All ten wrong guesses still get the ordinary refusal; the lock shows from the eleventh
    // request on, even though that one carries a correct code.
    for (int guess = 0; guess < 10; ++guess)
        QCOMPARE(bundle(caller, bundleBody(QStringLiteral("Guessing"), phrase, wrong)).status, 400);
    // The address is now locked, for the bundle as for the sign-in.
    const Reply locked
        = bundle(caller, bundleBody(QStringLiteral("Guessing"), phrase, codeNow(secret)));
    QCOMPARE(locked.status, 429);
    QCOMPARE(locked.detailCode(), QStringLiteral("password_attempts_locked"));
    // The password is right, so only the lock can explain this refusal.
    QCOMPARE(m_api.login(caller.email, caller.password).status, 429);
}

QTEST_MAIN(IncidentsTest)
#include "tst_incidents.moc"
