/*
 * Turns the command line into a ServerOptions, or into a text for the user and no options. Parsing
 * comes first, then help, then the values one after another, so message holds the first problem
 * found. On success message is left untouched; on the other paths it is written through, so it
 * must not be null.
 */
#include "server_options.h"

#include <QCommandLineParser>
#include <QStandardPaths>

namespace {

const QString defaultDemoEmail = QStringLiteral("demo@velunt.local");

// GenericDataLocation does not depend on the application's name, so the folder stays the same
// whatever name the program sets.
QString defaultDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/velunt-devserver");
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
    const QCommandLineOption demoPassword(QStringLiteral("demo-password"),
        QStringLiteral("Password set on the demo account at start (required with --seed-demo)."),
        QStringLiteral("PASSWORD"));
    const QCommandLineOption testMode(
        QStringLiteral("test-mode"), QStringLiteral("Enable endpoints that only tests use."));
    const QCommandLineOption accessTtl(QStringLiteral("access-token-ttl"),
        QStringLiteral("Seconds an access token stays valid (default 900)."), QStringLiteral("S"),
        QStringLiteral("900"));
    const QCommandLineOption accountRate(QStringLiteral("account-rate-limit"),
        QStringLiteral("Requests per minute per client address to each account endpoint"
                       " (default 120)."),
        QStringLiteral("N"), QStringLiteral("120"));
    parser.addOptions(
        { port, dataDir, seedDemo, demoEmail, demoPassword, testMode, accessTtl, accountRate });

    // parse() only records errors, where process() would print them and exit. The caller gets the
    // error followed by the help text instead.
    if (!parser.parse(arguments)) {
        *message = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        return std::nullopt;
    }
    // parse() does not act on --help either. It is answered before the values are checked, so
    // --help with --port 0 still gives the help.
    if (parser.isSet(QStringLiteral("help"))) {
        *message = parser.helpText();
        return std::nullopt;
    }
    ServerOptions options;
    bool numeric = false;
    const uint portNumber = parser.value(port).toUInt(&numeric);
    // The range is checked before the cast to quint16, which would turn 70000 into 4464. Text such
    // as abc or -1 fails the conversion itself.
    if (!numeric || portNumber == 0 || portNumber > 65535) {
        *message = QStringLiteral("--port must be a number from 1 to 65535");
        return std::nullopt;
    }
    options.port = quint16(portNumber);
    options.dataDir = parser.value(dataDir);
    options.seedDemo = parser.isSet(seedDemo);
    options.demoEmail = parser.value(demoEmail);
    options.demoPassword = parser.value(demoPassword);
    options.testMode = parser.isSet(testMode);
    const qint64 accessSeconds = parser.value(accessTtl).toLongLong(&numeric);
    if (!numeric || accessSeconds < 1) {
        *message = QStringLiteral("--access-token-ttl must be a positive number of seconds");
        return std::nullopt;
    }
    options.accessTokenLifetimeSeconds = accessSeconds;
    // Each conversion overwrites numeric. A value too large for int, such as 3000000000, also
    // clears it and is refused.
    const int accountRequests = parser.value(accountRate).toInt(&numeric);
    if (!numeric || accountRequests < 1) {
        *message = QStringLiteral("--account-rate-limit must be a positive number");
        return std::nullopt;
    }
    options.accountRequestsPerMinute = accountRequests;
    // An absent or empty password is refused only when the demo account is asked for.
    if (options.seedDemo && options.demoPassword.isEmpty()) {
        *message = QStringLiteral("--seed-demo needs --demo-password");
        return std::nullopt;
    }
    return options;
}
