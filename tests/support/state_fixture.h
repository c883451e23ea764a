#pragma once

#include "app/velunt_state.h"
#include "support/fake_platform.h"
#include "support/fake_rtc_engine.h"
#include "support/memory_secure_store.h"

#include <memory>

// The platform most tests want: the given server, a secure store in memory,
// and haptics and file dialogs that the test can read and script.
struct TestPlatform
{
    std::shared_ptr<MemorySecureStore> store = std::make_shared<MemorySecureStore>();
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    // No test reaches a real camera or microphone unless it brings its own engine.
    std::shared_ptr<FakeRtcEngine> rtcEngine = std::make_shared<FakeRtcEngine>();

    std::shared_ptr<VeluntPlatform> make(const QString &serverBaseUrl) const;
};

// A state as the app makes it, with every list model it holds watched by
// QAbstractItemModelTester: an edit sequence that breaks a model's contract
// (rows announced wrongly, data out of range) fails the running test.
std::unique_ptr<VeluntState> testState(std::shared_ptr<VeluntPlatform> platform);
// The same watch over the list models among root's children (a view's filter, say).
void watchListModels(QObject &root);

// A state on that server, its secure store empty and in memory, its restore
// ended and onboarding done: where a new user starts the entry road.
std::unique_ptr<VeluntState> freshState(const QString &serverBaseUrl);

// The user a locally signed-in state has: u1, "ann".
VeluntUser annUser();

// Puts a token pair and user in the session without asking any server, and
// tells the session's listeners; the transport's own tokens stay unset.
void signInLocally(VeluntState &state, const VeluntUser &user = annUser());

// Registers email through the client's own entry road on a real dev server
// (code, registration, profile with username), then waits until the user
// channel is up and its first resync has ended. False when any step failed.
bool registerThroughClient(VeluntState &state, const QString &email, const QString &username);

// Makes a chat of these members through the dev server's test route (it runs
// with --test-mode), asked as the state's user; the chat's id, empty on failure.
QString createServerChat(VeluntState &state, const QString &title, const QStringList &memberEmails);
