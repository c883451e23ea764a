// A long chat at the reader's hand: the memory of the client with a
// 10,000-message chat open in its window, the intervals between frames and the
// CPU time per frame while the wheel scrolls up through it, against a plain
// ListView of the same message texts (the floor). Every run is a process of
// its own, client and floor in turns, so each memory figure is a whole
// process's. Needs a display.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "chat_sample.h"
#include "demo_account.h"
#include "features/chats/chat_records.h"
#include "median.h"
#include "services/json_decode.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

const QSize windowSize(1280, 820);
const QString roomId = QStringLiteral("local-bench"); // held on this device: no server asked
// 240 ticks, each followed by a 16 ms wait, make at least 3.84 s of scrolling.
constexpr int wheelTicks = 240;
constexpr int wheelIntervalMs = 16;

// Reads answer nothing and writes are dropped, so the restore finds no earlier session and a run
// leaves no tokens behind.
class EmptySecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// Runs an event loop instead of sleeping, so timers, animations and frame requests go on while the
// caller waits.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time of every thread of this process, the render thread's included.
double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Client and floor both take their messages from here, so for one count they show the same texts.
QList<VeluntMessage> sampleRecords(int count)
{
    return VeluntJson::decodeList<VeluntMessage>(ChatSample::messages(count));
}

// The signed-in client with the long chat open in the chats destination.
std::unique_ptr<VeluntState> clientWithOpenChat(int count)
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
    platform->secureStore = std::make_shared<EmptySecureStore>();
    auto state = std::make_unique<VeluntState>(platform);
    // The restore needs the event loop, so events are handled until it ends; only then are the
    // tokens and the user set.
    while (state->restoringSession())
        QCoreApplication::processEvents();
    state->account()->setOnboardingDone(true);
    state->session()->setTokens(TokenPair { QStringLiteral("bench"), QStringLiteral("bench") });
    VeluntUser user;
    // The same id is handed to DemoMessage::fromApi below, so the session's user and the converted
    // messages agree on who is reading.
    user.id = ChatSample::me;
    user.username = QStringLiteral("bench");
    state->session()->setUser(user);

    DemoChat chat;
    chat.id = roomId;
    chat.title = QStringLiteral("Long chat");
    chat.isGroup = true;
    for (const VeluntMessage &record : sampleRecords(count))
        chat.messages.append(DemoMessage::fromApi(record, ChatSample::me));
    state->chats()->mutableChats().replaceAll({ chat });
    // setTab takes a position, not an id, so the position of "chats" is looked up in the current
    // tab order; without such an entry the tab stays as it was.
    const QList<NavDestinationSpec> order = state->appearance()->tabOrder();
    for (qsizetype index = 0; index < order.size(); ++index) {
        if (order[index].id == QLatin1String("chats"))
            state->setTab(int(index));
    }
    state->chats()->openChat(roomId);
    // Listeners are told once the session, the chat and the tab are all in place, and before
    // runChild loads the QML.
    for (VeluntStore *store : state->findChildren<VeluntStore *>())
        store->notifyListeners();
    return state;
}

// The list starts at its end, as the client's chat does, so the upward wheel has content to move
// through. The texts property is required and has to be given before the root is created. A row is
// its wrapped text plus 20 px of height, with 14 px free on either side.
const char *floorQml = R"(
import QtQuick
ListView {
    required property var texts
    model: texts
    clip: true
    spacing: 8
    Component.onCompleted: positionViewAtEnd()
    delegate: Rectangle {
        required property string modelData
        width: ListView.view.width
        height: label.implicitHeight + 20
        radius: 18
        color: "#eef1ff"
        Text {
            id: label
            x: 14; y: 10
            width: parent.width - 28
            text: parent.modelData
            wrapMode: Text.Wrap
            font.pixelSize: 15
        }
    }
}
)";

// Intervals are in milliseconds and in the order the frames came; the CPU time covers the whole
// scroll, the closing wait included.
struct Scroll
{
    QList<double> intervals;
    double cpuMs = 0;
};

// Wheel ticks up over the middle of the window at a steady pace: the
// intervals between the frames shown meanwhile, and the CPU time spent.
Scroll scrollFrames(QQuickView &view)
{
    Scroll scroll;
    QList<double> &intervals = scroll.intervals;
    const double cpuBefore = processCpuMs();
    QElapsedTimer clock;
    clock.start();
    // -1 means no frame yet: the first frame only sets the starting point, so four frames give
    // three intervals.
    qint64 last = -1;
    // With no context object the lambda runs directly in the thread that emits the signal, so the
    // time is taken at the swap and not when the event loop gets to it.
    const auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            intervals.append(double(now - last) / 1e6);
        last = now;
    });
    // For the 1280 by 820 window this is the point (768, 410).
    const QPointF at(windowSize.width() * 0.6, windowSize.height() / 2.0);
    for (int tick = 0; tick < wheelTicks; ++tick) {
        // An angle delta of 120 is one notch of a common wheel; positive values scroll towards
        // older messages.
        QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        // Flickable turns wheel ticks into velocity by their time stamps.
        wheel.setTimestamp(ulong(clock.elapsed()));
        QCoreApplication::sendEvent(&view, &wheel);
        wait(wheelIntervalMs);
    }
    // The movement left over from the last ticks runs on here, and its frames and CPU time still
    // count.
    wait(300);
    // The lambda refers to locals of this function, so it is disconnected before they go.
    QObject::disconnect(connection);
    scroll.cpuMs = processCpuMs() - cpuBefore;
    return scroll;
}

// Sorts its own copy, so the caller's intervals keep their order. The index is rounded down: 250
// values at 0.99 give 247.5, hence index 247. A share of 1 is held to the last value, and an empty
// list gives 0.
double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min(values.size() - 1, qsizetype(double(values.size()) * share)));
}

// One run in this process: prints "rss uss p50 p99 cpu-per-frame frames".
int runChild(bool client, int count)
{
    loadVeluntFonts();
    // The style has to be chosen before any QML that imports the controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // Declared before the view, and so destroyed after it: the QML holds a pointer to this state
    // until the view is gone.
    std::unique_ptr<VeluntState> state;
    const QTemporaryDir floorFolder;
    QQuickView view;
    useVeluntModules(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    if (client) {
        state = clientWithOpenChat(count);
        // Initial properties are applied while the root object is created, so they have to be set
        // before the source.
        view.setInitialProperties(
            { { QStringLiteral("appState"), QVariant::fromValue(state.get()) } });
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/VeluntApp.qml")));
    } else {
        QStringList texts;
        for (const VeluntMessage &record : sampleRecords(count))
            texts.append(record.plainText);
        QFile file(floorFolder.filePath(QStringLiteral("Floor.qml")));
        if (!file.open(QIODevice::WriteOnly) || file.write(floorQml) < 0)
            return 1;
        // Closing flushes the text to disk before the view reads the file.
        file.close();
        view.setInitialProperties({ { QStringLiteral("texts"), texts } });
        view.setSource(QUrl::fromLocalFile(file.fileName()));
    }
    if (view.status() == QQuickView::Error || !view.rootObject()) {
        std::fprintf(stderr, "the view did not load\n");
        return 1;
    }
    view.resize(windowSize);
    view.show();
    wait(2500); // the room opens at its newest message and settles
    // The client's list is found by its object name deep in the tree; the floor's root is the list
    // itself.
    QObject *list = client ? view.rootObject()->findChild<QObject *>(QStringLiteral("messageList"))
                           : view.rootObject();
    if (!list) {
        std::fprintf(stderr, "no message list in view\n");
        return 1;
    }
    // Read before the scroll, so the figures show the open chat at rest, without what scrolling
    // adds.
    const std::optional<Memory> memory = memoryOf(QCoreApplication::applicationPid());
    if (!memory) {
        std::fprintf(stderr, "no smaps_rollup to read\n");
        return 1;
    }
    const double startY = list->property("contentY").toDouble();
    const Scroll scroll = scrollFrames(view);
    const QList<double> &intervals = scroll.intervals;
    // Goes to standard error, which the parent forwards; standard output carries just the line it
    // parses. contentY falls on the way up, so start minus end is the distance.
    std::fprintf(stderr, "scrolled %.0f px in %lld frames\n",
        startY - list->property("contentY").toDouble(), static_cast<long long>(intervals.size()));
    // There is one frame more than there are intervals, so 603 ms of CPU over 200 intervals is
    // divided by 201 and gives 3.000.
    std::printf("%.1f %.1f %.2f %.2f %.3f %lld\n", memory->rssMb, memory->privateMb,
        percentile(intervals, 0.5), percentile(intervals, 0.99),
        scroll.cpuMs / double(std::max<qsizetype>(1, intervals.size() + 1)),
        static_cast<long long>(intervals.size()));
    // Ten intervals or fewer are too few to judge, and the exit code makes runOnce drop the run.
    return intervals.size() > 10 ? 0 : 1;
}

// The fields stand in the order in which runChild prints them, as runOnce fills them by position.
struct Figures
{
    double rss = 0;
    double uss = 0;
    double p50 = 0;
    double p99 = 0;
    double cpuPerFrame = 0;
};

// Starts this same program as a child and parses its line. The answer is empty after 180 s without
// an end, on a nonzero exit code or with fewer than five fields; the sixth, the frame count, is
// not used.
std::optional<Figures> runOnce(const QString &which, int count)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--child"), which, QString::number(count) });
    if (!child.waitForFinished(180000) || child.exitCode() != 0)
        return std::nullopt;
    const QStringList fields
        = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (fields.size() < 5)
        return std::nullopt;
    return Figures { fields.at(0).toDouble(), fields.at(1).toDouble(), fields.at(2).toDouble(),
        fields.at(3).toDouble(), fields.at(4).toDouble() };
}

} // namespace

int main(int argc, char **argv)
{
    // Created before the child branch, since runChild needs the application for its window and
    // event loop.
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 3 && arguments.at(0) == QLatin1String("--child"))
        return runChild(arguments.at(1) == QLatin1String("client"), arguments.at(2).toInt());

    // Text that is no number becomes 0 and so ends in the usage message below; a run count under 1
    // is raised to 1.
    const int count = arguments.size() > 0 ? arguments.at(0).toInt() : 10000;
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 3;
    if (count < 10) {
        std::fprintf(stderr, "usage: velunt-bench-scroll [messages=10000] [runs=3]\n");
        return 2;
    }
    // Index 0 is the client and 1 the floor, as in kinds.
    QList<double> rss[2], uss[2], p50[2], p99[2], cpu[2];
    const QString kinds[2] = { QStringLiteral("client"), QStringLiteral("floor") };
    for (int run = 0; run < runs; ++run) {
        for (int which = 0; which < 2; ++which) {
            const std::optional<Figures> figures = runOnce(kinds[which], count);
            // One failed run ends the whole benchmark, so the medians cover the same number of
            // runs on both sides.
            if (!figures) {
                std::fprintf(stderr, "the %s run failed\n", qPrintable(kinds[which]));
                return 1;
            }
            rss[which].append(figures->rss);
            uss[which].append(figures->uss);
            p50[which].append(figures->p50);
            p99[which].append(figures->p99);
            cpu[which].append(figures->cpuPerFrame);
        }
    }
    std::printf("A %d-message chat open, %d wheel ticks every %d ms; median of %d runs in turns\n",
        count, wheelTicks, wheelIntervalMs, runs);
    std::printf("%-28s %10s %10s %8s\n", "figure", "client", "floor", "ratio");
    // Compares the medians over the runs: 12 for the client and 4 for the floor print a ratio of
    // 3.00, so above 1 the client costs more.
    const auto row
        = [](const char *label, const QList<double> &client, const QList<double> &floor) {
              const double c = median(client), f = median(floor);
              std::printf("%-28s %10.2f %10.2f %8.2f\n", label, c, f, c / f);
          };
    row("RSS, chat open (MB)", rss[0], rss[1]);
    row("USS, chat open (MB)", uss[0], uss[1]);
    row("CPU per frame (ms)", cpu[0], cpu[1]);
    row("frame interval p50 (ms)", p50[0], p50[1]);
    row("frame interval p99 (ms)", p99[0], p99[1]);
    return 0;
}
