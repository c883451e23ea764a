// The storage policy over loopback: operations staff read it with the real free
// space of the server's storage roots, incident staff change it one member at a
// time, a bad change changes nothing, the policy outlives a restart in an
// owner-only file, and a policy file that cannot be read is reported as such.
#include "server/server_client.h"
#include "support/devserver_process.h"
#include "support/test_support.h"

#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString policyPath = QStringLiteral("/admin/quorix/storage-policy");
// Builds beside the test may fill or free a little of the disk between the
// server's look at it and the test's.
constexpr double freeSpaceDrift = 2.0;

// A reply without a policy member gives an empty object here, which differs from anything
// policyWith() builds, so an error answer fails the comparison.
QJsonObject policyOf(const Reply &reply)
{
    return reply.object()[QStringLiteral("policy")].toObject();
}

// The tests compare this object whole with the served policy. An additional member in the answer,
// such as policy_read_error, therefore fails them too.
QJsonObject policyWith(bool drives, int minFreeGb)
{
    return { { QStringLiteral("auto_discover_drives"), drives },
        { QStringLiteral("auto_discover_min_free_gb"), minFreeGb } };
}

// Decimal gigabytes, to match the server's free_gb: 250,000,000,000 free bytes give 250.0.
// Dividing by 2^30 would give about 232.8 and miss freeSpaceDrift by far.
double freeGbOf(const QString &path)
{
    return double(QStorageInfo(path).bytesAvailable()) / 1e9;
}

} // namespace

// One server and two staff accounts serve all the tests, while init() deletes the policy file
// before each one. The tests therefore rely on the running server noticing that the file is gone
// and answering with the defaults, not with a policy it remembers.
class StoragePolicyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void operationsStaffReadThePolicyAndTheRoots();
    void onlyIncidentStaffChangeIt();
    void badChangesAreRefusedWhole_data();
    void badChangesAreRefusedWhole();
    void thePolicyOutlivesARestartInAnOwnerOnlyFile();
    void anUnreadablePolicyFileIsReportedAndReplacedByAChange_data();
    void anUnreadablePolicyFileIsReportedAndReplacedByAChange();
    void anEndedSessionReadsAndChangesNothing();
    void badStorageRootsStopTheStart_data();
    void badStorageRootsStopTheStart();

private:
    TestAccount accountAtLevel(int level);
    Reply patch(const QJsonObject &body, const QString &token)
    {
        return m_api.patch(policyPath, body, token);
    }
    QString policyFile() const
    {
        return m_server->dataDir() + QStringLiteral("/storage-policy.json");
    }

    // Declared before m_server and so destroyed after it: the folder stays in place for as long as
    // the server object that was given it as a root.
    QTemporaryDir m_extraRoot;
    // Empty until initTestCase() has checked the extra folder and built the arguments from its
    // path. policyFile() dereferences it and can't be called earlier.
    std::unique_ptr<DevServerProcess> m_server;
    ApiClient m_api;
    TestAccount m_operator;
    TestAccount m_admin;
    // Numbers the accounts so that no two share an email: the operator is level2.1, the admin
    // level3.2, and the next level 3 account level3.3.
    int m_accounts = 0;
};

void StoragePolicyTest::initTestCase()
{
    QVERIFY(m_extraRoot.isValid());
    // With the server's own data folder these make three roots. "gone" points below a fresh
    // temporary folder, at a name nobody creates, so it is sure to be missing. The server has to
    // start all the same and report that root as unavailable.
    m_server = std::make_unique<DevServerProcess>(
        QStringList { QStringLiteral("--test-mode"), QStringLiteral("--storage-root"),
            QStringLiteral("extra=") + m_extraRoot.path(), QStringLiteral("--storage-root"),
            QStringLiteral("gone=") + m_extraRoot.path() + QStringLiteral("/missing") });
    QVERIFY2(m_server->start(), qPrintable(m_server->output()));
    m_api.setBaseUrl(m_server->baseUrl());
    // Level 2 may read the policy but not change it; level 3 may do both.
    m_operator = accountAtLevel(2);
    m_admin = accountAtLevel(3);
}

// Every test starts from the defaults.
void StoragePolicyTest::init()
{
    // The result is ignored because there is often no file to remove. This runs before every data
    // row as well, so no row sees the policy left by the one before.
    QFile::remove(policyFile());
}

// Registers first and raises the level afterwards, so the token handed out at registration has to
// count for the new level without a new login.
TestAccount StoragePolicyTest::accountAtLevel(int level)
{
    const TestAccount account = m_api.registerAccount(
        QStringLiteral("level%1.%2@storage.test").arg(level).arg(++m_accounts));
    const Reply set = m_api.post(QStringLiteral("/test/admin-level"),
        QJsonObject {
            { QStringLiteral("email"), account.email }, { QStringLiteral("admin_level"), level } });
    // Only a warning, since the QVERIFY macros return without a value and can't be used in a
    // function that has a result. The test that uses the account then fails on its status.
    if (account.accessToken.isEmpty() || set.status != 200)
        qWarning("no account at level %d", level);
    return account;
}

void StoragePolicyTest::operationsStaffReadThePolicyAndTheRoots()
{
    const Reply reply = m_api.get(policyPath, m_operator.accessToken);
    QCOMPARE(reply.status, 200);
    // No file exists at this point, so these are the defaults, and a policy_read_error member
    // would break the equality: a missing file is not an unreadable one.
    QCOMPARE(policyOf(reply), policyWith(false, 100));
    const QJsonObject analysis = reply.object()[QStringLiteral("analysis")].toObject();
    const QJsonArray roots = analysis[QStringLiteral("roots")].toArray();
    // Checked before the roots are indexed below; a failing QCOMPARE leaves the function, so
    // roots[2] is not reached on a shorter list.
    QCOMPARE(roots.size(), 3);
    QCOMPARE(analysis[QStringLiteral("roots_total")].toInt(), 3);

    const QJsonObject data = roots[0].toObject();
    QCOMPARE(data[QStringLiteral("id")].toString(), QStringLiteral("data"));
    QCOMPARE(data[QStringLiteral("path")].toString(), m_server->dataDir());
    // Measured after the server took its own reading, hence the tolerance in the next check.
    const double dataFree = freeGbOf(m_server->dataDir());
    QVERIFY(qAbs(data[QStringLiteral("free_gb")].toDouble() - dataFree) < freeSpaceDrift);
    const double percent = data[QStringLiteral("free_percent")].toDouble();
    QVERIFY(percent > 0 && percent <= 100);
    // The verdict depends on the machine running the test. With the default minimum of 100, a disk
    // with 80 GB free has to be reported as low_space and unusable, one with 300 GB as ok and
    // usable.
    const QString expected = dataFree < 100 ? QStringLiteral("low_space") : QStringLiteral("ok");
    QCOMPARE(data[QStringLiteral("status")].toString(), expected);
    QCOMPARE(data[QStringLiteral("usable")].toBool(), expected == QLatin1String("ok"));

    // Expects the same status as the data folder because both lie on one filesystem, which is
    // verified further down.
    const QJsonObject extra = roots[1].toObject();
    QCOMPARE(extra[QStringLiteral("id")].toString(), QStringLiteral("extra"));
    QCOMPARE(extra[QStringLiteral("status")].toString(), expected);

    // A root whose folder is missing stays in the list, with zero free space, and does not make
    // the request fail.
    const QJsonObject gone = roots[2].toObject();
    QCOMPARE(gone[QStringLiteral("id")].toString(), QStringLiteral("gone"));
    QCOMPARE(gone[QStringLiteral("status")].toString(), QStringLiteral("unavailable"));
    QCOMPARE(gone[QStringLiteral("usable")].toBool(), false);
    QCOMPARE(gone[QStringLiteral("free_gb")].toDouble(), 0.0);

    // The two existing roots share one verdict and "gone" is never usable, so the count is either
    // 2 or 0.
    QCOMPARE(
        analysis[QStringLiteral("roots_usable")].toInt(), expected == QLatin1String("ok") ? 2 : 0);
    // Both folders that exist lie on one filesystem here: its space counts once.
    QCOMPARE(
        QStorageInfo(m_extraRoot.path()).rootPath(), QStorageInfo(m_server->dataDir()).rootPath());
    // With 300 GB free the total has to be close to 300; adding up both roots would give 600.
    QVERIFY(qAbs(analysis[QStringLiteral("total_free_gb")].toDouble() - dataFree) < freeSpaceDrift);
}

void StoragePolicyTest::onlyIncidentStaffChangeIt()
{
    const Reply refused
        = patch({ { QStringLiteral("auto_discover_drives"), true } }, m_operator.accessToken);
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.detail(), QJsonValue(QStringLiteral("admin_level_required")));
    // init() removed the file, so finding one here would mean that the refused change had been
    // written.
    QVERIFY(!QFile::exists(policyFile()));

    // Only one member is sent. The other keeps its value, so the minimum is still 100 here, and
    // the switch is still on after the next change.
    const Reply drives
        = patch({ { QStringLiteral("auto_discover_drives"), true } }, m_admin.accessToken);
    QCOMPARE(drives.status, 200);
    QCOMPARE(policyOf(drives), policyWith(true, 100));
    // 10 is accepted here while 9 is refused in badChangesAreRefusedWhole(), which together fix
    // the lower bound.
    const Reply minimum
        = patch({ { QStringLiteral("auto_discover_min_free_gb"), 10 } }, m_admin.accessToken);
    QCOMPARE(policyOf(minimum), policyWith(true, 10));
    // The answer judges the roots by the new minimum.
    const QJsonObject data
        = minimum.object()[QStringLiteral("analysis")][QStringLiteral("roots")][0].toObject();
    QCOMPARE(data[QStringLiteral("status")].toString(),
        freeGbOf(m_server->dataDir()) < 10 ? QStringLiteral("low_space") : QStringLiteral("ok"));
    QCOMPARE(policyOf(m_api.get(policyPath, m_operator.accessToken)), policyWith(true, 10));

    const QJsonArray trail
        = m_api.get(QStringLiteral("/admin/audit/summary"), m_operator.accessToken)
              .object()[QStringLiteral("recent")]
              .toArray();
    const QJsonObject newest = trail.first().toObject();
    QCOMPARE(newest[QStringLiteral("action")].toString(), QStringLiteral("storage_policy.updated"));
    QCOMPARE(newest[QStringLiteral("actor_id")].toString(), m_admin.id);
    QCOMPARE(newest[QStringLiteral("actor")][QStringLiteral("admin_level")].toInt(), 3);
    // Compared whole: the entry names the member that changed and its former value, and leaves out
    // the switch, which this change did not send.
    QCOMPARE(newest[QStringLiteral("details")].toObject(),
        QJsonObject({ { QStringLiteral("auto_discover_min_free_gb"), 10 },
            { QStringLiteral("previous_auto_discover_min_free_gb"), 100 } }));
    // The entry before the newest belongs to the first accepted change, the one that turned the
    // switch on.
    QCOMPARE(trail[1][QStringLiteral("details")][QStringLiteral("auto_discover_drives")],
        QJsonValue(true));
}

void StoragePolicyTest::badChangesAreRefusedWhole_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");

    // A whole number outside the limits gets the range code; a value that is no whole number at
    // all gets the invalid code of its member.
    const QString range = QStringLiteral("auto_discover_min_free_gb_out_of_range");
    const QString minimum = QStringLiteral("invalid_auto_discover_min_free_gb");
    const QString drives = QStringLiteral("invalid_auto_discover_drives");
    QTest::newRow("9 GB") << QByteArray(R"({"auto_discover_min_free_gb": 9})") << range;
    QTest::newRow("2001 GB") << QByteArray(R"({"auto_discover_min_free_gb": 2001})") << range;
    QTest::newRow("negative") << QByteArray(R"({"auto_discover_min_free_gb": -50})") << range;
    // Far beyond what an int can hold, yet still a matter of range. The limits have to be checked
    // before any conversion to int, which C++ leaves undefined for such a value.
    QTest::newRow("huge") << QByteArray(R"({"auto_discover_min_free_gb": 1e300})") << range;
    // 100.5 lies within the limits, so only its fraction can be the reason for the refusal.
    QTest::newRow("not an integer")
        << QByteArray(R"({"auto_discover_min_free_gb": 100.5})") << minimum;
    QTest::newRow("a text") << QByteArray(R"({"auto_discover_min_free_gb": "100"})") << minimum;
    QTest::newRow("null") << QByteArray(R"({"auto_discover_min_free_gb": null})") << minimum;
    QTest::newRow("a flag") << QByteArray(R"({"auto_discover_min_free_gb": true})") << minimum;
    QTest::newRow("switch as text") << QByteArray(R"({"auto_discover_drives": "yes"})") << drives;
    QTest::newRow("switch as number") << QByteArray(R"({"auto_discover_drives": 1})") << drives;
    // The switch alone would be accepted. The row shows that it is not applied when its neighbour
    // is bad.
    QTest::newRow("good switch, bad minimum")
        << QByteArray(R"({"auto_discover_drives": true, "auto_discover_min_free_gb": 5})") << range;
    QTest::newRow("unknown member")
        << QByteArray(R"({"auto_discover_drives": true, "auto_discover": true})")
        << QStringLiteral("unknown_member");
}

void StoragePolicyTest::badChangesAreRefusedWhole()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    // A minimum of 250 is not the default, so a refusal that reset the policy to 100 would be
    // noticed, as would one that applied half of the body.
    QCOMPARE(patch(policyWith(false, 250), m_admin.accessToken).status, 200);
    // Sent as raw bytes, because patch() takes a QJsonObject and would serialise the body anew
    // instead of sending it as the row spells it.
    const Reply refused = m_api.send("PATCH", policyPath, body, bearer(m_admin.accessToken));
    QCOMPARE(refused.status, 422);
    QCOMPARE(refused.detail(), QJsonValue(code));
    QCOMPARE(policyOf(m_api.get(policyPath, m_admin.accessToken)), policyWith(false, 250));
}

void StoragePolicyTest::thePolicyOutlivesARestartInAnOwnerOnlyFile()
{
    // Both values differ from the defaults, so a server that lost the file would answer false and
    // 100 after the restart.
    QCOMPARE(patch(policyWith(true, 1990), m_admin.accessToken).status, 200);
    m_server->stop();
    QVERIFY2(m_server->start(), qPrintable(m_server->output()));
    // The operator's token dates from before the restart, so the session has to survive it as
    // well.
    const Reply reply = m_api.get(policyPath, m_operator.accessToken);
    QCOMPARE(reply.status, 200);
    QCOMPARE(policyOf(reply), policyWith(true, 1990));
    struct stat status
    {
    };
    QCOMPARE(::stat(QFile::encodeName(policyFile()).constData(), &status), 0);
    // The mask drops the file type bits: a regular file's mode 0100600 becomes 0600, readable and
    // writable by its owner alone.
    QCOMPARE(status.st_mode & 0777, mode_t(0600));
}

void StoragePolicyTest::anUnreadablePolicyFileIsReportedAndReplacedByAChange_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("not JSON") << QByteArray("{\"auto_discover_drives\": tru");
    // Valid JSON, but not an object.
    QTest::newRow("a list") << QByteArray("[true, 100]");
    QTest::newRow("a switch of the wrong type")
        << QByteArray(R"({"auto_discover_drives": "yes", "auto_discover_min_free_gb": 100})");
    QTest::newRow("a minimum out of range")
        << QByteArray(R"({"auto_discover_drives": true, "auto_discover_min_free_gb": 5})");
    // The file has to hold both members, although a PATCH may send just one.
    QTest::newRow("a member missing") << QByteArray(R"({"auto_discover_drives": true})");
}

void StoragePolicyTest::anUnreadablePolicyFileIsReportedAndReplacedByAChange()
{
    QFETCH(QByteArray, stored);
    QFile file(policyFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(stored);
    // Closing flushes QFile's buffer; before that the server could find an empty or partial file.
    file.close();

    // The defaults plus the error flag. Nothing is salvaged from the file: the row with the
    // minimum of 5 stores the switch as true, yet false is expected.
    QJsonObject unreadable = policyWith(false, 100);
    unreadable.insert(QStringLiteral("policy_read_error"), true);
    QCOMPARE(policyOf(m_api.get(policyPath, m_operator.accessToken)), unreadable);

    // A change starts from the defaults and writes a fresh file.
    const Reply changed
        = patch({ { QStringLiteral("auto_discover_min_free_gb"), 300 } }, m_admin.accessToken);
    QCOMPARE(changed.status, 200);
    // The whole comparison also shows that policy_read_error is gone once the file has been
    // replaced.
    QCOMPARE(policyOf(changed), policyWith(false, 300));
    QCOMPARE(policyOf(m_api.get(policyPath, m_operator.accessToken)), policyWith(false, 300));
    const QJsonObject newest
        = m_api.get(QStringLiteral("/admin/audit/summary"), m_operator.accessToken)
              .object()[QStringLiteral("recent")][0]
              .toObject();
    QCOMPARE(newest[QStringLiteral("details")][QStringLiteral("replaced_unreadable_file")],
        QJsonValue(true));
}

void StoragePolicyTest::anEndedSessionReadsAndChangesNothing()
{
    // A separate account, because signing out m_admin would break the other tests. It has level 3,
    // so the 401 below can only come from the ended session and not from a lack of rights.
    const TestAccount signedOut = accountAtLevel(3);
    QCOMPARE(
        m_api.post(QStringLiteral("/auth/logout"), QJsonObject {}, signedOut.accessToken).status,
        200);
    // Both requests are sent, in this order, while the list is built; the loop only looks at the
    // answers.
    for (const Reply &reply : { m_api.get(policyPath, signedOut.accessToken),
             patch(policyWith(true, 500), signedOut.accessToken) }) {
        QCOMPARE(reply.status, 401);
        QCOMPARE(reply.detail(), QJsonValue(QStringLiteral("not_authenticated")));
    }
    QVERIFY(!QFile::exists(policyFile()));
}

void StoragePolicyTest::badStorageRootsStopTheStart_data()
{
    QTest::addColumn<QStringList>("roots");
    QTest::newRow("the data folder's id") << QStringList { QStringLiteral("data=/tmp") };
    // The paths differ, so the repeated id is the only clash.
    QTest::newRow("an id twice") << QStringList { QStringLiteral("spare=/tmp"),
        QStringLiteral("spare=/var/tmp") };
    QTest::newRow("no path") << QStringList { QStringLiteral("spare=") };
    QTest::newRow("no id") << QStringList { QStringLiteral("/tmp") };
    QTest::newRow("an id with a slash") << QStringList { QStringLiteral("a/b=/tmp") };
}

void StoragePolicyTest::badStorageRootsStopTheStart()
{
    QFETCH(QStringList, roots);
    QStringList arguments;
    // Each root becomes a pair of arguments: the two "spare" roots give four.
    for (const QString &root : std::as_const(roots))
        arguments << QStringLiteral("--storage-root") << root;
    // A second server of its own, so the shared one goes on running undisturbed.
    DevServerProcess server(arguments);
    QVERIFY(!server.start());
    // A start can fail for other reasons; the message ties this failure to the storage roots.
    QVERIFY2(server.output().contains(QStringLiteral("--storage-root takes id=path")),
        qPrintable(server.output()));
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included below
// for the program to link.
QTEST_MAIN(StoragePolicyTest)
#include "tst_storage_policy.moc"
