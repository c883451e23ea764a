/*
 * Starts the development server from its command-line options and runs Qt's event loop; refused
 * options exit with 2, a failed start with 1.
 */
#include "dev_server.h"
#include "server_options.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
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
    std::printf("velunt-devserver listening on http://127.0.0.1:%u\n", unsigned(server.port()));
    // A piped stdout is buffered, so without this a waiting parent process might not see the port.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
