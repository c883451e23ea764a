// The administration panel and its consoles as staff see them: what each
// level shows, the colours compared exactly as the consoles' rules say, the
// rows and lines the lists make, the buttons that do nothing while a console
// is busy, the bundle dialog, the diagnostics sheet and the storage slider.
#include "app/views/fonts.h"
#include "features/admin/views/admin_view_rules.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/test_support.h"

#include <QJsonDocument>
#include <QPointer>
#include <QQuickStyle>
#include <QtTest>

namespace {

// The answer of a console route, sent after delayMs milliseconds.
CannedAnswer json(const QByteArray &body, int status = 200, int delayMs = 0)
{
    return { status, body, { { "content-type", "application/json" } }, delayMs };
}

// A storage policy of 100 GB with count roots. Only root0 has the status LOW_SPACE; rootsJson(2)
// gives root0 with LOW_SPACE and root1 with ok.
QByteArray rootsJson(int count)
{
    QByteArray roots;
    for (int i = 0; i < count; ++i)
        roots += (i ? "," : "") + QByteArray(R"({"id":"root)") + QByteArray::number(i)
            + R"(","status":")" + (i == 0 ? "LOW_SPACE" : "ok")
            + R"(","usable":true,"free_gb":12})";
    return R"({"policy":{"auto_discover_min_free_gb":100},"analysis":{"roots":[)" + roots + "]}}";
}

// A worker summary with numbered groups and recent tasks. Odd groups are recoverable, and only
// cat0 has kinds, so a test sees both forms of a group's detail line.
QByteArray groupsJson(int groups, int tasks)
{
    QByteArray list;
    for (int i = 0; i < groups; ++i)
        list += (i ? "," : "") + QByteArray(R"({"category":"cat)") + QByteArray::number(i)
            + R"(","count":2,"recoverable":)" + (i % 2 ? "true" : "false")
            + R"(,"recommended_action":"inspect","sample_error":"boom )" + QByteArray::number(i)
            + R"(","kinds":)" + (i == 0 ? R"({"verify_backup":1,"classify_file":1})" : "{}") + "}";
    QByteArray recent;
    for (int i = 0; i < tasks; ++i)
        recent += (i ? "," : "") + QByteArray(R"({"kind":"task)") + QByteArray::number(i)
            + R"(","status":"failed","attempts":1,"max_attempts":3})";
    return R"({"diagnostics":{"groups":[)" + list + R"(]},"recent":[)" + recent + "]}";
}

// The consoles' answers by request; anything else fails with 404.
struct AdminScene
{
    // Keyed by method and path, as in "GET /api/admin/outbox/summary". It stands before the server
    // because the server's handler reads it, and members are destroyed in reverse order.
    QMap<QString, CannedAnswer> answers;
    // The map is read at each request, so a test can change an answer after the screen is shown.
    CannedServer server { [this](const RecordedRequest &request) {
        return answers.value(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path,
            json(R"({"detail":"not_found"})", 404));
    } };
    TestPlatform platform;
    std::unique_ptr<VeluntState> state;
    // Declared after the state, so the view and its QML go first and never hold a destroyed
    // appState.
    QQuickView view;

    explicit AdminScene(qint64 level)
    {
        state = testState(platform.make(server.baseUrl()));
        // The restore has to end first, so that it does not run alongside the local sign-in below.
        waitUntil([this] { return !state->restoringSession(); });
        VeluntUser user = annUser();
        user.adminLevel = level;
        signInLocally(*state, user);
        // Has to follow the change of user; the profile test does the same after raising the
        // level.
        state->account()->_syncUserFlags();
        // The tests compare English texts, so the language must not depend on the machine.
        state->session()->adoptLanguage(QStringLiteral("en"));
        state->session()->notifyListeners();
    }
    void answer(const char *request, const QByteArray &body, int delayMs = 0)
    {
        // A later answer for the same request replaces the earlier one. The third argument is a
        // delay and not a status; the status here is 200.
        answers.insert(QString::fromLatin1(request), json(body, 200, delayMs));
    }
    void show(const char *file, QSize size = { 420, 900 })
    {
        showScreen(view, state.get(), QStringLiteral("Admin/") + QLatin1String(file), size);
    }
    // Starts at the window's content item instead of the screen's root, so the items of an open
    // popup are found too.
    QQuickItem *find(const QString &name) { return findItem(view.contentItem(), name); }
    QQuickItem *find(const char *name) { return find(QString::fromLatin1(name)); }
    bool shown(const char *name)
    {
        // An item that does not exist counts as not shown, so a negative check should follow a
        // wait for something that proves the screen has loaded. Visibility includes the parents',
        // but not whether the item is scrolled out of reach.
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    QStringList adminRequests() const
    {
        QStringList seen;
        for (const RecordedRequest &request : server.requests) {
            // Requests outside the administration routes are left out, so a test can compare the
            // whole list exactly.
            if (request.path.startsWith(QLatin1String("/api/admin/")))
                seen.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
        }
        return seen;
    }
    // The item must exist already, so wait for it before asking.
    QColor tint(const char *name) { return find(name)->property("tint").value<QColor>(); }
};

} // namespace

// Each screen test builds its own AdminScene and prepares the answers its checks rely on before
// show(), because a console loads as soon as it first appears. A request without an answer gets
// the 404, which must not cause a QML warning either.
class AdminUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts and style are set before any test loads QML; Qt Quick Controls does not take a new
        // style once its QML has been loaded.
        loadVeluntFonts();
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }
    void colourRulesCompareAsTheConsolesSay_data();
    void colourRulesCompareAsTheConsolesSay();
    void theProfileShowsThePanelToStaffOnly();
    void thePanelGrowsWithTheLevel_data();
    void thePanelGrowsWithTheLevel();
    void theBackupConsoleShowsItsStatusAndAge();
    void theIncidentConsoleShowsOnlyTheLastError();
    void storageRowsShowFourAndTheRest();
    void theWorkerConsoleAndItsSheetShowTheGroups();
    void whileOutboxBusyItsButtonsSendNothing();
    void theBundleDialogSendsWhatWasTyped();
    void theSliderPreviewsWhileDraggedAndSavesOnRelease();
};

void AdminUiTest::colourRulesCompareAsTheConsolesSay_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QColor>("colour");
    // Two arbitrary colours that stand for the palette, so a row can tell a palette colour passed
    // through from a fixed one.
    const QColor primary(0x11, 0x22, 0x33);
    const QColor secondary(0x44, 0x55, 0x66);
    // Names each row after its rule and status, such as "backup stale", so a failure shows the
    // pair at once.
    const auto row = [](const char *rule, const char *status, const QColor &colour) {
        QTest::addRow("%s %s", rule, status)
            << QString::fromLatin1(rule) << QString::fromLatin1(status) << colour;
    };
    row("backup", "ok", AdminViewRules::teal());
    row("backup", "verified", AdminViewRules::teal());
    row("backup", "stale", AdminViewRules::darkAmber());
    // The backup rule minds the case: "Stale" falls through to the secondary colour while "stale"
    // is amber.
    row("backup", "Stale", secondary);
    row("backup", "missing", AdminViewRules::redAccent());
    row("backup", "failed", AdminViewRules::redAccent());
    row("backup", "unknown", secondary);
    row("root", "ok", AdminViewRules::teal());
    // The storage root rule ignores the case, unlike the other rules tested here: LOW_SPACE and
    // Disabled get their colours as they are written.
    row("root", "LOW_SPACE", AdminViewRules::darkAmber());
    row("root", "Disabled", AdminViewRules::blueGrey());
    row("root", "full", AdminViewRules::redAccent());
    row("outbox", "failed", AdminViewRules::redAccent());
    row("outbox", "locked", AdminViewRules::darkAmber());
    row("outbox", "delayed", secondary);
    // With a capital this is no known status, and the outbox rule then gives the primary colour,
    // not the secondary one that "delayed" has.
    row("outbox", "Failed", primary);
    row("task", "failed", AdminViewRules::redAccent());
    row("task", "running", primary);
    row("task", "pending", secondary);
}

void AdminUiTest::colourRulesCompareAsTheConsolesSay()
{
    QFETCH(QString, rule);
    QFETCH(QString, status);
    QFETCH(QColor, colour);
    // Must be the same two values as in the data function, or the palette rows would fail.
    const QColor primary(0x11, 0x22, 0x33);
    const QColor secondary(0x44, 0x55, 0x66);
    QColor seen;
    if (rule == QLatin1String("backup"))
        seen = AdminViewRules::backupColor(status, secondary);
    else if (rule == QLatin1String("root"))
        seen = AdminViewRules::storageRootColor(status);
    else if (rule == QLatin1String("outbox"))
        seen = AdminViewRules::outboxEventColor(status, primary, secondary);
    else
        seen = AdminViewRules::workerTaskColor(status, primary, secondary);
    QCOMPARE(seen, colour);
}

void AdminUiTest::theProfileShowsThePanelToStaffOnly()
{
    // The guard comes before the scene, so warnings from building and loading the screen are
    // collected too.
    QmlWarningGuard guard;
    AdminScene scene(0);
    showScreen(scene.view, scene.state.get(), QStringLiteral("Account/ProfileScreen.qml"),
        QSize(420, 900));
    // Waits until the panel item exists, so the next check proves that it is hidden and not merely
    // unloaded.
    QTRY_VERIFY(scene.find("adminPanel"));
    QVERIFY(!scene.shown("adminPanel"));
    // A copy is changed and put back, so only the level differs from the signed-in user.
    VeluntUser user = *scene.state->session()->user();
    user.adminLevel = 1;
    scene.state->session()->setUser(user);
    scene.state->account()->_syncUserFlags();
    QTRY_VERIFY(scene.shown("adminPanel"));
    // At level 1 the panel appears without its consoles, which is why no administration request
    // may have gone out.
    QVERIFY(!scene.find("backupPanel"));
    QCOMPARE(scene.adminRequests(), QStringList());
    QCOMPARE(guard.warnings(), QStringList());
}

void AdminUiTest::thePanelGrowsWithTheLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("level 1") << 1;
    QTest::newRow("level 2") << 2;
    QTest::newRow("level 3") << 3;
}

void AdminUiTest::thePanelGrowsWithTheLevel()
{
    QFETCH(int, level);
    QmlWarningGuard guard;
    AdminScene scene(level);
    scene.show("AdminPanel.qml", { 420, 4000 });
    QTRY_VERIFY(scene.find("supportTile"));
    QVERIFY(scene.shown("supportTile"));
    QCOMPARE(scene.shown("adminRuntimeTile"), level >= 2);
    QCOMPARE(scene.shown("adminConsoleTile"), level >= 3);
    // All six consoles appear together at level 2; level 3 adds controls inside them but no
    // further console.
    for (const char *console : { "backupPanel", "incidentPanel", "auditPanel", "workerPanel",
             "outboxPanel", "storagePanel" })
        QCOMPARE(scene.shown(console), level >= 2);
    if (level < 2) {
        // Nothing asks the service, and nothing will.
        QTest::qWait(100);
        QCOMPARE(scene.adminRequests(), QStringList());
    } else {
        // Each console loads once, silently, when it first shows.
        QTRY_COMPARE(scene.adminRequests().size(), 6);
        // Checked once the load has ended, so a control disabled by a busy console is not mistaken
        // for one the level withholds.
        QTRY_VERIFY(!scene.state->admin()->storage()->busy());
        QCOMPARE(scene.shown("incidentCreateButton"), level >= 3);
        QCOMPARE(scene.find("storageAutodiscoverSwitch")->isEnabled(), level >= 3);
        QCOMPARE(scene.find("minFreeSlider")->isEnabled(), level >= 3);
    }
    QCOMPARE(guard.warnings(), QStringList());
}

void AdminUiTest::theBackupConsoleShowsItsStatusAndAge()
{
    QmlWarningGuard guard;
    AdminScene scene(2);
    // The age 12.34 is expected as 12.3 h, and the capital in "Stale" tests the case-sensitive
    // colour rule through the real panel.
    scene.answer("GET /api/admin/backups/status",
        R"({"status":"Stale","latest_age_hours":12.34,"secrets_included":true,
            "warnings":["disk slow","copy old","third"]})");
    scene.show("BackupStatusPanel.qml", { 420, 400 });
    QTRY_COMPARE(textOf(scene.find("backupLatestChip")), QStringLiteral("Latest: 12.3 h"));
    // "Stale" is not "stale": the palette's secondary colour, not amber.
    QCOMPARE(scene.tint("backupPanel"), scene.state->appearance()->palette().secondary);
    QVERIFY(scene.shown("backupSecretsChip"));
    QCOMPARE(textOf(scene.find("backupWarnings")), QStringLiteral("Warnings: disk slow, copy old"));

    // The new answer has no age, secrets or warnings. The panel has to drop the old values instead
    // of keeping them beside the new status.
    scene.answer("GET /api/admin/backups/status", R"({"status":"stale"})");
    // Refreshes through the state instead of a button; the event loop runs until the refresh has
    // ended.
    runTask(scene.state->admin()->backup()->refreshBackupStatus());
    QTRY_COMPARE(textOf(scene.find("backupLatestChip")), QStringLiteral("Latest: none"));
    QTRY_COMPARE(scene.tint("backupPanel"), AdminViewRules::darkAmber());
    QVERIFY(!scene.shown("backupSecretsChip"));
    QVERIFY(!scene.shown("backupWarnings"));
    QCOMPARE(guard.warnings(), QStringList());
}

void AdminUiTest::theIncidentConsoleShowsOnlyTheLastError()
{
    QmlWarningGuard guard;
    AdminScene scene(2);
    // Three errors, of which only the last may be shown. The backups' status is included because
    // it serves as the subtitle here.
    scene.answer("GET /api/admin/incidents/status",
        R"({"recent_error_count":3,"recent_errors":["first","second","third"],
            "backups":{"status":"verified"}})");
    scene.show("IncidentStatusPanel.qml", { 420, 400 });
    QTRY_COMPARE(textOf(scene.find("incidentLastError")), QStringLiteral("third"));
    QCOMPARE(scene.tint("incidentPanel"), AdminViewRules::deepOrange());
    // Without a bundle name the subtitle is the backups' status.
    QCOMPARE(textOf(scene.find("incidentPanelSubtitle")), QStringLiteral("verified"));
    QVERIFY(!scene.shown("incidentCreateButton"));
    QCOMPARE(guard.warnings(), QStringList());
}

void AdminUiTest::storageRowsShowFourAndTheRest()
{
    QmlWarningGuard guard;
    AdminScene scene(3);
    // Seven roots give four rows and a line for the other three.
    scene.answer("GET /api/admin/quorix/storage-policy", rootsJson(7));
    scene.show("StorageAutodiscoverPanel.qml", { 420, 1200 });
    QTRY_COMPARE(textOf(scene.find("moreRoots")), QStringLiteral("+3 more roots"));
    int rows = 0;
    // Counts the visible rows by name, so a fifth row would be noticed as well as a missing one.
    for (int i = 0; i < 7; ++i)
        rows += scene.shown(qPrintable(QStringLiteral("storageRoot%1").arg(i))) ? 1 : 0;
    QCOMPARE(rows, 4);
    // "LOW_SPACE" in capitals is amber all the same.
    QCOMPARE(
        scene.find("storageRoot0")->property("tint").value<QColor>(), AdminViewRules::darkAmber());
    // The badge is looked up inside its row, since a search of the whole window could find another
    // row's badge.
    QCOMPARE(textOf(findItem(scene.find("storageRoot0"), QStringLiteral("rootStatusBadge"))),
        QStringLiteral("LOW_SPACE"));
    QCOMPARE(guard.warnings(), QStringList());
}

void AdminUiTest::theWorkerConsoleAndItsSheetShowTheGroups()
{
    QmlWarningGuard guard;
    AdminScene scene(2);
    // Four groups and twelve tasks exceed what is displayed: the panel stops after three groups,
    // and the sheet shows all four groups but only ten tasks.
    scene.answer("GET /api/admin/workers/summary", groupsJson(4, 12));
    scene.show("WorkerOpsPanel.qml", { 420, 900 });
    QTRY_VERIFY(scene.shown("workerGroup0"));
    QVERIFY(scene.shown("workerGroup2"));
    QVERIFY(!scene.shown("workerGroup3"));
    // A group with kinds shows its first kind; without, what to do.
    QCOMPARE(textOf(findItem(scene.find("workerGroup0"), QStringLiteral("groupDetail"))),
        QStringLiteral("verify_backup"));
    QCOMPARE(textOf(findItem(scene.find("workerGroup1"), QStringLiteral("groupDetail"))),
        QStringLiteral("inspect"));

    click(scene.view, scene.find("workerDetailsButton"));
    // Becomes null when the popup is destroyed, which the last check of this test waits for.
    QPointer<QObject> popup;
    // The popup may not exist right after the click, so the lookup is repeated. The inner
    // parentheses mark the assignment inside the condition as intended.
    QTRY_VERIFY((popup
        = scene.view.rootObject()->findChild<QObject *>(QStringLiteral("workerDiagnosticsPopup"))));
    // A popup reports opened only when its opening transition is over, so the sheet is measured
    // and clicked at rest.
    QTRY_VERIFY(popup->property("opened").toBool());
    QTRY_VERIFY(scene.shown("sheetGroup3"));
    QCOMPARE(textOf(scene.find("sheetSample3")), QStringLiteral("boom 3"));
    QVERIFY(scene.shown("sheetTask9"));
    QVERIFY(!scene.shown("sheetTask10"));
    QQuickItem *sheet = scene.find("workerDiagnosticsSheet");
    // The sheet may take 82 % of the view, 738 of 900 pixels, with half a pixel left for rounding.
    QVERIFY(sheet->height() <= 0.82 * scene.view.height() + 0.5);
    click(scene.view, scene.find("workerSheetClose"));
    // Closed, and then gone.
    QTRY_VERIFY(!popup);
    QCOMPARE(guard.warnings(), QStringList());
}

void AdminUiTest::whileOutboxBusyItsButtonsSendNothing()
{
    QmlWarningGuard guard;
    AdminScene scene(2);
    // The subtitle is expected to name chat.message, which has two events against one of type a.
    scene.answer("GET /api/admin/outbox/summary", R"({"by_type":{"chat.message":2,"a":1}})");
    // The 400 is the delay in milliseconds. The answer itself is a 200 and comes late enough for
    // the other buttons to be clicked while the console is busy.
    scene.answer("POST /api/admin/outbox/retry-failed", R"({"summary":{}})", 400);
    scene.show("OutboxOpsPanel.qml", { 420, 600 });
    QTRY_COMPARE(textOf(scene.find("outboxPanelSubtitle")), QStringLiteral("chat.message"));
    // Drops the console's first load, so that only requests caused by the clicks are compared.
    scene.server.requests.clear();
    click(scene.view, scene.find("retryFailedEventsButton"));
    // The other two clicks mean something only once the first request is under way.
    QTRY_VERIFY(scene.state->admin()->outbox()->busy());
    click(scene.view, scene.find("wakePendingEventsButton"));
    click(scene.view, scene.find("releaseOutboxLocksButton"));
    QTRY_VERIFY(!scene.state->admin()->outbox()->busy());
    // Read after the busy time is over: a click that had been queued or sent would appear here as
    // a second request.
    QCOMPARE(scene.adminRequests(),
        QStringList { QStringLiteral("POST /api/admin/outbox/retry-failed") });
    QCOMPARE(textOf(scene.find("outboxPanelNotice")),
        QStringLiteral("Failed realtime events returned to delivery"));
    QCOMPARE(guard.warnings(), QStringList());
}

void AdminUiTest::theBundleDialogSendsWhatWasTyped()
{
    QmlWarningGuard guard;
    AdminScene scene(3);
    scene.answer("POST /api/admin/incidents/bundle", R"({"bundle":{"filename":"inc-7.zip"}})");
    scene.answer("GET /api/admin/incidents/status", R"({"bundle_count":1})");
    scene.show("IncidentStatusPanel.qml", { 520, 700 });
    QTRY_VERIFY(scene.shown("incidentCreateButton"));
    click(scene.view, scene.find("incidentCreateButton"));
    QTRY_VERIFY(scene.find("incidentReason"));
    QQuickItem *reason = scene.find("incidentReason");
    QQuickItem *code = scene.find("incidentTotp");
    // 600 characters go in and 500 must remain, so the limit holds for text set from code and not
    // only for typing.
    reason->setProperty("text", QString(600, QLatin1Char('r')));
    QCOMPARE(reason->property("text").toString().size(), 500);
    QCOMPARE(textOf(scene.find("incidentReasonCounter")), QStringLiteral("500/500"));
    QCOMPARE(code->property("echoMode").toInt(), 2); // TextInput.Password
    QCOMPARE(code->property("passwordCharacter").toString(), QStringLiteral("•"));
    QVERIFY(code->property("inputMethodHints").toInt() & Qt::ImhDigitsOnly);
    reason->setProperty("text", QStringLiteral("disk full"));
    code->setProperty("text", QStringLiteral("123456"));
    click(scene.view, scene.find("incidentConfirm"));
    // The notice carries the file name from the answer, so once it shows, the POST is among the
    // server's requests.
    QTRY_COMPARE(
        textOf(scene.find("incidentPanelNotice")), QStringLiteral("Bundle ready: inc-7.zip"));
    // Points into the server's request list, so it must not be used after the list is cleared or
    // grows. The loop keeps the last POST, passing over the status loads around it.
    const RecordedRequest *bundle = nullptr;
    for (const RecordedRequest &request : scene.server.requests)
        if (request.method == "POST")
            bundle = &request;
    QVERIFY(bundle);
    const QJsonObject body = QJsonDocument::fromJson(bundle->body).object();
    QCOMPARE(body.value(QStringLiteral("reason")).toString(), QStringLiteral("disk full"));
    QCOMPARE(body.value(QStringLiteral("totp_code")).toString(), QStringLiteral("123456"));
    // The dialog may be destroyed or only hidden after closing; either counts as closed.
    QTRY_VERIFY(!scene.find("incidentBundleDialog") || !scene.shown("incidentBundleDialog"));

    // "Skip" sends nothing.
    scene.server.requests.clear();
    click(scene.view, scene.find("incidentCreateButton"));
    // Waits for visibility and not mere existence, because a dialog left from the first round
    // could still be found hidden.
    QTRY_VERIFY(scene.shown("incidentSkip"));
    click(scene.view, scene.find("incidentSkip"));
    // A request that never comes gives no signal to wait for, so the test allows a fixed time for
    // a wrong one to arrive.
    QTest::qWait(200);
    QCOMPARE(scene.adminRequests(), QStringList());
    QCOMPARE(guard.warnings(), QStringList());
}

void AdminUiTest::theSliderPreviewsWhileDraggedAndSavesOnRelease()
{
    QmlWarningGuard guard;
    AdminScene scene(3);
    scene.answer("GET /api/admin/quorix/storage-policy", rootsJson(1));
    // Inserted directly because answer() always gives status 200, and this test needs the save to
    // be refused with 403.
    scene.answers.insert(QStringLiteral("PATCH /api/admin/quorix/storage-policy"),
        json(R"({"detail":"read_only"})", 403));
    scene.show("StorageAutodiscoverPanel.qml", { 420, 700 });
    QQuickItem *slider = nullptr;
    // The slider is looked up again on each try, and being enabled is part of the condition
    // because a disabled one would ignore the drag.
    QTRY_VERIFY((slider = scene.find("minFreeSlider")) && slider->isEnabled());
    // The silent load has answered before the drag starts.
    QTRY_COMPARE(scene.state->admin()->storage()->storageRoots().size(), 1);
    QTRY_COMPARE(textOf(scene.find("minFreeLine")), QStringLiteral("Minimum free space: 100 GB"));
    // From here on the first load no longer counts, so the list shows just what the drag and the
    // release send.
    scene.server.requests.clear();

    QQuickItem *handle = slider->property("handle").value<QQuickItem *>();
    // Starts on the drawn handle, in scene coordinates, so the press grabs it instead of making
    // the value jump to another place on the track.
    const QPoint start = drawnCentre(handle);
    const QPoint end = start + QPoint(int(slider->width() / 4), 0);
    QTest::mousePress(&scene.view, Qt::LeftButton, {}, start);
    // Eight small moves imitate a real drag, since a single jump may not be taken as one. The
    // eighth lands exactly on end, where the button is released.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(&scene.view, start + (end - start) * step / 8);
    // Read while the button is still down: the state already follows the handle, although nothing
    // has been saved.
    const double dragged = scene.state->admin()->storage()->storageMinFreeGb();
    QVERIFY2(dragged > 100.0, qPrintable(QString::number(dragged)));
    // The line shows whole gigabytes while the state keeps the fraction, so the expected text is
    // rounded.
    QTRY_COMPARE(textOf(scene.find("minFreeLine")),
        QStringLiteral("Minimum free space: %1 GB").arg(qRound(dragged)));
    QCOMPARE(scene.adminRequests(), QStringList());

    QTest::mouseRelease(&scene.view, Qt::LeftButton, {}, end);
    // The eight moves and the release together must give exactly one request.
    QTRY_COMPARE(scene.adminRequests(),
        QStringList { QStringLiteral("PATCH /api/admin/quorix/storage-policy") });
    const QJsonObject body = QJsonDocument::fromJson(scene.server.requests.last().body).object();
    // Only the changed setting is sent; the rest of the policy stays out of the body.
    QCOMPARE(body.keys(), QStringList { QStringLiteral("auto_discover_min_free_gb") });
    // Refused: the dragged value shows again, and the slider stands there.
    QTRY_VERIFY(!scene.state->admin()->storage()->busy());
    // The 403 must not bring back the 100 GB from the first load, neither in the state nor in the
    // slider.
    QCOMPARE(scene.state->admin()->storage()->storageMinFreeGb(), dragged);
    QCOMPARE(slider->property("value").toDouble(), dragged);
    QCOMPARE(guard.warnings(), QStringList());
}

// The test class is declared in a source file and has Q_OBJECT, so its moc output has to be
// included after it.
QTEST_MAIN(AdminUiTest)
#include "tst_admin_ui.moc"
