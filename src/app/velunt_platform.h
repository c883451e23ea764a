#pragma once

#include "services/secure_store.h"

#include <QString>

#include <memory>

// The platform services the state depends on, bundled so tests can replace them:
// the server base URL and the secure store now; dialogs, haptics, the call
// engine and realtime timings join as their features arrive.
struct VeluntPlatform
{
    QString serverBaseUrl;
    std::shared_ptr<SecureStore> secureStore;

    // The real services: the configured server and the OS secret store.
    static std::shared_ptr<VeluntPlatform> production();
};
