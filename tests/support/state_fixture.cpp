#include "support/state_fixture.h"

std::shared_ptr<VeluntPlatform> TestPlatform::make(const QString &serverBaseUrl) const
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = serverBaseUrl;
    platform->secureStore = store;
    platform->haptics = haptics;
    platform->dialogs = dialogs;
    return platform;
}

VeluntUser annUser()
{
    VeluntUser user;
    user.id = QStringLiteral("u1");
    user.email = QStringLiteral("ann@example.com");
    user.username = QStringLiteral("ann");
    return user;
}

void signInLocally(VeluntState &state, const VeluntUser &user)
{
    state.session()->setTokens(TokenPair { QStringLiteral("a"), QStringLiteral("r") });
    state.session()->setUser(user);
    state.session()->notifyListeners();
}
