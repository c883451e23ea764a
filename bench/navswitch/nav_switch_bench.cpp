// Destination switches after the first visit: the signed-in client (no server)
// goes round Files → Chats → Profile through the state's navigation API, and
// the CPU time of the whole process is taken for each switch, from the call
// until the cross-fade has ended and the window draws nothing more. The floor
// is a bare Qt Quick window whose StackView replaces three trivial pages with
// the same fade. Client and floor run in turns, each run a process of its own.
// The first cycle (the first visits) is left out of the per-switch figures;
// growth compares the last 20 switches with the first 20 after it, and the
// resident memory after the last cycle with that after the first. Needs a display.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "median.h"
#include "offline_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

const QSize windowSize(1280, 820);
const std::array<QString, 3> cycle { QStringLiteral("cloud"), QStringLiteral("chats"),
    QStringLiteral("profile") };
constexpr int edge = 20; // switches compared at the start and the end

double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Three trivial pages switched the way the shell switches its destinations.
const char *floorQml = R"(
import QtQuick
import QtQuick.Controls
Rectangle {
    id: root
    property string destination: "cloud"
    color: "#f4f1ec"
    Component { id: page; Rectangle { property string name; color: "#ffffff"; radius: 18
        Text { anchors.centerIn: parent; text: parent.name; font.pixelSize: 28 } } }
    onDestinationChanged: stack.replace(null, page, { "name": destination })
    Component.onCompleted: stack.replace(null, page, { "name": destination }, StackView.Immediate)
    StackView {
        id: stack
        anchors.fill: parent
        anchors.margins: 28
        replaceEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1
            duration: 260; easing.type: Easing.OutCubic } }
        replaceExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0
            duration: 260; easing.type: Easing.OutCubic } }
    }
}
)";

// Waits, asleep between frames, until 80 ms pass without a frame (the fade has
// ended and nothing draws); answers the frames drawn meanwhile.
int settle(QQuickView &view)
{
    int frames = 0;
    QElapsedTimer sinceFrame, limit;
    sinceFrame.start();
    limit.start();
    const QMetaObject::Connection drawn = QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            sinceFrame.restart();
            ++frames;
        },
        Qt::DirectConnection);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (sinceFrame.elapsed() >= 80 || limit.elapsed() >= 5000)
            loop.quit();
    });
    check.start(10);
    loop.exec();
    QObject::disconnect(drawn);
    return frames;
}

// One run in this process: prints the RSS after the first cycle, the RSS after
// the last, then the CPU milliseconds of every switch after the first cycle.
int runChild(bool client, int cycles)
{
    loadVeluntFonts();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    std::unique_ptr<VeluntState> state;
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(windowSize);
    std::function<void(const QString &)> go;
    if (client) {
        state = signedInOfflineClient();
        useVeluntModules(*view.engine());
        view.setInitialProperties(
            { { QStringLiteral("appState"), QVariant::fromValue(state.get()) } });
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/VeluntApp.qml")));
        go = [&](const QString &id) {
            const QList<NavDestinationSpec> order = state->appearance()->tabOrder();
            for (qsizetype index = 0; index < order.size(); ++index) {
                if (order[index].id == id)
                    state->setTab(int(index));
            }
        };
    } else {
        QQmlComponent component(view.engine());
        component.setData(floorQml, QUrl());
        view.setContent(QUrl(), &component, component.create());
        go = [&](const QString &id) { view.rootObject()->setProperty("destination", id); };
    }
    if (view.status() == QQuickView::Error || !view.rootObject()) {
        std::fprintf(stderr, "the view did not load\n");
        return 1;
    }
    view.show();
    settle(view);
    QList<double> perSwitch, framesPerSwitch;
    double firstRss = 0;
    for (int round = 0; round < cycles; ++round) {
        for (const QString &id : cycle) {
            const double before = cpuMs();
            go(id);
            const int frames = settle(view);
            if (round > 0) {
                perSwitch.append(cpuMs() - before);
                framesPerSwitch.append(frames);
            }
        }
        if (round == 0)
            firstRss = residentMb();
    }
    std::fprintf(stderr, "%s: %.0f frames per switch\n", client ? "client" : "floor",
        median(framesPerSwitch));
    std::printf("%.1f %.1f", firstRss, residentMb());
    for (double ms : perSwitch)
        std::printf(" %.2f", ms);
    std::printf("\n");
    return 0;
}

struct Run
{
    double firstRss = 0, lastRss = 0;
    QList<double> perSwitch;
};

std::optional<Run> runOnce(bool client, int cycles)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--child"), client ? QStringLiteral("client") : QStringLiteral("floor"),
            QString::number(cycles) });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return std::nullopt;
    const QStringList fields
        = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (fields.size() < 2 + 2 * edge)
        return std::nullopt;
    Run run { fields.at(0).toDouble(), fields.at(1).toDouble(), {} };
    for (const QString &field : fields.mid(2))
        run.perSwitch.append(field.toDouble());
    return run;
}

struct Summary
{
    QList<double> perSwitch, first, last, firstRss, lastRss;

    void add(const Run &run)
    {
        perSwitch.append(median(run.perSwitch));
        first.append(median(run.perSwitch.mid(0, edge)));
        last.append(median(run.perSwitch.mid(run.perSwitch.size() - edge)));
        firstRss.append(run.firstRss);
        lastRss.append(run.lastRss);
    }
    void print(const char *name) const
    {
        std::printf("%-7s %14.1f %12.1f %12.1f %11.2f %11.1f %11.1f %+9.1f\n", name,
            median(perSwitch), median(first), median(last), median(last) / median(first),
            median(firstRss), median(lastRss), median(lastRss) - median(firstRss));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 3 && arguments.at(0) == QLatin1String("--child"))
        return runChild(arguments.at(1) == QLatin1String("client"), arguments.at(2).toInt());

    const int cycles = arguments.size() > 0 ? std::max(1 + edge, arguments.at(0).toInt()) : 200;
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 3;
    Summary client, floor;
    QList<double> ratios;
    for (int run = 0; run < runs; ++run) {
        // The floor first in every other run, so neither always runs on a warmer machine.
        std::optional<Run> ours, bare;
        for (bool clientTurn : { run % 2 == 0, run % 2 != 0 }) {
            (clientTurn ? ours : bare) = runOnce(clientTurn, cycles);
            if (!(clientTurn ? ours : bare)) {
                std::fprintf(stderr, "a %s run failed\n", clientTurn ? "client" : "floor");
                return 1;
            }
        }
        client.add(*ours);
        floor.add(*bare);
        ratios.append(median(ours->perSwitch) / median(bare->perSwitch));
        std::printf("run %d: client %.1f ms per switch, floor %.1f ms\n", run + 1,
            median(ours->perSwitch), median(bare->perSwitch));
    }
    std::printf("Destination switches after the first visit (Files, Chats, Profile), %d cycles;"
                " median of %d runs in turns\n",
        cycles, runs);
    std::printf("%-7s %14s %12s %12s %11s %11s %11s %9s\n", "", "CPU/switch ms", "first 20 ms",
        "last 20 ms", "last/first", "RSS 1st MB", "RSS last MB", "growth");
    client.print("client");
    floor.print("floor");
    std::printf("client/floor CPU per switch: %.2f (median of the runs' ratios)\n", median(ratios));
    return 0;
}
