#pragma once

#include "areas/server_context.h"
#include "engine/engine_limits.h"

#include <QString>
#include <QStringList>

#include <optional>

// The command line of velunt-devserver; what the areas read of it is AreaOptions.
struct ServerOptions : AreaOptions
{
    quint16 port = 8787;
    // Read from the file --demo-password-file names or from VELUNT_DEMO_PASSWORD,
    // never from the command line, which every local user can read.
    QString demoPassword;
    EngineLimits engineLimits;
    // Enables endpoints that only tests may use; off for every normal run.
    bool testMode = false;
    // How long an access token stays valid; tests shorten it to watch refreshes.
    qint64 accessTokenLifetimeSeconds = 15 * 60;
    // How often at most a session's last-seen time moves; tests shorten it.
    qint64 lastSeenIntervalSeconds = 60;
    // Requests per minute that one client address may make to each account
    // endpoint (sign-in, registration, codes, refresh, reset).
    int accountRequestsPerMinute = 120;
};

// The options, or nothing with the message to print (usage errors included).
std::optional<ServerOptions> parseServerOptions(const QStringList &arguments, QString *message);
