// The small rules of the account panels as tables: security texts and
// colours, record defaults, the plan and badge switches, and the account's
// listeners hearing of a reloaded user.
#include "app/velunt_state.h"
#include "features/security/security_records.h"
#include "features/security/security_text.h"
#include "support/state_fixture.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

// Checks the account panels' rules by feeding fixed inputs to text and colour helpers, record
// parsers and a live state. A slot ending in _data fills a table, and the slot of the same name
// then runs once for each row, so the column types and names must match in both. The text, colour
// and record tests need no state. The last two tests build a full one and wait for the session
// restore to end before they touch its stores.
class AccountRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compactUserAgent_data();
    void compactUserAgent();
    void formatSecurityTime_data();
    void formatSecurityTime();
    void shortUserIdAndHandles();
    void colourScales();
    void recordsTakeTheirDefaults();
    void planAndBadgeSwitches();
    void reloadedUserFlagsReachTheAccountsListeners();
};

void AccountRulesTest::compactUserAgent_data()
{
    QTest::addColumn<QString>("agent");
    QTest::addColumn<QString>("shown");
    const QString fortyThree = QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Velunt/10.0");
    // The sample is checked first: the two rows below sit on either side of the limit only while
    // it is exactly 43 characters long.
    QCOMPARE(fortyThree.size(), 43);
    // The first 39 characters plus three dots make 42, the same length as the longest text that is
    // shown whole.
    QTest::newRow("43 characters") << fortyThree << fortyThree.left(39) + QStringLiteral("...");
    QTest::newRow("42 characters") << fortyThree.left(42) << fortyThree.left(42);
    // Blanks at both ends go, and each inner run of spaces, tabs or line breaks becomes a single
    // space.
    QTest::newRow("blank runs") << QStringLiteral("  Velunt \t\t desktop \n 1.0 ")
                                << QStringLiteral("Velunt desktop 1.0");
    QTest::newRow("empty") << QString() << QString();
}

void AccountRulesTest::compactUserAgent()
{
    QFETCH(QString, agent);
    QFETCH(QString, shown);
    QCOMPARE(SecurityText::compactUserAgent(agent), shown);
}

void AccountRulesTest::formatSecurityTime_data()
{
    // The column holds an optional, so each row must stream that exact type. A plain QString would
    // fail Qt Test's type check when the table is filled.
    QTest::addColumn<std::optional<QString>>("time");
    QTest::addColumn<QString>("shown");
    // A QDateTime built without a zone is local time. The row sends it as UTC and expects local
    // time back, so it holds in whatever zone the machine uses.
    const QDateTime local(QDate(2026, 3, 5), QTime(7, 4));
    QTest::newRow("5 March 07:04 local")
        << std::optional(local.toUTC().toString(Qt::ISODate)) << QStringLiteral("05.03 07:04");
    // Text that is not a time is cut to its first 19 characters, with no dots added.
    QTest::newRow("unparsable, 25 characters")
        << std::optional(QStringLiteral("yesterday around noonish!"))
        << QStringLiteral("yesterday around no");
    // Blanks at the ends are trimmed; the 11 characters left are under the 19 and stay whole.
    QTest::newRow("unparsable, 12 characters")
        << std::optional(QStringLiteral(" last monday ")) << QStringLiteral("last monday");
    // A missing time and a blank one both show as empty text, not as a placeholder.
    QTest::newRow("absent") << std::optional<QString>() << QString();
    QTest::newRow("blank") << std::optional(QStringLiteral("   ")) << QString();
}

void AccountRulesTest::formatSecurityTime()
{
    QFETCH(std::optional<QString>, time);
    QFETCH(QString, shown);
    QCOMPARE(SecurityText::formatSecurityTime(time), shown);
}

void AccountRulesTest::shortUserIdAndHandles()
{
    // Sixteen characters become the first eight, three dots and the last four.
    QCOMPARE(SecurityText::shortUserId(QStringLiteral("0123456789abcdef")),
        QStringLiteral("01234567...cdef"));
    // Twelve characters are just the eight and four that would be kept, so nothing is cut.
    QCOMPARE(
        SecurityText::shortUserId(QStringLiteral("0123456789ab")), QStringLiteral("0123456789ab"));
    // Outer blanks and both leading @ signs go, while the letter case stays. A handle made only of
    // @ signs ends up empty.
    QCOMPARE(SecurityText::bareHandle(QStringLiteral("  @@Alice ")), QStringLiteral("Alice"));
    QCOMPARE(SecurityText::bareHandle(QStringLiteral("@@")), QString());
}

void AccountRulesTest::colourScales()
{
    const QColor primary(Qt::blue);
    const QColor secondary(Qt::magenta);
    // Levels match whatever their letter case; the severity check with "Warning" below relies on
    // the same.
    QCOMPARE(
        SecurityText::riskColor(QStringLiteral("CRITICAL"), primary), SecurityText::redAccent());
    QCOMPARE(SecurityText::riskColor(QStringLiteral("high"), primary), SecurityText::deepOrange());
    QCOMPARE(SecurityText::riskColor(QStringLiteral("medium"), primary),
        SecurityText::riskColor(QStringLiteral("elevated"), primary));
    QCOMPARE(SecurityText::riskColor(QStringLiteral("normal"), primary), SecurityText::teal());
    // A level the scale does not know takes the caller's primary colour, so it still has something
    // to show.
    QCOMPARE(SecurityText::riskColor(QStringLiteral("unheard-of"), primary), primary);
    // The four tones stay apart.
    const QList<QColor> tones { SecurityText::redAccent(), SecurityText::deepOrange(),
        SecurityText::riskColor(QStringLiteral("elevated"), primary), SecurityText::teal() };
    // Starting j at i + 1 compares each pair once and never a tone with itself: four tones give
    // six comparisons.
    for (qsizetype i = 0; i < tones.size(); ++i) {
        for (qsizetype j = i + 1; j < tones.size(); ++j)
            QVERIFY(tones[i] != tones[j]);
    }
    QCOMPARE(SecurityText::severityColor(QStringLiteral("Warning"), primary, secondary),
        SecurityText::riskColor(QStringLiteral("elevated"), primary));
    // Info takes the caller's first colour, and a severity outside the scale takes the second.
    QCOMPARE(SecurityText::severityColor(QStringLiteral("info"), primary, secondary), primary);
    QCOMPARE(SecurityText::severityColor(QStringLiteral("debug"), primary, secondary), secondary);
}

void AccountRulesTest::recordsTakeTheirDefaults()
{
    // An empty object is valid input: the times stay unset, the flags are false and the risk level
    // is "normal".
    const VeluntDeviceSession bare = VeluntDeviceSession::fromJson({});
    QCOMPARE(bare.riskLevel, QStringLiteral("normal"));
    QVERIFY(!bare.lastSeenAt && !bare.createdAt && !bare.current && !bare.revoked);
    // Elements of the list are turned into text one by one: the number 3 becomes "3", and blanks
    // and empty entries are kept rather than trimmed or dropped.
    const VeluntDeviceSession reasons = VeluntDeviceSession::fromJson(
        { { QStringLiteral("risk_reasons"), QJsonArray { QStringLiteral(" new "), 3, QString() } },
            { QStringLiteral("suspicious_events"), 2.9 } });
    QCOMPARE(reasons.riskReasons,
        (QStringList { QStringLiteral(" new "), QStringLiteral("3"), QString() }));
    // A missing field takes its default, but a present one of the wrong type makes the parser
    // throw, so callers must be ready for an exception.
    QVERIFY_THROWS_EXCEPTION(
        std::exception, VeluntDeviceSession::fromJson({ { QStringLiteral("revoked_reason"), 5 } }));

    const VeluntSecurityEvent event = VeluntSecurityEvent::fromJson({});
    QCOMPARE(event.eventType, QStringLiteral("security_event"));
    QCOMPARE(event.severity, QStringLiteral("info"));
    // Fractions are cut off, not rounded: 2.7 sessions count as 2.
    const VeluntSecuritySummary summary
        = VeluntSecuritySummary::fromJson({ { QStringLiteral("active_sessions"), 2.7 } });
    QCOMPARE(summary.activeSessions, 2);
    QCOMPARE(summary.highestRisk, QStringLiteral("normal"));
}

void AccountRulesTest::planAndBadgeSwitches()
{
    TestPlatform platform;
    VeluntState state(platform.make(QStringLiteral("http://127.0.0.1:9/api")));
    watchListModels(state);
    // The switches are tried only after start-up has finished; a restore that never ends fails
    // here.
    QVERIFY(QTest::qWaitFor([&] { return !state.restoringSession(); }));
    AccountStore &account = *state.account();

    // On "free" the prefix cannot be turned on.
    account.toggleSubscriptionPrefix(true);
    // Each check follows its call with no wait, so the switches must take effect before the call
    // returns.
    QVERIFY(!account.subscriptionPrefixVisible());
    account.setTier(QStringLiteral("plus"));
    account.toggleSubscriptionPrefix(true);
    QVERIFY(account.subscriptionPrefixVisible());
    // Back to free turns the badge off; a paid plan afterwards leaves it off.
    account.setTier(QStringLiteral("free"));
    QVERIFY(!account.subscriptionPrefixVisible());
    account.setTier(QStringLiteral("pro"));
    QVERIFY(!account.subscriptionPrefixVisible());
    account.toggleAdminPrefix(true);
    QVERIFY(account.adminPrefixVisible());
}

void AccountRulesTest::reloadedUserFlagsReachTheAccountsListeners()
{
    TestPlatform platform;
    VeluntState state(platform.make(QStringLiteral("http://127.0.0.1:9/api")));
    watchListModels(state);
    QVERIFY(QTest::qWaitFor([&] { return !state.restoringSession(); }));
    VeluntUser user = annUser();
    user.adminLevel = 0;
    user.adminPrefixVisible = true;
    user.privacySettings.messageMode = QStringLiteral("nobody");
    signInLocally(state, user);
    // The spies are made after the sign-in, so signals emitted during it are not counted.
    QSignalSpy accountChanged(state.account(), &VeluntStore::changed);
    QSignalSpy securityChanged(state.security(), &VeluntStore::changed);
    state.account()->_syncUserFlags();
    // At least one signal is required, not an exact number, so the store may notify more than
    // once.
    QVERIFY(accountChanged.count() >= 1);
    QVERIFY(securityChanged.count() >= 1);
    QCOMPARE(state.account()->adminLevel(), 0);
    // The badge flag is passed on as the user has it, even at admin level 0.
    QVERIFY(state.account()->adminPrefixVisible());
    QCOMPARE(state.account()->privacySettings().messageMode, QStringLiteral("nobody"));
}

// A core application is enough: the waits need an event loop but no display.
QTEST_GUILESS_MAIN(AccountRulesTest)
#include "tst_account_rules.moc"
