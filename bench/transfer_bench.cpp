// Upload and download of one large file through the client's transport against
// velunt-devserver on loopback, next to curl doing the same against the same
// server, and the client's peak resident memory beside its idle figure. Every
// round does all four transfers in turn; the medians of the rounds are
// printed, with the server's upload beside its download. Not a test: run by
// hand (see README.md).

#include "median.h"
#include "services/velunt_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

// Resident and peak resident memory of this process in kilobytes.
qint64 statusKilobytes(const QByteArray &field)
{
    // This is Linux's view of the process. From a line such as "VmHWM:   20480 kB" the code below
    // drops the name and colon, trims the spaces and takes the first word, 20480. Without the file
    // or the field the result is -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// From here on the peak counts anew.
void resetPeak()
{
    // Writing 5 makes Linux set the peak, VmHWM, back to the present resident size. If the file
    // can't be opened, the old peak simply stays.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Lets the plain, sequential code below call coroutines: it runs the event loop until the task
// ends, then returns its result or rethrows its exception. T can't be void, because the result is
// kept in an optional; finished adapts such tasks.
template <typename T> T wait(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    // The lambda needs a name: the coroutine reaches its captures through the closure object,
    // which must live until the coroutine is done.
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            // The exception is kept for later so that done is set on this way too; otherwise the
            // loop below would never end.
            failure = std::current_exception();
        }
        done = true;
    };
    auto running = runner();
    // Sleeps until there are events instead of spinning, which would take processor time from the
    // transfers being timed. A task that ended at once skips the loop.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

// Gives a task without a result a dummy 0, so that wait can store something.
QCoro::Task<int> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return 0;
}

// The system picks the port, and closing the probe on return frees it for the server.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

bool writePattern(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(4 * mebibyte, Qt::Uninitialized);
    for (qsizetype i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i % 251);
    // The last piece is cut to fit: a size of 10 MiB is written as 4, 4 and 2 MiB.
    for (qint64 written = 0; written < size; written += chunk.size())
        file.write(chunk.constData(), std::min<qint64>(chunk.size(), size - written));
    return file.flush();
}

// Requests a code, registers with it and hands the token pair to api. The access token is also
// returned, because curl has to send it by itself.
QString signUp(VeluntApi &api)
{
    const QString email = QStringLiteral("bench@transfer.test");
    const QString password = QStringLiteral("bench transfer password");
    const QJsonObject code = wait(api.postJson(QStringLiteral("/auth/email-code"),
        { { QStringLiteral("email"), email },
            { QStringLiteral("purpose"), QStringLiteral("register") } }));
    const QJsonObject pair = wait(api.postJson(QStringLiteral("/auth/register"),
        { { QStringLiteral("email"), email },
            { QStringLiteral("code"), code.value(QStringLiteral("dev_code")) },
            { QStringLiteral("password"), password },
            { QStringLiteral("confirm_password"), password },
            { QStringLiteral("language"), QStringLiteral("en") } }));
    wait(finished(api.setTokenPair({ pair.value(QStringLiteral("access_token")).toString(),
        pair.value(QStringLiteral("refresh_token")).toString() })));
    return pair.value(QStringLiteral("access_token")).toString();
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

double mibPerSecond(qint64 bytes, double elapsed)
{
    return double(bytes) / double(mebibyte) / elapsed;
}

// curl's own figure for one transfer: seconds from start to end.
double curlSeconds(const QStringList &arguments)
{
    // curl prints its time to standard output after the transfer. Callers must therefore send the
    // body elsewhere with -o, or it would mix with the figure.
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        QStringList { QStringLiteral("-sS"), QStringLiteral("-w"), QStringLiteral("%{time_total}") }
            + arguments);
    // -1 waits without limit; the default of 30 seconds could cut off a large transfer.
    curl.waitForFinished(-1);
    if (curl.exitCode() != 0)
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
    return curl.readAllStandardOutput().trimmed().split('\n').last().toDouble();
}

struct Round
{
    double clientUpload = 0; // seconds
    double clientDownload = 0;
    double curlUpload = 0;
    double curlDownload = 0;
    qint64 uploadPeak = 0; // kilobytes
    qint64 downloadPeak = 0;
    // True when the saved copy has the size of the source; the contents are not compared.
    bool intact = false;
};

Round transferRound(VeluntApi &api, const QString &token, const QString &base,
    const QString &source, const QTemporaryDir &work, qint64 size)
{
    Round round;
    // Reset right before each client transfer and read right after it, so each peak belongs to one
    // transfer. curl runs in a process of its own and doesn't enter these figures.
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const QJsonObject stored = wait(api._sendMultipartFile(QStringLiteral("/cloud/files"), source,
        { { QStringLiteral("content_language"), QStringLiteral("en") } }, [](double) {}));
    round.clientUpload = seconds(timer);
    round.uploadPeak = statusKilobytes("VmHWM");
    // Both downloads below fetch this one stored file, so the client's upload has to come first.
    const QString id = stored.value(QStringLiteral("id")).toString();

    resetPeak();
    timer.restart();
    const QString saved
        = wait(api._downloadToFile(QStringLiteral("/cloud/files/%1/download").arg(id),
            work.filePath(QStringLiteral("client")), QStringLiteral("copy.bin"), [](double) {}));
    round.clientDownload = seconds(timer);
    round.downloadPeak = statusKilobytes("VmHWM");
    round.intact = QFileInfo(saved).size() == size;
    // Copies are removed once measured, so they don't pile up over the rounds; the size is read
    // before this.
    QFile::remove(saved);

    const QString authorization = QStringLiteral("Authorization: Bearer ") + token;
    // This stores a further file on the server. Its JSON answer goes to /dev/null to keep standard
    // output free for the time.
    round.curlUpload = curlSeconds(
        { QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-H"), authorization,
            QStringLiteral("-F"), QStringLiteral("content_language=en"), QStringLiteral("-F"),
            QStringLiteral("upload=@") + source, base + QStringLiteral("/cloud/files") });
    const QString curlCopy = work.filePath(QStringLiteral("curl.bin"));
    round.curlDownload = curlSeconds({ QStringLiteral("-o"), curlCopy, QStringLiteral("-H"),
        authorization, base + QStringLiteral("/cloud/files/%1/download").arg(id) });
    QFile::remove(curlCopy);
    return round;
}

void printRatioRow(
    const char *name, qint64 size, const QList<double> &upload, const QList<double> &download)
{
    QList<double> ratios;
    // The lists hold seconds, so the quotient is turned round to compare speeds: 4 s down and 2 s
    // up give 2.00, an upload twice as fast. The size cancels out.
    for (qsizetype i = 0; i < upload.size(); ++i)
        ratios.append(download[i] / upload[i]);
    std::printf("%-32s upload %7.1f MiB/s   download %7.1f MiB/s   upload/download %.2f\n", name,
        mibPerSecond(size, median(upload)), mibPerSecond(size, median(download)), median(ratios));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: velunt-bench-transfer <velunt-devserver> [MiB=1024] [rounds=3]\n");
        return 2;
    }
    const qint64 size = (argc > 2 ? QByteArray(argv[2]).toLongLong() : 1024) * mebibyte;
    const int rounds = std::max(1, argc > 3 ? QByteArray(argv[3]).toInt() : 3);
    // Declared before the server's process and so destroyed after it, which keeps the directory in
    // place until the process is gone.
    QTemporaryDir work;
    const quint16 port = freePort();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QString::fromLocal8Bit(argv[1]),
        { QStringLiteral("--port"), QString::number(port), QStringLiteral("--data-dir"),
            work.filePath(QStringLiteral("server")), QStringLiteral("--dev-codes") });
    server.waitForStarted();
    const QString base = QStringLiteral("http://127.0.0.1:%1/api").arg(port);
    QElapsedTimer startup;
    startup.start();
    // Tries to connect for up to about ten seconds, as the server needs a moment before it
    // listens.
    while (startup.elapsed() < 10000) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            break;
        QThread::msleep(100);
    }

    const QString source = work.filePath(QStringLiteral("source.bin"));
    if (!writePattern(source, size)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
        return 1;
    }
    VeluntApi api(base, {}, {});
    const QString token = signUp(api);
    // Measured after sign-up, so the idle figure already includes what the client's first requests
    // loaded.
    const qint64 idle = statusKilobytes("VmRSS");

    QList<double> clientUpload, clientDownload, curlUpload, curlDownload;
    qint64 uploadPeak = 0;
    qint64 downloadPeak = 0;
    bool intact = true;
    for (int i = 0; i < rounds; ++i) {
        const Round round = transferRound(api, token, base, source, work, size);
        std::printf("round %d: client up %.1f down %.1f, curl up %.1f down %.1f MiB/s\n", i + 1,
            mibPerSecond(size, round.clientUpload), mibPerSecond(size, round.clientDownload),
            mibPerSecond(size, round.curlUpload), mibPerSecond(size, round.curlDownload));
        clientUpload.append(round.clientUpload);
        clientDownload.append(round.clientDownload);
        curlUpload.append(round.curlUpload);
        curlDownload.append(round.curlDownload);
        // Memory keeps the highest peak of all rounds, whereas the speeds are reported as medians.
        uploadPeak = std::max(uploadPeak, round.uploadPeak);
        downloadPeak = std::max(downloadPeak, round.downloadPeak);
        intact = intact && round.intact;
    }

    std::printf("file: %lld MiB, %d rounds, saved intact: %s\n", size / mebibyte, rounds,
        intact ? "yes" : "NO");
    // Speed is the inverse of time, so client/curl in speed is curl's seconds over the client's.
    // These are quotients of two medians; printRatioRow takes the median of the rounds' quotients
    // instead.
    std::printf("upload:   client %7.1f MiB/s   curl %7.1f MiB/s   client/curl %.2f\n",
        mibPerSecond(size, median(clientUpload)), mibPerSecond(size, median(curlUpload)),
        median(curlUpload) / median(clientUpload));
    std::printf("download: client %7.1f MiB/s   curl %7.1f MiB/s   client/curl %.2f\n",
        mibPerSecond(size, median(clientDownload)), mibPerSecond(size, median(curlDownload)),
        median(curlDownload) / median(clientDownload));
    printRatioRow("server, through curl:", size, curlUpload, curlDownload);
    printRatioRow("server, through the client:", size, clientUpload, clientDownload);
    std::printf("client RSS: idle %.1f MB, peak during upload %.1f MB (+%.1f), during download "
                "%.1f MB (+%.1f)\n",
        idle / 1024.0, uploadPeak / 1024.0, (uploadPeak - idle) / 1024.0, downloadPeak / 1024.0,
        (downloadPeak - idle) / 1024.0);
    // Asks the server to end and allows it five seconds; if it is still running on return, the
    // destructor of QProcess kills it.
    server.terminate();
    server.waitForFinished(5000);
    // A single round with a wrong size makes the exit code 1, so a calling script notices.
    return intact ? 0 : 1;
}
