// Memory at rest: the client restored into the demo account's session, some
// seconds after its first frame, against the bare Qt Quick app (the floor)
// after the same wait. Runs in turns. Needs a display and a Secret Service
// (run it under tests/support/with-keyring), and the dev server's port free.
#include "demo_account.h"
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
#include <memory>
#include <optional>

namespace {

const QString deviceId = QStringLiteral("bench-idle-device");

// Starts the program, waits for its first frame and then the settle time, and
// reads its memory before ending it.
std::optional<Memory> settledMemory(const QString &program, int settleSeconds)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELUNT_FIRST_FRAME"), QStringLiteral("report"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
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
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    return memory;
}

} // namespace

int main(int argc, char **argv)
{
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
    QList<double> rss[2], privateMemory[2];
    for (int run = 0; run < runs; ++run) {
        // A pair of its own for every start: the client renews what it restores.
        const std::optional<TokenPair> pair = signInDemo(password, deviceId);
        if (!pair) {
            std::fprintf(stderr, "the demo account could not sign in\n");
            return 1;
        }
        QCoro::waitFor(sessions.saveSession(deviceId, *pair));
        for (int which = 0; which < 2; ++which) {
            const std::optional<Memory> memory = settledMemory(arguments.at(which), settle);
            if (!memory)
                return 1;
            rss[which].append(memory->rssMb);
            privateMemory[which].append(memory->privateMb);
        }
    }
    QCoro::waitFor(sessions.clearSession());

    std::printf("Memory %d s after the first frame, signed in with the demo data;"
                " median of %d runs in turns\n",
        settle, runs);
    std::printf("%-24s %10s %10s %8s\n", "figure", "client", "floor", "ratio");
    const auto row
        = [](const char *label, const QList<double> &client, const QList<double> &floor) {
              const double c = median(client), f = median(floor);
              std::printf("%-24s %10.1f %10.1f %8.2f\n", label, c, f, c / f);
          };
    row("RSS (MB)", rss[0], rss[1]);
    row("private memory (MB)", privateMemory[0], privateMemory[1]);
    return 0;
}
