#include "app/dev_server.h"
#include "app/server_options.h"

#include <QCoreApplication>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>

namespace {

// Every open connection is a file descriptor; take all the system allows, so the
// cap on connections is reached well before the process runs out of them.
void raiseOpenFileLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The database, uploads and mails hold accounts' secrets: only the owner reads them.
    umask(077);
    raiseOpenFileLimit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velunt-devserver"));

    QString message;
    const std::optional<ServerOptions> options
        = parseServerOptions(QCoreApplication::arguments(), &message);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return 2;
    }
    DevServer server(*options);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "velunt-devserver: %s\n", qPrintable(error));
        return 1;
    }
    // Before the line that says the server listens: whoever waits for that line
    // has these too.
    for (const SeededStaffAccount &account : server.seededStaff())
        std::printf("%s\n", qPrintable(staffAccountLine(account)));
    std::printf("velunt-devserver listening on http://127.0.0.1:%u\n", unsigned(server.port()));
    if (!options->devCodes)
        std::printf(
            "E-mail codes are printed here and kept in %s/outbox\n", qPrintable(options->dataDir));
    std::fflush(stdout);
    server.run();
    return 0;
}
