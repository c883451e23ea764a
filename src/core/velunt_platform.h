#pragma once

#include "services/platform_services.h"
#include "services/rtc_engine.h"
#include "services/secure_store.h"

#include <QString>

#include <chrono>
#include <memory>

// How the event channels keep alive: a ping every heartbeat, a channel silent
// for longer than silence is dropped, reconnects wait reconnectUnit × attempts.
struct RealtimeTimings
{
    std::chrono::milliseconds heartbeat { 25000 };
    std::chrono::milliseconds silence { 70000 };
    std::chrono::milliseconds reconnectUnit { 2000 };
    std::chrono::milliseconds openTimeout { 20000 };
};

// The platform services the state depends on, bundled so tests can replace them.
// The call engine joins them when calls arrive.
struct VeluntPlatform
{
    QString serverBaseUrl;
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<HapticsSink> haptics;
    std::shared_ptr<FileDialogs> dialogs;
    RealtimeTimings realtime;
    // Where the client keeps small files of its own (unsent messages); empty
    // keeps them in memory only.
    QString dataFolder;
    // The WebRTC engine of calls: GStreamer on the real devices, test sources
    // or a fake in tests. Nothing gives the GStreamer engine with the devices.
    std::shared_ptr<RtcEngine> rtcEngine;

    // The real services: the configured server, the OS secret store, native
    // dialogs, no haptics (desktops have none) and the user's app data folder.
    static std::shared_ptr<VeluntPlatform> production();
};
