// Memory at rest: the client restored into the demo account's session, some
// seconds after its first frame, against the bare Qt Quick app (the floor)
// after the same wait, and the CPU time each used by then. Then the first-run
// path (onboarding and sign-in) against a relaunch into the stored session,
// both built in a process of this program. Runs in turns. Needs a display and
// a Secret Service (run it under tests/support/with-keyring), and the dev
// server's port free.
#include "demo_account.h"
#include "entry_path.h"
#include "median.h"
#include "services/secure_store.h"
#include "services/session_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

const QString deviceId = QStringLiteral("bench-idle-device");

struct Settled
{
    Memory memory;
    double cpuMs = 0;
};

QProcessEnvironment freshHome(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    return environment;
}

// Starts the program, waits for its first frame and then the settle time, and
// reads its memory and CPU time before ending it.
std::optional<Settled> settledMemory(const QString &program, int settleSeconds)
{
    QTemporaryDir home;
    QProcessEnvironment environment = freshHome(home);
    environment.insert(QStringLiteral("VELUNT_FIRST_FRAME"), QStringLiteral("report"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    process.start(program, {});
    QByteArray output;
    while (!output.contains("first frame") && process.waitForReadyRead(30000))
        output += process.readAllStandardError();
    if (!output.contains("first frame")) {
        std::fprintf(stderr, "%s showed no frame: %s\n", qPrintable(program), output.constData());
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    QThread::sleep(settleSeconds);
    const std::optional<Memory> memory = memoryOf(process.processId());
    const std::optional<double> cpu = cpuMsOf(process.processId());
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    if (!memory || !cpu)
        return std::nullopt;
    return Settled { *memory, *cpu };
}

// The app's window in a process of this program, through the first-run path
// or into the stored session, read once its main frame has settled.
std::optional<Settled> entryPath(bool firstRun, const QString &password, int settleSeconds)
{
    QTemporaryDir home;
    QProcess child;
    child.setProcessEnvironment(freshHome(home));
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--entry"),
            firstRun ? QStringLiteral("first-run") : QStringLiteral("relaunch"), password,
            QString::number(settleSeconds) });
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return std::nullopt;
    const QStringList fields
        = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (fields.size() < 3)
        return std::nullopt;
    return Settled { { fields.at(0).toDouble(), fields.at(1).toDouble() },
        fields.at(2).toDouble() };
}

void printRow(const char *label, const QList<double> &client, const QList<double> &floor)
{
    const double c = median(client), f = median(floor);
    std::printf("%-28s %10.1f %10.1f %8.2f\n", label, c, f, c / f);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--entry") == 0)
        return runEntryPath(argc, argv, qstrcmp(argv[2], "first-run") == 0,
            QString::fromUtf8(argv[3]), std::max(1, atoi(argv[4])));
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 3) {
        std::fprintf(stderr,
            "usage: velunt-bench-idle <client> <floor> <devserver> [runs=3] [settle seconds=10]\n");
        return 2;
    }
    const int runs = arguments.size() > 3 ? std::max(1, arguments.at(3).toInt()) : 3;
    const int settle = arguments.size() > 4 ? std::max(1, arguments.at(4).toInt()) : 10;
    if (!freeClientPort()) {
        std::fprintf(stderr, "the port of %s is in use\n", VELUNT_SERVER_BASE_URL);
        return 2;
    }
    QTemporaryDir serverData;
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    DemoServer server(arguments.at(2), serverData.path(), password);
    if (!server.start()) {
        std::fprintf(stderr, "the dev server did not start\n");
        return 1;
    }

    VeluntSessionStore sessions(std::make_shared<KeychainSecureStore>());
    // A pair of its own for every start: the client renews what it restores.
    const auto keepFreshSession = [&]() {
        const std::optional<TokenPair> pair = signInDemo(password, deviceId);
        if (pair)
            QCoro::waitFor(sessions.saveSession(deviceId, *pair));
        return pair.has_value();
    };
    QList<double> rss[2], privateMemory[2], cpu[2];
    for (int run = 0; run < runs; ++run) {
        if (!keepFreshSession()) {
            std::fprintf(stderr, "the demo account could not sign in\n");
            return 1;
        }
        for (int which = 0; which < 2; ++which) {
            const std::optional<Settled> settled = settledMemory(arguments.at(which), settle);
            if (!settled)
                return 1;
            rss[which].append(settled->memory.rssMb);
            privateMemory[which].append(settled->memory.privateMb);
            cpu[which].append(settled->cpuMs);
        }
    }
    // The first-run path (no stored session) and the relaunch (a stored one), in turns.
    QList<double> entryRss[2], entryPrivate[2];
    for (int run = 0; run < runs; ++run) {
        for (int which = 0; which < 2; ++which) {
            const bool firstRun = which == 0;
            if (firstRun)
                QCoro::waitFor(sessions.clearSession());
            else if (!keepFreshSession())
                return 1;
            const std::optional<Settled> settled = entryPath(firstRun, password, settle);
            if (!settled) {
                std::fprintf(stderr, "the %s start failed\n", firstRun ? "first-run" : "relaunch");
                return 1;
            }
            entryRss[which].append(settled->memory.rssMb);
            entryPrivate[which].append(settled->memory.privateMb);
        }
    }
    QCoro::waitFor(sessions.clearSession());

    std::printf("Memory and CPU time %d s after the first frame, signed in with the demo data;"
                " median of %d runs in turns\n",
        settle, runs);
    std::printf("%-28s %10s %10s %8s\n", "figure", "client", "floor", "ratio");
    printRow("RSS (MB)", rss[0], rss[1]);
    printRow("private memory (MB)", privateMemory[0], privateMemory[1]);
    printRow("CPU time (ms)", cpu[0], cpu[1]);
    std::printf("\nThe first-run path (onboarding, sign-in) against a relaunch into the stored"
                " session, %d s after the main frame showed\n",
        settle);
    std::printf("%-28s %10s %10s %8s\n", "figure", "first run", "relaunch", "more");
    const auto more
        = [](const char *label, const QList<double> &first, const QList<double> &again) {
              const double f = median(first), a = median(again);
              std::printf("%-28s %10.1f %10.1f %+8.1f\n", label, f, a, f - a);
          };
    more("RSS (MB)", entryRss[0], entryRss[1]);
    more("private memory (MB)", entryPrivate[0], entryPrivate[1]);
    return 0;
}
