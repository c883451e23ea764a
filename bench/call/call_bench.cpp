// Call set-up and media cost: two signed-in clients in one process call each
// other through a loopback velunt-devserver (GStreamer engine, test sources),
// beside two bare webrtcbin peers in one process that hand offer, answer and
// candidates over directly. Prints medians of offer -> connected and offer ->
// first remote frame (both ends), CPU per call in steady state, and ratios.
#include "bare_pair.h"
#include "timed_engine.h"

#include "app/velunt_state.h"
#include "median.h"
#include "support/devserver_process.h"
#include "support/memory_secure_store.h"
#include "support/state_fixture.h"
#include "support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace std::chrono_literals;

// Same two figures as BareCallTimes, counted from the first offer either client makes.
struct CallTimes
{
    double connectedMs = 0;
    double firstFrameMs = 0;
};

// User plus system time of all threads in this process, so GStreamer's threads are included and
// child processes are not. A user time of 2 s and 500000 us counts as 2500 ms.
double processCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms
        = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Share of one core the process used over the next seconds, events running.
double cpuShareOver(std::chrono::milliseconds window)
{
    QElapsedTimer wall;
    wall.start();
    const double before = processCpuMs();
    // The condition never holds, so this runs for the whole window.
    waitUntil([] { return false; }, window);
    // 1500 ms of CPU over 5000 ms gives 0.3; several busy threads can bring it above 1.
    return (processCpuMs() - before) / double(wall.elapsed());
}

// Builds one registered client whose engine writes to the given OfferClock. Both clients get the
// same clock, so it does not matter which of them makes the offer. A failed registration ends the
// program.
std::unique_ptr<VeluntState> client(
    const QString &baseUrl, const QString &name, const std::shared_ptr<OfferClock> &offers)
{
    auto platform = TestPlatform().make(baseUrl);
    // Replaced before the state is built from the platform, so its calls go through the timed
    // engine.
    platform->rtcEngine = std::make_shared<TimedEngine>(offers);
    auto state = std::make_unique<VeluntState>(platform);
    waitUntil([&] { return !state->restoringSession(); });
    if (!registerThroughClient(*state, name + QStringLiteral("@example.com"), name))
        qFatal("%s could not register", qPrintable(name));
    return state;
}

// Both directions of the call between two clients.
bool bothEnds(VeluntState &a, VeluntState &b, const std::function<bool(const PeerPtr &)> &test)
{
    // Each side looks up its peer by the other user's id. Until both peers exist the answer is
    // false, so this can be polled from the start of a call.
    const PeerPtr ab = a.calls()->callMedia()->peer(b.session()->user()->id);
    const PeerPtr ba = b.calls()->callMedia()->peer(a.session()->user()->id);
    return ab && ba && test(ab) && test(ba);
}

// Two clients and one chat that serve all the runs, with connect() and hangUp() taking turns. The
// bare side makes a new pair for each run instead.
class ClientPair
{
public:
    explicit ClientPair(const QString &baseUrl)
        : m_offers(std::make_shared<OfferClock>())
        , m_a(client(baseUrl, QStringLiteral("ann"), m_offers))
        , m_b(client(baseUrl, QStringLiteral("bob"), m_offers))
    {
        // Has to run before the first call, because TimedConnection reads it when an offer is
        // made.
        m_offers->clock.start();
        // The addresses match the ones client() builds from the names "ann" and "bob".
        const QJsonObject request { { QStringLiteral("title"), QStringLiteral("Bench call") },
            { QStringLiteral("member_emails"),
                QJsonArray {
                    QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com") } } };
        m_chatId = runTask(m_a->session()->api().postJson(QStringLiteral("/test/chats"), request))
                       .value(QStringLiteral("id"))
                       .toString();
    }

    // A starts a video call, B joins; times from the first offer.
    std::optional<CallTimes> connect()
    {
        // Forgets the previous run's offer; the next one is recorded only while this is negative,
        // so the reset comes before the call starts.
        m_offers->firstOfferAt = -1;
        runTask(m_a->calls()->startChatCall(m_chatId, true));
        // B can join only after news of the call has reached its own state.
        if (!waitUntil([&] { return m_b->calls()->activeCallForChat(m_chatId).has_value(); }))
            return std::nullopt;
        runTask(m_b->calls()->joinChatCall(m_chatId));
        qint64 connectedAt = -1;
        // One wait covers both marks: the connected time is noted at the first poll that finds
        // both ends connected, and the wait goes on until both have rendered a frame.
        const bool framed = waitUntil(
            [&] {
                if (connectedAt < 0 && bothEnds(*m_a, *m_b, [](const PeerPtr &peer) {
                        return peer->connection->connectionState() == QLatin1String("connected");
                    }))
                    connectedAt = m_offers->clock.elapsed();
                return bothEnds(*m_a, *m_b,
                    [](const PeerPtr &peer) { return peer->renderer->frameCount() > 0; });
            },
            20s);
        // Without all three marks there is no result, even when frames were seen.
        if (!framed || connectedAt < 0 || m_offers->firstOfferAt < 0)
            return std::nullopt;
        const qint64 frameAt = m_offers->clock.elapsed();
        // An offer at 1200, connected at 1650 and frames at 1900 give 450 and 700 ms.
        return CallTimes { double(connectedAt - m_offers->firstOfferAt),
            double(frameAt - m_offers->firstOfferAt) };
    }

    bool hangUp()
    {
        runTask(m_a->calls()->leaveChatCall(m_chatId, true));
        // Waits for both clients to drop the call, so the next connect() does not find the old one
        // still active.
        return waitUntil([&] {
            return !m_a->calls()->callMedia()->call() && !m_b->calls()->callMedia()->call();
        });
    }

private:
    // Declared before the clients because members are initialised in this order and both clients
    // are given it.
    std::shared_ptr<OfferClock> m_offers;
    std::unique_ptr<VeluntState> m_a;
    std::unique_ptr<VeluntState> m_b;
    QString m_chatId;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Arguments "3 8" mean 3 runs and an 8000 ms CPU window. Text that is not a number becomes 0
    // and ends at the usage message.
    const int runs = arguments.size() > 1 ? arguments.at(1).toInt() : 5;
    const auto window
        = std::chrono::milliseconds(arguments.size() > 2 ? arguments.at(2).toInt() * 1000 : 5000);
    if (runs < 1 || window < 1s) {
        std::fprintf(stderr, "usage: velunt-bench-call [runs>=1] [cpu seconds>=1]\n");
        return 2;
    }

    // The bare runs come first, before the server and the clients exist, so their CPU share holds
    // no work of the clients.
    QList<double> bareConnected, bareFrame, bareCpu;
    for (int run = 0; run < runs; ++run) {
        BarePair pair;
        const std::optional<BareCallTimes> times = pair.connect();
        if (!times) {
            std::fprintf(stderr, "the bare peers did not connect\n");
            return 1;
        }
        bareConnected.append(times->connectedMs);
        bareFrame.append(times->firstFrameMs);
        // Taken once, while the first pair is still alive and sending, so the median printed later
        // is this single value.
        if (run == 0)
            bareCpu.append(cpuShareOver(window));
    }

    DevServerProcess server({ QStringLiteral("--test-mode") });
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.output()));
        return 1;
    }
    // Declared after the server, so the clients are destroyed while it still exists.
    ClientPair clients(server.baseUrl());
    QList<double> clientConnected, clientFrame, clientCpu;
    for (int run = 0; run < runs; ++run) {
        const std::optional<CallTimes> times = clients.connect();
        if (!times) {
            std::fprintf(stderr, "the clients' call did not connect\n");
            return 1;
        }
        clientConnected.append(times->connectedMs);
        clientFrame.append(times->firstFrameMs);
        // Measured before hangUp(), with the call still running, over the same window as the bare
        // pair.
        if (run == 0)
            clientCpu.append(cpuShareOver(window));
        if (!clients.hangUp()) {
            std::fprintf(stderr, "the call did not end\n");
            return 1;
        }
    }

    std::printf("Video call 640x360@24 VP8 + Opus, loopback, median of %d runs; CPU over %lld s\n",
        runs, static_cast<long long>(window.count() / 1000));
    std::printf("%-40s %12s %12s %8s\n", "figure", "clients", "bare pair", "ratio");
    // The ratio is clients over bare pair: 450 against 300 ms prints 1.50. A bare figure of zero
    // prints 0.00 instead of dividing by it.
    const auto row = [](const char *label, double client, double bare, const char *unit) {
        std::printf("%-40s %9.1f %s %9.1f %s %8.2f\n", label, client, unit, bare, unit,
            bare > 0 ? client / bare : 0.0);
    };
    row("offer -> connected (both ends)", median(clientConnected), median(bareConnected), "ms");
    row("offer -> first remote frame (both ends)", median(clientFrame), median(bareFrame), "ms");
    // The shares are fractions of one core, so 0.3 prints as 30.0.
    row("CPU per call, both ends, % of a core", 100 * median(clientCpu), 100 * median(bareCpu),
        "% ");
    return 0;
}
