/*
 * Builds the client states that tests run against, from a bare state over a given platform to a
 * user registered on a running server. States made here come from testState(), which puts their
 * list models under watch. The helpers that talk to a server go through runTask() and waitUntil(),
 * which spin the event loop, so other timers and sockets advance during the call.
 */
#include "support/state_fixture.h"

#include "features/account/account_api.h"
#include "support/test_support.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>

std::shared_ptr<VeluntPlatform> TestPlatform::make(const QString &serverBaseUrl) const
{
    // The platform shares these objects with the test. Two platforms made from one TestPlatform
    // also share the secure store, so a second state finds what the first one saved.
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = serverBaseUrl;
    platform->secureStore = store;
    platform->haptics = haptics;
    platform->dialogs = dialogs;
    platform->rtcEngine = rtcEngine;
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
    // Tokens and user are both in place before the listeners are told, so none of them sees one
    // without the other.
    state.session()->setTokens(TokenPair { QStringLiteral("a"), QStringLiteral("r") });
    state.session()->setUser(user);
    state.session()->notifyListeners();
}

bool registerThroughClient(VeluntState &state, const QString &email, const QString &username)
{
    const QString password = QStringLiteral("correct horse battery");
    state.account()->setOnboardingDone(true);
    // The code comes back in the answer itself, so the server has to run with --dev-codes.
    const EmailCodeResult code = runTask(
        AccountApi(state.session()->api()).requestEmailCode(email, QStringLiteral("register")));
    runTask(state.account()->registerWithEmail(code.devCodeText(), password, email, password));
    runTask(state.account()->saveProfileSetup(QString(), QString(), username));
    return waitUntil([&] {
        // Read anew on each poll, so a socket replaced meanwhile is noticed.
        const QPointer<QWebSocket> socket = state.realtime()->userChannel().socket();
        return socket && socket->state() == QAbstractSocket::ConnectedState
            && !state.realtime()->userChannel().isResyncing();
    });
}

QString createServerChat(VeluntState &state, const QString &title, const QStringList &memberEmails)
{
    const QJsonObject request { { QStringLiteral("title"), title },
        { QStringLiteral("member_emails"), QJsonArray::fromStringList(memberEmails) } };
    return runTask(state.session()->api().postJson(QStringLiteral("/test/chats"), request))
        .value(QStringLiteral("id"))
        .toString();
}

std::unique_ptr<VeluntState> freshState(const QString &serverBaseUrl)
{
    // Haptics, dialogs and the RTC engine keep the defaults of VeluntPlatform, unlike in
    // TestPlatform::make().
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = serverBaseUrl;
    platform->secureStore = std::make_shared<MemorySecureStore>();
    auto state = testState(platform);
    waitUntil([&] { return !state->restoringSession(); });
    state->account()->setOnboardingDone(true);
    return state;
}

void watchListModels(QObject &root)
{
    for (QAbstractItemModel *model : root.findChildren<QAbstractItemModel *>()) {
        // Each tester is a direct child of its model: it goes away with the model, and a repeated
        // call adds no second one. Models created after the call are not watched until it is made
        // again.
        if (!model->findChild<QAbstractItemModelTester *>(QString(), Qt::FindDirectChildrenOnly))
            new QAbstractItemModelTester(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
    }
}

std::unique_ptr<VeluntState> testState(std::shared_ptr<VeluntPlatform> platform)
{
    auto state = std::make_unique<VeluntState>(std::move(platform));
    watchListModels(*state);
    return state;
}
