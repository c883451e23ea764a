/*
 * Builds the service bundle for the real application; realtime is not assigned here and keeps its
 * struct defaults.
 */
#include "core/velunt_platform.h"

#include "services/desktop_dialogs.h"

#include <QStandardPaths>

std::shared_ptr<VeluntPlatform> VeluntPlatform::production()
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = QStringLiteral(VELUNT_SERVER_BASE_URL);
    platform->secureStore = std::make_shared<KeychainSecureStore>();
    platform->haptics = std::make_shared<NoHaptics>();
    platform->dialogs = std::make_shared<DesktopFileDialogs>();
    // Qt builds this path from the application's names, so set them before calling.
    platform->dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return platform;
}
