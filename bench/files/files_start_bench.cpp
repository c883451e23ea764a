// A signed-in start with many cloud files: the client restored into the demo
// account's session, from process start until the files screen (the first
// destination) draws the files the service lists, and its resident memory
// then, for accounts of 20, 500 and 2,000 files. The 20-file start is the
// reference. Each account is a dev server data folder of its own, filled once
// by plain uploads; the starts run in turns. Needs a display and a Secret
// Service (run it under tests/support/with-keyring), and the dev server's port
// free.
#include "demo_account.h"
#include "median.h"
#include "services/secure_store.h"
#include "services/session_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Passed to each sign-in, sent with each upload and saved with the session, so the tokens, the
// requests and the stored session all name one device.
const QString deviceId = QStringLiteral("bench-files-device");
// The first count is the reference: printTable compares each row with the first account.
constexpr std::array fileCounts { 20, 500, 2000 };

// Returns a form with one file, owned by the caller, who must keep it alive until its request is
// done. The ending goes round the six kinds and the number is padded to four digits: 7 gives
// clip-0007.mp4. As the number is in the name, no two files of an account share one.
QHttpMultiPart *uploadBody(int number)
{
    static const std::array<const char *, 6> names { "notes-%1.pdf", "clip-%1.mp4", "song-%1.flac",
        "photo-%1.jpg", "backup-%1.zip", "data-%1.bin" };
    const QString name = QString::fromLatin1(names.at(std::size_t(number) % names.size()))
                             .arg(number, 4, 10, QLatin1Char('0'));
    auto *body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
        QStringLiteral("form-data; name=\"upload\"; filename=\"%1\"").arg(name));
    file.setHeader(
        QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    // Sizes run from 100 to 999 bytes and then start over: file 899 has 999 bytes, file 900 has
    // 100.
    file.setBody(QByteArray(100 + number % 900, 'x'));
    body->append(file);
    return body;
}

// Uploads count small files of every kind to the demo account, several at a
// time as a client would; false when any upload failed.
bool uploadFiles(const TokenPair &tokens, int count)
{
    // Declared before the loop, so destroyed after it. The loop is the context of the finished
    // handlers, so they are already disconnected when the manager goes, even if a failed upload
    // left others under way.
    QNetworkAccessManager network;
    QEventLoop loop;
    int started = 0, finished = 0;
    bool failed = false;
    // Each finished upload starts the next, so the six begun below stay six under way until the
    // files run out. The number goes up as the body is made, so each file is sent once. The first
    // error ends the loop without waiting for the rest.
    std::function<void()> startNext = [&] {
        QNetworkRequest request(QUrl(QStringLiteral(VELUNT_SERVER_BASE_URL "/cloud/files")));
        request.setRawHeader("authorization", "Bearer " + tokens.accessToken.toLatin1());
        request.setRawHeader("X-Velunt-Device-Id", deviceId.toLatin1());
        QHttpMultiPart *body = uploadBody(started++);
        QNetworkReply *reply = network.post(request, body);
        // The body is read while the request is being sent, so it must outlive this function; as
        // the reply's child it is deleted together with it.
        body->setParent(reply);
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
            reply->deleteLater();
            failed = failed || reply->error() != QNetworkReply::NoError;
            if (++finished == count || failed)
                loop.quit();
            else if (started < count)
                startNext();
        });
    };
    for (int i = 0; i < std::min(count, 6); ++i)
        startNext();
    // Only a finished upload ends this loop, so count must be at least one.
    loop.exec();
    return !failed;
}

// The figures of one start. The number of files is the client's own, which measure() checks before
// it keeps the others.
struct Start
{
    double milliseconds = 0;
    double cpuMilliseconds = 0;
    double rssMb = 0;
    int files = 0;
};

// Starts the client and waits until it reports the files shown; reads its
// memory at once and ends it.
std::optional<Start> timedStart(const QString &client)
{
    // A new folder for each start, removed on return, so that no start finds configuration or
    // cache left by an earlier one.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELUNT_FILES_SHOWN"), QStringLiteral("report"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QProcess process;
    process.setProcessEnvironment(environment);
    const ReportedStart start = runUntilReported(process, client, {}, "files shown", 120000);
    // A line such as "files shown: cpu 812.5 ms, 500 files" gives 812.5 and 500.
    static const QRegularExpression line(
        QStringLiteral("files shown: cpu ([0-9.]+) ms, ([0-9]+) files"));
    const QRegularExpressionMatch shown = line.match(QString::fromLatin1(start.output));
    // A start counts only with both the line and a memory reading, so the three lists of an
    // account stay equally long.
    if (!shown.hasMatch() || !start.memory) {
        std::fprintf(stderr, "the client showed no files: %s\n", start.output.constData());
        return std::nullopt;
    }
    return Start { start.milliseconds, shown.captured(1).toDouble(), start.memory->rssMb,
        shown.captured(2).toInt() };
}

// One account size under test, with its data folder and the figures of its runs.
struct Account
{
    explicit Account(int count)
        : files(count)
    { }

    int files = 0;
    // Held by pointer so that the folder stays the same one when the vector grows and moves its
    // accounts. It lasts as long as the account, since each run starts a server on it again.
    std::unique_ptr<QTemporaryDir> data = std::make_unique<QTemporaryDir>();
    QList<double> milliseconds, cpuMilliseconds, rssMb;
};

// Fills the account's folder through a server that lives for this call only; measure() later
// starts new ones on the same data.
bool fill(const QString &devserver, const QString &password, Account &account)
{
    DemoServer server(devserver, account.data->path(), password);
    // A server that did not start leaves the tokens empty, so the check below covers both
    // failures.
    const std::optional<TokenPair> tokens
        = server.start() ? signInDemo(password, deviceId) : std::nullopt;
    // Started after the sign-in, so the time printed is that of the uploads alone.
    QElapsedTimer clock;
    clock.start();
    if (!tokens || !uploadFiles(*tokens, account.files))
        return false;
    std::fprintf(
        stderr, "uploaded %d files in %.1f s\n", account.files, double(clock.elapsed()) / 1e3);
    return true;
}

// One signed-in start on the account's data: the server with it, a fresh
// session in the keyring, the client.
bool measure(const QString &client, const QString &devserver, const QString &password,
    VeluntSessionStore &sessions, Account &account)
{
    DemoServer server(devserver, account.data->path(), password);
    if (!server.start())
        return false;
    const std::optional<TokenPair> pair = signInDemo(password, deviceId);
    if (!pair)
        return false;
    // Must be done before the client starts, which takes its session from the keyring; waitFor
    // returns once the save has finished.
    QCoro::waitFor(sessions.saveSession(deviceId, *pair));
    const std::optional<Start> start = timedStart(client);
    if (!start)
        return false;
    // A start that showed another number of files did other work, so its times must not enter the
    // medians.
    if (start->files != account.files) {
        std::fprintf(stderr, "the client showed %d files of %d\n", start->files, account.files);
        return false;
    }
    account.milliseconds.append(start->milliseconds);
    account.cpuMilliseconds.append(start->cpuMilliseconds);
    account.rssMb.append(start->rssMb);
    return true;
}

// Time and CPU are given as ratios, memory as a difference: 300 ms against a reference of 200
// prints 1.50, and 130 MB against 120 prints +10.0. The first row is compared with itself. Each
// list needs at least one figure.
void printTable(const std::vector<Account> &accounts, int runs)
{
    std::printf("Signed-in start until the files screen shows the service's files;"
                " median of %d runs in turns, ratios against %d files\n",
        runs, accounts.front().files);
    std::printf("%8s %10s %8s %10s %8s %9s %12s\n", "files", "time (ms)", "ratio", "cpu (ms)",
        "ratio", "RSS (MB)", "RSS +/- (MB)");
    const Account &reference = accounts.front();
    for (const Account &account : accounts) {
        const double ms = median(account.milliseconds), cpu = median(account.cpuMilliseconds),
                     rss = median(account.rssMb);
        std::printf("%8d %10.0f %8.2f %10.0f %8.2f %9.1f %+12.1f\n", account.files, ms,
            ms / median(reference.milliseconds), cpu, cpu / median(reference.cpuMilliseconds), rss,
            rss - median(reference.rssMb));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: velunt-bench-files <client> <devserver> [runs=3]\n");
        return 2;
    }
    const QString client = arguments.at(0), devserver = arguments.at(1);
    // Text that is not a number reads as 0 and is raised to one run.
    const int runs = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 3;
    if (!freeClientPort()) {
        std::fprintf(stderr, "the port of %s is in use\n", VELUNT_SERVER_BASE_URL);
        return 2;
    }
    // One password for the whole bench, since the servers that measure sign in to accounts filled
    // under it.
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    std::vector<Account> accounts;
    for (const int files : fileCounts) {
        accounts.emplace_back(files);
        if (!fill(devserver, password, accounts.back())) {
            std::fprintf(stderr, "could not upload %d files\n", files);
            return 1;
        }
    }
    VeluntSessionStore sessions(std::make_shared<KeychainSecureStore>());
    // The accounts are the inner loop, so the order is 20, 500, 2000, 20, 500, 2000, and a machine
    // that slows down over time affects all sizes alike.
    for (int run = 0; run < runs; ++run) {
        for (Account &account : accounts) {
            if (!measure(client, devserver, password, sessions, account))
                return 1;
        }
    }
    QCoro::waitFor(sessions.clearSession());
    printTable(accounts, runs);
    return 0;
}
