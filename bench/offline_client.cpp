/*
 * Builds a client state that counts as signed in without a server, and reads this process's
 * resident memory from the proc file system. The state gets a secure store that holds nothing and
 * a base URL on the local machine. Its session restore has to end before the made-up tokens and
 * user are put in.
 */
#include "offline_client.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace {

class EmptySecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

} // namespace

std::unique_ptr<VeluntState> signedInOfflineClient()
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
    platform->secureStore = std::make_shared<EmptySecureStore>();
    auto state = std::make_unique<VeluntState>(platform);
    while (state->restoringSession())
        QCoreApplication::processEvents();
    state->account()->setOnboardingDone(true);
    state->session()->setTokens(TokenPair { QStringLiteral("bench"), QStringLiteral("bench") });
    VeluntUser user;
    user.id = QStringLiteral("bench");
    user.username = QStringLiteral("bench");
    state->session()->setUser(user);
    return state;
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression line(
        QStringLiteral("^VmRSS:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    // 204800 kB gives 200 MB; when no line matches, the capture is empty and the result is 0.
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toDouble() / 1024;
}
