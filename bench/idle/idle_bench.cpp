// Memory at rest: the client restored into the demo account's session, some
// seconds after its first frame, against the bare Qt Quick app (the floor)
// after the same wait. Runs in turns. Needs a display and a Secret Service
// (run it under tests/support/with-keyring), and the dev server's port free.
#include "median.h"
#include "services/secure_store.h"
#include "services/session_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QString demoEmail = QStringLiteral("demo@velunt.local");
// Goes out with the sign-in and is saved with the token pair, so both name the same device.
const QString deviceId = QStringLiteral("bench-idle-device");

// One reading of a process, in MB of 1024 kB each.
struct Memory
{
    double rssMb = 0;
    double privateMb = 0;
};

// Resident and private (clean + dirty) memory of a live process, in MB.
std::optional<Memory> memoryOf(qint64 pid)
{
    // The kernel sums all mappings of the process in this file. It exists only while the process
    // lives, so a program that has already ended gives no reading.
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromLatin1(rollup.readAll());
    const auto kilobytes = [&text](const QString &field) {
        // The multiline option lets ^ match at every line start, not just at the start of the
        // text. A field that is not found captures an empty string, which converts to 0.
        const QRegularExpression line(
            QStringLiteral("^%1:\\s+(\\d+) kB").arg(field), QRegularExpression::MultilineOption);
        return line.match(text).captured(1).toDouble();
    };
    // 2048 kB clean and 8192 kB dirty make 10 MB private.
    return Memory { kilobytes(QStringLiteral("Rss")) / 1024,
        (kilobytes(QStringLiteral("Private_Clean")) + kilobytes(QStringLiteral("Private_Dirty")))
            / 1024 };
}

bool waitForPort(quint16 port)
{
    // A refused connection returns at once, so the 100 tries then last about 10 seconds; where
    // each connect also runs into its own timeout, about 20.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (socket.waitForConnected(100))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// A fresh token pair for the demo account, as a sign-in on this device gives.
std::optional<TokenPair> signIn(const QString &baseUrl, const QString &password)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/auth/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Velunt-Device-Id", deviceId.toLatin1());
    const QJsonObject body { { QStringLiteral("email"), demoEmail },
        { QStringLiteral("password"), password } };
    // Declared after the network manager, so the reply is destroyed before the manager that is its
    // parent.
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson()));
    // The post only starts the request; this loop carries it out, and finished ends the loop on
    // success and on error alike.
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The body alone decides the outcome: whatever TokenPair::fromJson throws on counts as a
    // failed sign-in.
    try {
        return TokenPair::fromJson(QJsonDocument::fromJson(reply->readAll()).object());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Starts the program, waits for its first frame and then the settle time, and
// reads its memory before ending it.
std::optional<Memory> settledMemory(const QString &program, int settleSeconds)
{
    QTemporaryDir home;
    // Everything else is inherited, such as the display and the session bus through which the
    // Secret Service is reached. Only the settings and cache folders are new for each start.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELUNT_FIRST_FRAME"), QStringLiteral("report"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QProcess process;
    process.setProcessEnvironment(environment);
    // waitForReadyRead watches the current read channel, and the frame report is looked for on
    // standard error.
    process.setReadChannel(QProcess::StandardError);
    process.start(program, {});
    QByteArray output;
    // Output is gathered because the marker may arrive split over two reads. The 30 seconds apply
    // to each wait for more output, not to the whole launch; the loop also ends when the program
    // exits.
    while (!output.contains("first frame") && process.waitForReadyRead(30000))
        output += process.readAllStandardError();
    if (!output.contains("first frame")) {
        std::fprintf(stderr, "%s showed no frame: %s\n", qPrintable(program), output.constData());
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    // Counted from the frame, not from the process start, so a slow launch does not shorten the
    // time to settle.
    QThread::sleep(settleSeconds);
    // Must come before terminate(), since the /proc entry goes away with the process.
    const std::optional<Memory> memory = memoryOf(process.processId());
    process.terminate();
    // A program that ignores the request for ten seconds is killed, so it does not go on running
    // beside the next one measured.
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
    // toInt() gives 0 for text that is not a number, so "abc", "0" and "-2" all mean one run.
    const int runs = arguments.size() > 3 ? std::max(1, arguments.at(3).toInt()) : 3;
    const int settle = arguments.size() > 4 ? std::max(1, arguments.at(4).toInt()) : 10;
    const QString baseUrl = QStringLiteral(VELUNT_SERVER_BASE_URL);
    // A base URL that names no port means 80, the default for HTTP.
    const quint16 port = quint16(QUrl(baseUrl).port(80));

    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    // An answer here means another server holds the port. The bench's own server could not listen
    // there, and the sign-ins would reach one without this run's password.
    if (probe.waitForConnected(300)) {
        std::fprintf(
            stderr, "port %u is in use; the client only talks to %s\n", port, qPrintable(baseUrl));
        return 2;
    }
    // Declared before the server and its stopper, so the folder is removed only after the server
    // has been ended.
    QTemporaryDir serverData;
    // New for every run and known only to this process and the server, which gets it through its
    // environment.
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    // The stopper below keeps a plain pointer to this object. Locals are destroyed in reverse
    // order, so the stopper runs while the process object still exists.
    QProcess server;
    // Ends the server on every way out.
    const std::unique_ptr<QProcess, void (*)(QProcess *)> serverStopper(&server, [](QProcess *p) {
        p->terminate();
        p->waitForFinished(10000);
    });
    QProcessEnvironment serverEnvironment = QProcessEnvironment::systemEnvironment();
    serverEnvironment.insert(QStringLiteral("VELUNT_DEMO_PASSWORD"), password);
    server.setProcessEnvironment(serverEnvironment);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start(arguments.at(2),
        { QStringLiteral("--port"), QString::number(port), QStringLiteral("--data-dir"),
            serverData.path(), QStringLiteral("--seed-demo"), QStringLiteral("--demo-email"),
            demoEmail });
    if (!waitForPort(port)) {
        std::fprintf(stderr, "the dev server did not start\n");
        return 1;
    }

    // The bench hands its session to the client through the keychain: it writes here, and the
    // client started later restores from there.
    VeluntSessionStore sessions(std::make_shared<KeychainSecureStore>());
    QList<double> rss[2], privateMemory[2];
    for (int run = 0; run < runs; ++run) {
        // A pair of its own for every start: the client renews what it restores.
        const std::optional<TokenPair> pair = signIn(baseUrl, password);
        if (!pair) {
            std::fprintf(stderr, "the demo account could not sign in\n");
            return 1;
        }
        // Blocks until the pair is stored, while events still run. The client must not start
        // earlier, or it would find no session or the one from the turn before.
        QCoro::waitFor(sessions.saveSession(deviceId, *pair));
        // 0 is the client and 1 the floor, in the arguments as in the result lists.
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
              // The ratio is client over floor, so 150 MB against 60 MB prints 2.50.
              const double c = median(client), f = median(floor);
              std::printf("%-24s %10.1f %10.1f %8.2f\n", label, c, f, c / f);
          };
    row("RSS (MB)", rss[0], rss[1]);
    row("private memory (MB)", privateMemory[0], privateMemory[1]);
    return 0;
}
