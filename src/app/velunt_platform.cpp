/*
 * Builds a new bundle per call; the server address is fixed at compile time.
 */
#include "app/velunt_platform.h"

std::shared_ptr<VeluntPlatform> VeluntPlatform::production()
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = QStringLiteral(VELUNT_SERVER_BASE_URL);
    platform->secureStore = std::make_shared<KeychainSecureStore>();
    return platform;
}
