/*
 * Turns the command line into a ServerOptions, or into a message when the server should not start.
 * Parsing comes first, then help, then the checks of the values one after another; the first bad
 * value ends the run with its own message. Storage roots and the demo password have helpers that
 * write their message themselves. Values are checked for form and range only: no folder is created
 * or opened here, and the one file read is the demo password's.
 */
#include "app/server_options.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString defaultDemoEmail = QStringLiteral("demo@velunt.local");

// The folder name is fixed here, not derived from the application's name, so renaming the program
// does not move the data.
QString defaultDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/velunt-devserver");
}

// Gives nothing for text that is not a whole number, for 0 and negatives, and for numbers beyond
// int: "60" gives 60, while "0", "-5", "1.5" and "3000000000" are all refused.
std::optional<int> positiveNumber(const QString &text)
{
    bool numeric = false;
    const int value = text.toInt(&numeric);
    return numeric && value > 0 ? std::optional<int>(value) : std::nullopt;
}

// A file, when named, wins over the environment variable. The result is never empty; on failure
// the message is set and nothing is returned.
std::optional<QString> demoPassword(const QString &file, QString *message)
{
    QString password;
    if (!file.isEmpty()) {
        QFile source(file);
        // An unreadable file is an error even if VELUNT_DEMO_PASSWORD is set; there is no falling
        // back.
        if (!source.open(QIODevice::ReadOnly)) {
            *message = QStringLiteral("cannot read --demo-password-file %1").arg(file);
            return std::nullopt;
        }
        // Only the first line counts. Trimming drops its line break, and also any spaces around
        // the password, so one that starts or ends with a space cannot be given this way.
        password = QString::fromUtf8(source.readLine()).trimmed();
    } else {
        password = qEnvironmentVariable("VELUNT_DEMO_PASSWORD");
    }
    // Catches an unset variable as well as an empty file or a blank first line.
    if (password.isEmpty()) {
        *message = QStringLiteral(
            "--seed-demo needs the demo password in VELUNT_DEMO_PASSWORD or --demo-password-file");
        return std::nullopt;
    }
    return password;
}

// "id=path" of --storage-root: an id of letters, digits, "-" and "_", not
// "data" (the data folder's) and not given twice, and a path.
bool addStorageRoots(const QStringList &values, ServerOptions &options, QString *message)
{
    static const QRegularExpression idPattern(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    constexpr qsizetype maxStorageRoots = 32;
    // Counted before any root is added, so too many values leave the options untouched.
    if (values.size() > maxStorageRoots) {
        *message = QStringLiteral("at most %1 --storage-root options").arg(maxStorageRoots);
        return false;
    }
    // Starting the list with "data" lets the one contains() test below refuse both the reserved id
    // and a repeated one.
    QStringList ids { QStringLiteral("data") };
    for (const QString &value : values) {
        const QString id = value.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first "=", so a path may contain that sign: "disk2=/mnt/a=b"
        // gives the id "disk2" and the path "/mnt/a=b". Without any "=" the path is empty and the
        // value is refused.
        const QString path = value.section(QLatin1Char('='), 1);
        if (!idPattern.match(id).hasMatch() || ids.contains(id) || path.isEmpty()) {
            *message = QStringLiteral("--storage-root takes id=path with an id of its own"
                                      " (letters, digits, - and _; not \"data\"): %1")
                           .arg(value);
            return false;
        }
        ids.append(id);
        // A relative path is resolved against the working directory at start, so a later change of
        // directory does not move the root. Whether the folder exists is not checked here.
        options.storageRoots.append({ id, QFileInfo(path).absoluteFilePath() });
    }
    return true;
}

} // namespace

// Whenever nothing is returned, the message holds the text to show. That includes --help, which is
// no error but does not start a server either.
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
    // The default comes from a fresh ServerOptions, so the number is kept in one place; the size
    // in the help text is written by hand and must follow it. The same holds for --max-file-size.
    const QCommandLineOption cloudQuota(QStringLiteral("cloud-quota"),
        QStringLiteral("Bytes one user's cloud files may take (default 20 GiB)."),
        QStringLiteral("BYTES"), QString::number(ServerOptions().cloudQuotaBytes));
    const QCommandLineOption maxFileSize(QStringLiteral("max-file-size"),
        QStringLiteral("Bytes one cloud file may have (default 8 GiB)."), QStringLiteral("BYTES"),
        QString::number(ServerOptions().maxCloudFileBytes));
    // It has no default, so values() gives an empty list when the option is absent and no root is
    // added.
    const QCommandLineOption storageRoot(QStringLiteral("storage-root"),
        QStringLiteral("A folder the server may store in besides its data folder, named by"
                       " id; may be given several times."),
        QStringLiteral("ID=PATH"));
    const QCommandLineOption backupInterval(QStringLiteral("backup-interval-hours"),
        QStringLiteral("Hours between two backups of the database (default 6; 0: none by"
                       " schedule)."),
        QStringLiteral("H"), QStringLiteral("6"));
    // An option must be in this list as well as declared above; otherwise the parser treats it as
    // unknown and parse() fails.
    parser.addOptions({ port, dataDir, seedDemo, demoEmail, demoPasswordFile, devCodes, testMode,
        accessTtl, lastSeenInterval, accountRate, headerTimeout, idleTimeout, maxConnections,
        cloudQuota, maxFileSize, storageRoot, backupInterval });

    // parse() only reports problems, where process() would print and exit by itself. That leaves
    // the output and the exit to the caller.
    if (!parser.parse(arguments)) {
        *message = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        return std::nullopt;
    }
    // Asked before any value is checked, so --help works beside a bad value such as "--port 0". An
    // unknown option has already failed above.
    if (parser.isSet(QStringLiteral("help"))) {
        *message = parser.helpText();
        return std::nullopt;
    }
    ServerOptions options;
    // Shared by the conversions below. Each one overwrites it, so it must be tested before the
    // next conversion runs.
    bool numeric = false;
    const uint portNumber = parser.value(port).toUInt(&numeric);
    // toUInt() already refuses "-1" and text. The upper bound makes the cast to quint16 below
    // lossless; without it 65537 would become port 1.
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
    // Kept apart because the next conversion overwrites numeric; otherwise a bad --cloud-quota
    // would pass beside a good --max-file-size. Zero is accepted for both.
    const bool quotaValid = numeric && options.cloudQuotaBytes >= 0;
    options.maxCloudFileBytes = parser.value(maxFileSize).toLongLong(&numeric);
    if (!quotaValid || !numeric || options.maxCloudFileBytes < 0) {
        *message = QStringLiteral("--cloud-quota and --max-file-size must be numbers of bytes");
        return std::nullopt;
    }
    const int backupHours = parser.value(backupInterval).toInt(&numeric);
    if (!numeric || backupHours < 0) {
        *message = QStringLiteral("--backup-interval-hours must be a number of hours, 0 or more");
        return std::nullopt;
    }
    // Widened before multiplying, since the product can exceed int: 1000000 hours are 3600000000
    // seconds. The default of 6 gives 21600, and 0 stays 0, which means no scheduled backups.
    options.backupIntervalSeconds = qint64(backupHours) * 60 * 60;
    const std::optional<int> headerSeconds = positiveNumber(parser.value(headerTimeout));
    const std::optional<int> idleSeconds = positiveNumber(parser.value(idleTimeout));
    const std::optional<int> connections = positiveNumber(parser.value(maxConnections));
    // The three share one message, so it names all of them whichever was wrong.
    if (!headerSeconds || !idleSeconds || !connections) {
        *message = QStringLiteral(
            "--header-timeout, --idle-timeout and --max-connections must be positive numbers");
        return std::nullopt;
    }
    options.engineLimits.headerTimeout = std::chrono::seconds(*headerSeconds);
    options.engineLimits.idleTimeout = std::chrono::seconds(*idleSeconds);
    options.engineLimits.maxConnections = *connections;
    // The message is already set by the helper. Roots added before a bad value are dropped with
    // the local options.
    if (!addStorageRoots(parser.values(storageRoot), options, message))
        return std::nullopt;
    // The password is looked up only when seeding, so a plain start needs neither the file nor the
    // variable, and ignores --demo-password-file.
    if (options.seedDemo) {
        const std::optional<QString> password
            = demoPassword(parser.value(demoPasswordFile), message);
        if (!password)
            return std::nullopt;
        options.demoPassword = *password;
    }
    return options;
}
