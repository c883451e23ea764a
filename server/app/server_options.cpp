#include "app/server_options.h"

#include <QCommandLineParser>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString defaultDemoEmail = QStringLiteral("demo@velunt.local");

QString defaultDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/velunt-devserver");
}

std::optional<int> positiveNumber(const QString &text)
{
    bool numeric = false;
    const int value = text.toInt(&numeric);
    return numeric && value > 0 ? std::optional<int>(value) : std::nullopt;
}

std::optional<QString> demoPassword(const QString &file, QString *message)
{
    QString password;
    if (!file.isEmpty()) {
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly)) {
            *message = QStringLiteral("cannot read --demo-password-file %1").arg(file);
            return std::nullopt;
        }
        password = QString::fromUtf8(source.readLine()).trimmed();
    } else {
        password = qEnvironmentVariable("VELUNT_DEMO_PASSWORD");
    }
    if (password.isEmpty()) {
        *message = QStringLiteral(
            "--seed-demo needs the demo password in VELUNT_DEMO_PASSWORD or --demo-password-file");
        return std::nullopt;
    }
    return password;
}

} // namespace

std::optional<ServerOptions> parseServerOptions(const QStringList &arguments, QString *message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local Velunt backend on 127.0.0.1 for the desktop client and its tests."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
        QStringLiteral("TCP port (default 8787)."), QStringLiteral("N"), QStringLiteral("8787"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
        QStringLiteral("Folder of the database and stored files."), QStringLiteral("DIR"),
        defaultDataDir());
    const QCommandLineOption seedDemo(
        QStringLiteral("seed-demo"), QStringLiteral("Make sure the demo account exists."));
    const QCommandLineOption demoEmail(QStringLiteral("demo-email"),
        QStringLiteral("E-mail of the demo account."), QStringLiteral("EMAIL"), defaultDemoEmail);
    const QCommandLineOption demoPasswordFile(QStringLiteral("demo-password-file"),
        QStringLiteral("File whose first line is the password set on the demo account at start;"
                       " without it VELUNT_DEMO_PASSWORD is read (one is required with"
                       " --seed-demo)."),
        QStringLiteral("FILE"));
    const QCommandLineOption devCodes(QStringLiteral("dev-codes"),
        QStringLiteral(
            "Answer e-mail code requests with the code (\"dev_code\"); local runs only."));
    const QCommandLineOption headerTimeout(QStringLiteral("header-timeout"),
        QStringLiteral("Seconds a connection may take to send a request head (default 10)."),
        QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption idleTimeout(QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a connection may wait between requests (default 60)."),
        QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption maxConnections(QStringLiteral("max-connections"),
        QStringLiteral("Connections open at once (default 1000)."), QStringLiteral("N"),
        QStringLiteral("1000"));
    const QCommandLineOption testMode(
        QStringLiteral("test-mode"), QStringLiteral("Enable endpoints that only tests use."));
    const QCommandLineOption accessTtl(QStringLiteral("access-token-ttl"),
        QStringLiteral("Seconds an access token stays valid (default 900)."), QStringLiteral("S"),
        QStringLiteral("900"));
    const QCommandLineOption lastSeenInterval(QStringLiteral("last-seen-interval"),
        QStringLiteral("Seconds between two updates of a session's last-seen time (default 60)."),
        QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption accountRate(QStringLiteral("account-rate-limit"),
        QStringLiteral("Requests per minute per client address to each account endpoint"
                       " (default 120)."),
        QStringLiteral("N"), QStringLiteral("120"));
    const QCommandLineOption cloudQuota(QStringLiteral("cloud-quota"),
        QStringLiteral("Bytes one user's cloud files may take (default 20 GiB)."),
        QStringLiteral("BYTES"), QString::number(ServerOptions().cloudQuotaBytes));
    const QCommandLineOption maxFileSize(QStringLiteral("max-file-size"),
        QStringLiteral("Bytes one cloud file may have (default 8 GiB)."), QStringLiteral("BYTES"),
        QString::number(ServerOptions().maxCloudFileBytes));
    parser.addOptions({ port, dataDir, seedDemo, demoEmail, demoPasswordFile, devCodes, testMode,
        accessTtl, lastSeenInterval, accountRate, headerTimeout, idleTimeout, maxConnections,
        cloudQuota, maxFileSize });

    if (!parser.parse(arguments)) {
        *message = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        *message = parser.helpText();
        return std::nullopt;
    }
    ServerOptions options;
    bool numeric = false;
    const uint portNumber = parser.value(port).toUInt(&numeric);
    if (!numeric || portNumber == 0 || portNumber > 65535) {
        *message = QStringLiteral("--port must be a number from 1 to 65535");
        return std::nullopt;
    }
    options.port = quint16(portNumber);
    options.dataDir = parser.value(dataDir);
    options.seedDemo = parser.isSet(seedDemo);
    options.demoEmail = parser.value(demoEmail);
    options.devCodes = parser.isSet(devCodes);
    options.testMode = parser.isSet(testMode);
    const qint64 accessSeconds = parser.value(accessTtl).toLongLong(&numeric);
    if (!numeric || accessSeconds < 1) {
        *message = QStringLiteral("--access-token-ttl must be a positive number of seconds");
        return std::nullopt;
    }
    options.accessTokenLifetimeSeconds = accessSeconds;
    const std::optional<int> lastSeenSeconds = positiveNumber(parser.value(lastSeenInterval));
    if (!lastSeenSeconds) {
        *message = QStringLiteral("--last-seen-interval must be a positive number of seconds");
        return std::nullopt;
    }
    options.lastSeenIntervalSeconds = *lastSeenSeconds;
    const int accountRequests = parser.value(accountRate).toInt(&numeric);
    if (!numeric || accountRequests < 1) {
        *message = QStringLiteral("--account-rate-limit must be a positive number");
        return std::nullopt;
    }
    options.accountRequestsPerMinute = accountRequests;
    options.cloudQuotaBytes = parser.value(cloudQuota).toLongLong(&numeric);
    const bool quotaValid = numeric && options.cloudQuotaBytes >= 0;
    options.maxCloudFileBytes = parser.value(maxFileSize).toLongLong(&numeric);
    if (!quotaValid || !numeric || options.maxCloudFileBytes < 0) {
        *message = QStringLiteral("--cloud-quota and --max-file-size must be numbers of bytes");
        return std::nullopt;
    }
    const std::optional<int> headerSeconds = positiveNumber(parser.value(headerTimeout));
    const std::optional<int> idleSeconds = positiveNumber(parser.value(idleTimeout));
    const std::optional<int> connections = positiveNumber(parser.value(maxConnections));
    if (!headerSeconds || !idleSeconds || !connections) {
        *message = QStringLiteral(
            "--header-timeout, --idle-timeout and --max-connections must be positive numbers");
        return std::nullopt;
    }
    options.engineLimits.headerTimeout = std::chrono::seconds(*headerSeconds);
    options.engineLimits.idleTimeout = std::chrono::seconds(*idleSeconds);
    options.engineLimits.maxConnections = *connections;
    if (options.seedDemo) {
        const std::optional<QString> password
            = demoPassword(parser.value(demoPasswordFile), message);
        if (!password)
            return std::nullopt;
        options.demoPassword = *password;
    }
    return options;
}
