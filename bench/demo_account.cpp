/*
 * Runs and measures the processes a signed-in benchmark needs: it starts a server on the port
 * taken from the client's built-in base URL, signs the demo account in over HTTP and reads memory
 * and CPU figures from Linux's /proc. freeClientPort() belongs before DemoServer::start(), whose
 * readiness probe accepts whatever answers on that port. signInDemo() needs the server already
 * listening and an application object for its event loop. Failures come back as an empty optional
 * or false.
 */
#include "demo_account.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <memory>
#include <unistd.h>

namespace {

const QString baseUrl = QStringLiteral(VELUNT_SERVER_BASE_URL);

quint16 clientPort()
{
    // A base URL without an explicit port falls back to 80; one ending in :8080/api gives 8080.
    return quint16(QUrl(baseUrl).port(80));
}

bool listening(quint16 port, int waitMs)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // Blocks for up to waitMs without an event loop; a timeout counts as not listening, just as a
    // refusal does.
    return socket.waitForConnected(waitMs);
}

} // namespace

std::optional<Memory> memoryOf(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromLatin1(rollup.readAll());
    const auto kilobytes = [&text](const QString &field) {
        // The anchor with MultilineOption ties the name to the start of a line. A field that is
        // absent captures nothing and so reads as 0.
        const QRegularExpression line(
            QStringLiteral("^%1:\\s+(\\d+) kB").arg(field), QRegularExpression::MultilineOption);
        return line.match(text).captured(1).toDouble();
    };
    return Memory { kilobytes(QStringLiteral("Rss")) / 1024,
        (kilobytes(QStringLiteral("Private_Clean")) + kilobytes(QStringLiteral("Private_Dirty")))
            / 1024 };
}

std::optional<double> cpuMsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The name in parentheses may hold spaces: the fields are counted after it.
    const QByteArray text = stat.readAll();
    // Skipping ") " puts the state, field 3 of the stat line, at index 0, so user and system time,
    // fields 14 and 15, are at 11 and 12. With 150 and 100 ticks at 100 ticks a second the result
    // is 2500 ms.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

std::optional<quint16> freeClientPort()
{
    if (listening(clientPort(), 300))
        return std::nullopt;
    return clientPort();
}

DemoServer::DemoServer(QString program, QString dataDir, QString password)
    : m_program(std::move(program))
    , m_dataDir(std::move(dataDir))
    , m_password(std::move(password))
{ }

bool DemoServer::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Handed over in the environment, the password stays out of the process's argument list.
    environment.insert(QStringLiteral("VELUNT_DEMO_PASSWORD"), m_password);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(m_program,
        { QStringLiteral("--port"), QString::number(clientPort()), QStringLiteral("--data-dir"),
            m_dataDir, QStringLiteral("--seed-demo"), QStringLiteral("--demo-email"), demoEmail });
    // Polls until the port accepts a connection, since a started process is not yet a listening
    // one. Each round takes at most about 150 ms, so giving up comes after roughly 15 s.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        if (listening(clientPort(), 100))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void DemoServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // Gives the server ten seconds to end by itself before it is killed.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

std::optional<TokenPair> signInDemo(const QString &password, const QString &deviceId)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(baseUrl + QStringLiteral("/auth/login")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Velunt-Device-Id", deviceId.toLatin1());
    const QJsonObject body { { QStringLiteral("email"), demoEmail },
        { QStringLiteral("password"), password } };
    // Declared after the manager, the reply is destroyed before it.
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson()));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    try {
        return TokenPair::fromJson(QJsonDocument::fromJson(reply->readAll()).object());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

ReportedStart runUntilReported(QProcess &process, const QString &program,
    const QStringList &arguments, const QByteArray &marker, int timeoutMs)
{
    ReportedStart start;
    // waitForReadyRead() watches the current read channel, so without this it would wait on
    // standard output.
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    // Output accumulates, so a marker split between two reads is still found. The timeout restarts
    // with each wait: it limits silence, not the whole run.
    while (!start.output.contains(marker) && process.waitForReadyRead(timeoutMs))
        start.output += process.readAllStandardError();
    start.milliseconds = double(clock.nsecsElapsed()) / 1e6;
    // Must come before terminate(), as the /proc entry's figures go with the process.
    start.memory = memoryOf(process.processId());
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    return start;
}
