// The staff accounts of a local run: with --seed-demo the server prints one
// account of each administrator level besides the demo account's, each
// signing in with its printed password at its level, the level-3 one only
// with a code of its printed TOTP secret; every start gives fresh ones.
#include "areas/auth/totp.h"

#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

namespace {

// The text exactly as printed; totpSecret stays empty for an account whose line shows none.
struct PrintedAccount
{
    QString email;
    QString password;
    QString totpSecret;
};

// The accounts the server printed, by level.
QMap<int, PrintedAccount> printedAccounts(const QString &output, int *lines)
{
    // The multiline option lets ^ and $ match at each line of the output. The secret part is
    // optional as a whole, but a line with anything else after the password doesn't match and is
    // not counted.
    static const QRegularExpression line(
        QStringLiteral("^Admin account \\(level (\\d)\\): (\\S+)  password: (\\S+)"
                       "(?:  TOTP secret: ([A-Z2-7]+))?$"),
        QRegularExpression::MultilineOption);
    QMap<int, PrintedAccount> accounts;
    *lines = 0;
    // The count goes up for each matching line, while the map keeps only the last account of a
    // level. Two lines for level 2 would give a count of 2 and one entry, so callers check the
    // count as well.
    for (const QRegularExpressionMatch &match : line.globalMatch(output)) {
        ++*lines;
        accounts.insert(
            match.captured(1).toInt(), { match.captured(2), match.captured(3), match.captured(4) });
    }
    return accounts;
}

} // namespace

// QtTest runs the slots in the order declared. The last one restarts the server and replaces
// m_printed, so the earlier ones work with the accounts of the first start.
class StaffAccountsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void oneAccountOfEachLevelSignsInAtItsLevel();
    void theLevelThreeAccountSignsInWithItsPrintedSecret();
    void everyStartGivesFreshPasswords();

private:
    QJsonObject me(const QString &email, const QString &password, const QJsonObject &extra = {});

    // Chosen here and handed to the server, so the demo account's password is known without being
    // printed.
    const QString m_demoPassword = randomPassword();
    std::unique_ptr<DevServerProcess> m_server;
    ApiClient m_api;
    QMap<int, PrintedAccount> m_printed;
};

void StaffAccountsTest::initTestCase()
{
    m_server = std::make_unique<DevServerProcess>(
        QStringList { QStringLiteral("--seed-demo") }, m_demoPassword);
    QVERIFY(m_server->start());
    m_api.setBaseUrl(m_server->baseUrl());
    const QString output = m_server->output();
    int lines = 0;
    m_printed = printedAccounts(output, &lines);
    // On failure the whole output is shown, since a changed wording would leave the pattern
    // without matches.
    QVERIFY2(lines == 3, qPrintable(output));
}

QJsonObject StaffAccountsTest::me(
    const QString &email, const QString &password, const QJsonObject &extra)
{
    const Reply signedIn = m_api.login(email, password, extra);
    // A failed sign-in gives an empty object. Its missing fields read as undefined, which equals
    // neither 0 nor false, so the callers' comparisons fail as they should.
    if (signedIn.status != 200)
        return {};
    return m_api
        .get(QStringLiteral("/auth/me"),
            signedIn.object()[QStringLiteral("access_token")].toString())
        .object();
}

void StaffAccountsTest::oneAccountOfEachLevelSignsInAtItsLevel()
{
    // The demo account is of level 0; the printed ones make up levels 1 to 3.
    QCOMPARE(me(QStringLiteral("demo@velunt.local"), m_demoPassword)[QStringLiteral("admin_level")],
        QJsonValue(0));
    // QMap returns its keys in ascending order. With the count of three from initTestCase this
    // means exactly one line for each level.
    QCOMPARE(m_printed.keys(), QList<int>({ 1, 2, 3 }));
    QSet<QString> passwords;
    // Level 3 is left out because its password alone doesn't sign in; it has its own test.
    for (int level : { 1, 2 }) {
        const PrintedAccount &account = m_printed[level];
        QVERIFY(account.password.size() >= 24);
        QVERIFY(account.totpSecret.isEmpty());
        passwords.insert(account.password);
        const QJsonObject user = me(account.email, account.password);
        QCOMPARE(user[QStringLiteral("admin_level")], QJsonValue(level));
        QCOMPARE(user[QStringLiteral("two_factor_enabled")], QJsonValue(false));
    }
    passwords.insert(m_printed[3].password);
    // A set drops duplicates, so a size of 3 means that no two levels share a password.
    QCOMPARE(passwords.size(), 3);
}

void StaffAccountsTest::theLevelThreeAccountSignsInWithItsPrintedSecret()
{
    const PrintedAccount &admin = m_printed[3];
    const Reply withoutCode = m_api.login(admin.email, admin.password);
    QCOMPARE(withoutCode.status, 401);
    QCOMPARE(withoutCode.detail(), QJsonValue(QStringLiteral("two_factor_required")));

    // Twenty bytes are 32 Base32 characters. The check below comes before the secret is
    // dereferenced, as it has no value if the printed text doesn't decode.
    const std::optional<QByteArray> secret = Totp::fromBase32(admin.totpSecret);
    QVERIFY(secret && secret->size() == 20);
    const QString code = Totp::codeAt(*secret, QDateTime::currentSecsSinceEpoch());
    const QJsonObject user
        = me(admin.email, admin.password, { { QStringLiteral("totp_code"), code } });
    QCOMPARE(user[QStringLiteral("admin_level")], QJsonValue(3));
    QCOMPARE(user[QStringLiteral("two_factor_enabled")], QJsonValue(true));
}

void StaffAccountsTest::everyStartGivesFreshPasswords()
{
    m_server->stop();
    QVERIFY(m_server->start());
    int lines = 0;
    const QMap<int, PrintedAccount> again = printedAccounts(m_server->output(), &lines);
    // Three and not six: the output read here must be that of the second start alone.
    QCOMPARE(lines, 3);
    // Level 2 signs in by password alone, so old and new passwords can be tried without a code.
    // This is a reference into m_printed and must not be used once the map is replaced at the end.
    const PrintedAccount &before = m_printed[2];
    const PrintedAccount &after = again[2];
    QCOMPARE(after.email, before.email);
    QVERIFY(after.password != before.password);
    QCOMPARE(m_api.login(before.email, before.password).status, 401);
    QCOMPARE(me(after.email, after.password)[QStringLiteral("admin_level")], QJsonValue(2));
    QVERIFY(again[3].totpSecret != m_printed[3].totpSecret);
    // Keeps the member in line with the running server, whose earlier passwords no longer work.
    m_printed = again;
}

QTEST_MAIN(StaffAccountsTest)
#include "tst_staff_accounts.moc"
