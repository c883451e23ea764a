#pragma once

#include "engine/engine_limits.h"

#include <QString>
#include <QStringList>

#include <optional>

// The command line of velunt-devserver.
struct ServerOptions
{
    quint16 port = 8787;
    QString dataDir;
    bool seedDemo = false;
    QString demoEmail;
    // Read from the file --demo-password-file names or from VELUNT_DEMO_PASSWORD,
    // never from the command line, which every local user can read.
    QString demoPassword;
    // Answers e-mail code requests with the code as "dev_code"; for local runs
    // only. Without it the codes are only in the console and the outbox.
    bool devCodes = false;
    EngineLimits engineLimits;
    // Enables endpoints that only tests may use; off for every normal run.
    bool testMode = false;
    // How long an access token stays valid; tests shorten it to watch refreshes.
    qint64 accessTokenLifetimeSeconds = 15 * 60;
    // Requests per minute that one client address may make to each account
    // endpoint (sign-in, registration, codes, refresh, reset).
    int accountRequestsPerMinute = 120;
    // The most bytes one user's cloud files may take, and one file may have.
    qint64 cloudQuotaBytes = 20LL * 1024 * 1024 * 1024;
    qint64 maxCloudFileBytes = 8LL * 1024 * 1024 * 1024;
};

// The options, or nothing with the message to print (usage errors included).
std::optional<ServerOptions> parseServerOptions(const QStringList &arguments, QString *message);
