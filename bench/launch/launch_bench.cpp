// Launch to first painted frame, and the CPU spent by then, for the client
// and for a bare Qt Quick app of the same Qt (the floor), run in turns so both
// see the same machine. Needs a display (an X server such as Xvfb will do).
// With --cold, the page cache is dropped before every run (needs root).
#include "median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

struct Launch
{
    double wallMs = 0;
    double cpuMs = 0;
    int frames = 1;
};

bool dropPageCache()
{
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (!control.open(QIODevice::WriteOnly))
        return false;
    QProcess::execute(QStringLiteral("sync"), {});
    return control.write("3\n") == 2;
}

// Starts the program with fresh data and settings, so the client shows its
// first-run screens and reads no earlier session, and waits for its first
// frame, or, when settled, for the last frame of its first screen after the
// splash (the floor has no splash: its first frame is that frame). The cache
// folder is the program's own across runs, as on a desktop.
std::optional<Launch> launch(const QString &program, const QString &cacheDir, bool settled)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELUNT_FIRST_FRAME"),
        settled ? QStringLiteral("settled") : QStringLiteral("exit"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheDir);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray output;
    static const QRegularExpression firstLine(QStringLiteral("first frame: cpu ([0-9.]+) ms"));
    static const QRegularExpression settledLine(
        QStringLiteral("screen settled: cpu ([0-9.]+) ms, ([0-9.]+) ms ago, ([0-9]+) frames"));
    const QRegularExpression &line = settled ? settledLine : firstLine;
    QRegularExpressionMatch match;
    while (!match.hasMatch() && process.waitForReadyRead(30000)) {
        output += process.readAllStandardError();
        match = line.match(QString::fromUtf8(output));
    }
    double wallMs = double(clock.nsecsElapsed()) / 1e6;
    process.waitForFinished(10000);
    if (!match.hasMatch()) {
        std::fprintf(stderr, "%s showed no frame: %s\n", qPrintable(program), output.constData());
        return std::nullopt;
    }
    if (!settled)
        return Launch { wallMs, match.captured(1).toDouble() };
    wallMs -= match.captured(2).toDouble();
    return Launch { wallMs, match.captured(1).toDouble(), match.captured(3).toInt() };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool cold = arguments.removeAll(QStringLiteral("--cold")) > 0;
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: velunt-bench-launch [--cold] <client> <floor> [runs=9]\n");
        return 2;
    }
    const int runs = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 9;
    if (cold && !dropPageCache()) {
        std::fprintf(stderr, "--cold needs to write /proc/sys/vm/drop_caches (root)\n");
        return 2;
    }
    // [settled][program]
    QList<double> wall[2][2], cpu[2][2], frames[2][2];
    const QString programs[2] = { arguments.at(0), arguments.at(1) };
    const QTemporaryDir caches[2];
    // One unmeasured run each, then alternate, so caches and clocks treat both alike.
    for (int run = -1; run < runs; ++run) {
        for (int settled = 0; settled < 2; ++settled) {
            for (int which = 0; which < 2; ++which) {
                if (cold)
                    dropPageCache();
                const std::optional<Launch> result
                    = launch(programs[which], caches[which].path(), settled == 1);
                if (!result)
                    return 1;
                if (run >= 0 || cold) {
                    wall[settled][which].append(result->wallMs);
                    cpu[settled][which].append(result->cpuMs);
                    frames[settled][which].append(result->frames);
                }
            }
        }
    }
    std::printf("Launch to first frame, %s caches; median of %d runs in turns\n",
        cold ? "cold" : "warm", runs);
    std::printf("%-32s %10s %10s %8s\n", "figure", "client", "floor", "ratio");
    const auto row
        = [](const char *label, const QList<double> &client, const QList<double> &floor) {
              const double c = median(client), f = median(floor);
              std::printf("%-32s %10.1f %10.1f %8.2f\n", label, c, f, c / f);
          };
    row("launch to first frame (ms)", wall[0][0], wall[0][1]);
    row("CPU to first frame (ms)", cpu[0][0], cpu[0][1]);
    // The first screen after the splash (onboarding, as the data are fresh)
    // at its last frame: the floor's is its first.
    row("first screen settled (ms)", wall[1][0], wall[1][1]);
    row("CPU to settled (ms)", cpu[1][0], cpu[1][1]);
    row("frames of the first screen", frames[1][0], frames[1][1]);
    return 0;
}
