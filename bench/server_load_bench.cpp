// Load on velunt-devserver next to a trivial static server on the same machine:
// requests per second and p50/p99 latency of GET /auth/me and of chat sends
// with 50 keep-alive connections, in rounds that take the two servers in turns
// so a machine whose speed drifts weighs on both alike; then how long a sent
// message takes to reach the chat's event channel. Not a test: run by hand
// (see README.md).

#include "median.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Latencies are in milliseconds. All figures stay 0 when no request was completed, so a failed run
// can still be printed and compared.
struct Figures
{
    double requestsPerSecond = 0;
    double p50 = 0;
    double p99 = 0;
    int failures = 0;
};

// What build turns into an HTTP message. An empty token leaves out the Authorization header, and
// an empty body leaves out the content type.
struct Request
{
    http::verb method;
    std::string target;
    std::string token;
    std::string body;
};

http::request<http::string_body> build(const Request &request)
{
    // 11 stands for HTTP/1.1, whose connections stay open by default; load and messageToChannel
    // send many requests over one socket and depend on that.
    http::request<http::string_body> message(request.method, request.target, 11);
    message.set(http::field::host, "127.0.0.1");
    if (!request.token.empty())
        message.set(http::field::authorization, "Bearer " + request.token);
    if (!request.body.empty()) {
        message.set(http::field::content_type, "application/json");
        message.body() = request.body;
    }
    // Derives Content-Length from the body, so it has to come after the body is set.
    message.prepare_payload();
    return message;
}

// One request on a fresh connection; the answer's body, or nothing on failure.
std::optional<std::string> once(quint16 port, const Request &request)
{
    try {
        asio::io_context io;
        tcp::socket socket(io);
        socket.connect({ asio::ip::address_v4::loopback(), port });
        http::write(socket, build(request));
        beast::flat_buffer buffer;
        http::response<http::string_body> answer;
        http::read(socket, buffer, answer);
        // A status of 300 or more gives the same empty result as a connection that failed, so
        // callers can't tell the two apart.
        if (answer.result_int() >= 300)
            return std::nullopt;
        return answer.body();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// connections clients each send the request again and again on one keep-alive
// connection for the given time.
Figures load(quint16 port, const Request &request, int connections, std::chrono::seconds time)
{
    // Guards latencies only. Each client gathers its own list and merges it once at its end, so
    // the clients don't wait for one another while they are being timed.
    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<int> failures = 0;
    const auto end = Clock::now() + time;
    // Built once and only read by the client threads, so they can share it without a lock and no
    // building time enters the latencies.
    const http::request<http::string_body> message = build(request);
    std::vector<std::thread> clients;
    for (int i = 0; i < connections; ++i) {
        // Capturing by reference works because every thread is joined before this function
        // returns.
        clients.emplace_back([&] {
            std::vector<double> mine;
            try {
                asio::io_context io;
                tcp::socket socket(io);
                socket.connect({ asio::ip::address_v4::loopback(), port });
                // Lives as long as the connection: a read may take in bytes beyond the current
                // answer, and the next read has to start with them.
                beast::flat_buffer buffer;
                // The time is checked only between requests, so a request begun just before the
                // end is still finished and counted.
                while (Clock::now() < end) {
                    const auto start = Clock::now();
                    http::write(socket, message);
                    http::response<http::string_body> answer;
                    http::read(socket, buffer, answer);
                    // A refused request counts as a failure, but its latency is kept and it adds
                    // to the request rate as well.
                    if (answer.result_int() >= 300)
                        ++failures;
                    mine.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                }
            } catch (const std::exception &) {
                // An exception ends this client for the rest of the run, as its connection is
                // gone. The latencies it had gathered are still merged below.
                ++failures;
            }
            const std::lock_guard lock(mutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    for (std::thread &client : clients)
        client.join();
    std::sort(latencies.begin(), latencies.end());
    Figures figures;
    figures.failures = failures;
    // Leaves before the index arithmetic, where size() - 1 would wrap around on an empty list.
    if (latencies.empty())
        return figures;
    // Divides by the time asked for, not the time taken: 10,000 answers in a run of 5 seconds give
    // 2,000 per second.
    figures.requestsPerSecond = double(latencies.size()) / double(time.count());
    // The list is sorted, so a position is a percentile: of 1,000 latencies, index 500 is p50 and
    // index 990 is p99.
    figures.p50 = latencies[latencies.size() / 2];
    figures.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    return figures;
}

// Sends messages one after another, each once the one before reached the
// chat's event channel, and times each from the start of its request to its
// "chat.message.created" on the channel.
Figures messageToChannel(quint16 port, const std::string &token, const std::string &chatId,
    const std::string &message, int messages)
{
    Figures figures;
    std::vector<double> latencies;
    try {
        asio::io_context io;
        websocket::stream<tcp::socket> channel(io);
        channel.next_layer().connect({ asio::ip::address_v4::loopback(), port });
        // The decorator adds the header to the upgrade request, so it must be set before the
        // handshake sends that request.
        channel.set_option(websocket::stream_base::decorator([&](websocket::request_type &request) {
            request.set(http::field::authorization, "Bearer " + token);
        }));
        // The channel is named "chat:" and the chat's id, with the colon percent-encoded in the
        // path. It is opened before the first send, so that no message's event can go out before
        // anyone listens.
        channel.handshake("127.0.0.1", "/ws/events/chat%3A" + chatId);
        tcp::socket sender(io);
        // Sends use a connection of their own, since the first one speaks WebSocket after the
        // handshake.
        sender.connect({ asio::ip::address_v4::loopback(), port });
        const http::request<http::string_body> send
            = build({ http::verb::post, "/api/chats/" + chatId + "/messages", token, message });
        beast::flat_buffer answers;
        for (int n = 0; n < messages; ++n) {
            const auto start = Clock::now();
            http::write(sender, send);
            http::response<http::string_body> answer;
            // The answer is read before the event is looked for, which leaves the connection ready
            // for the next send. An event that overtakes the answer waits in the channel's socket,
            // so the measured time runs to the later of the two.
            http::read(sender, answers, answer);
            // The channel may carry other events too. They are read and dropped until one contains
            // the name, which is found by plain text search without parsing the JSON.
            for (bool arrived = false; !arrived;) {
                beast::flat_buffer event;
                channel.read(event);
                arrived = beast::buffers_to_string(event.data()).find("chat.message.created")
                    != std::string::npos;
            }
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    } catch (const std::exception &) {
        // The first exception ends the whole measurement, so failures is at most 1 here; the
        // messages timed until then still count.
        ++figures.failures;
    }
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty())
        return figures;
    // With one message at a time the sum of the latencies stands for the elapsed time: 1,000
    // messages that add up to 2,000 ms give 500 per second. The lower bound of 1 ms keeps the
    // divisor above zero.
    figures.requestsPerSecond = double(latencies.size()) * 1000.0
        / std::max(1.0, std::accumulate(latencies.begin(), latencies.end(), 0.0));
    figures.p50 = latencies[latencies.size() / 2];
    figures.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    return figures;
}

// The trivial static server: one fixed JSON answer, a thread per connection.
[[noreturn]] void serveStatic(quint16 port)
{
    asio::io_context io;
    tcp::acceptor acceptor(io, { asio::ip::address_v4::loopback(), port });
    std::printf("static server listening\n");
    std::fflush(stdout);
    while (true) {
        // accept runs in this loop's thread, as the capture is evaluated before the new thread
        // starts. The loop therefore blocks here until a client connects, and the socket then
        // moves into that client's thread.
        std::thread([socket = acceptor.accept()]() mutable {
            try {
                beast::flat_buffer buffer;
                while (true) {
                    // The request is read in full but not looked at: any method and path gets the
                    // same answer, so the figures show little more than the cost of HTTP and the
                    // loopback.
                    http::request<http::string_body> request;
                    http::read(socket, buffer, request);
                    http::response<http::string_body> answer(http::status::ok, 11);
                    answer.set(http::field::content_type, "application/json");
                    answer.body() = R"({"id":"static","email":"static@velunt.local"})";
                    answer.prepare_payload();
                    http::write(socket, answer);
                }
            } catch (const std::exception &) { }
        }).detach();
    }
}

// Listening without a port number lets the system choose a free one. The probe closes when it goes
// out of scope, which releases the port for the server about to be started on it.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Tries up to 100 times with 100 ms between tries, so about ten seconds when connections are
// refused at once.
bool waitForPort(quint16 port)
{
    for (int i = 0; i < 100; ++i) {
        // once gives nothing for an error status, and a server may well answer "/" with one. The
        // bare connect that follows accepts such a server too, since being reachable is enough
        // here.
        if (once(port, { http::verb::get, "/", {}, {} }) || [&] {
                try {
                    asio::io_context io;
                    tcp::socket socket(io);
                    socket.connect({ asio::ip::address_v4::loopback(), port });
                    return true;
                } catch (const std::exception &) {
                    return false;
                }
            }())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void print(const char *name, const Figures &figures, const Figures &reference)
{
    // The last figure is the rate as a share of the reference's rate; the static server's own row
    // passes itself and shows 1.00. A reference without answers counts as 1 request per second,
    // which avoids dividing by zero.
    std::printf("%-34s %9.0f req/s  p50 %7.2f ms  p99 %7.2f ms  (%.2f of static req/s)%s\n", name,
        figures.requestsPerSecond, figures.p50, figures.p99,
        figures.requestsPerSecond / std::max(reference.requestsPerSecond, 1.0),
        figures.failures ? "  FAILURES" : "");
}

// One figure of every round, the dev server's beside the static server's.
struct Pairs
{
    // The two lists run in parallel: the same index means the same round, which printPairs relies
    // on. Entries are added only through add, one to each list.
    QList<double> server;
    QList<double> floor;

    void add(double serverFigure, double floorFigure)
    {
        server.append(serverFigure);
        floor.append(floorFigure);
    }
};

// The medians over the rounds and the median of the rounds' own ratios.
void printPairs(const char *name, const Pairs &pairs)
{
    // Ratios are taken within a round, where both servers ran close in time. Rounds of 100 against
    // 200 and 50 against 100 both give 0.5, although the machine halved its speed between them.
    QList<double> ratios;
    for (qsizetype i = 0; i < pairs.server.size(); ++i)
        ratios.append(pairs.server[i] / std::max(pairs.floor[i], 1e-9));
    // The third column is a median of its own, so it need not equal the first column divided by
    // the second.
    std::printf("%-34s %12.3f %12.3f %9.2fx\n", name, median(pairs.server), median(pairs.floor),
        median(ratios));
}

QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A dev server with an account and a chat of its own; the account's token and chat id.
std::optional<std::pair<std::string, std::string>> prepareAccount(quint16 port)
{
    // The three requests build on one another: the code is needed to register, and registering
    // gives the token that creates the chat. Any of them failing ends the set-up with nothing.
    const std::string email = "bench@velunt.local";
    const auto code = once(port,
        { http::verb::post, "/api/auth/email-code", {},
            R"({"email":")" + email + R"(","purpose":"register"})" });
    if (!code)
        return std::nullopt;
    // The code is taken from the answer itself, so no mail has to be read. A missing field reads
    // as an empty string.
    const QString devCode = QJsonDocument::fromJson(QByteArray::fromStdString(*code))
                                .object()
                                .value(QStringLiteral("dev_code"))
                                .toString();
    const QJsonObject registration { { QStringLiteral("email"), QString::fromStdString(email) },
        { QStringLiteral("code"), devCode },
        { QStringLiteral("password"), QStringLiteral("bench-password-1") },
        { QStringLiteral("confirm_password"), QStringLiteral("bench-password-1") } };
    const auto tokens = once(
        port, { http::verb::post, "/api/auth/register", {}, jsonText(registration).toStdString() });
    if (!tokens)
        return std::nullopt;
    const std::string token = QJsonDocument::fromJson(QByteArray::fromStdString(*tokens))
                                  .object()
                                  .value(QStringLiteral("access_token"))
                                  .toString()
                                  .toStdString();
    const auto chat = once(
        port, { http::verb::post, "/api/chats", token, R"({"title":"Bench","kind":"group"})" });
    if (!chat)
        return std::nullopt;
    const std::string chatId = QJsonDocument::fromJson(QByteArray::fromStdString(*chat))
                                   .object()
                                   .value(QStringLiteral("id"))
                                   .toString()
                                   .toStdString();
    return std::make_pair(token, chatId);
}

// Tries with --dev-codes first and then without it. The caller keeps the process object, which
// must outlive the benchmark.
bool startDevServer(QProcess &process, const QString &path, quint16 port, const QString &dataDir)
{
    // A server from before --dev-codes answers the codes without it.
    for (const bool devCodes : { true, false }) {
        // All the load goes through a single account, hence the high limit per account.
        QStringList arguments { QStringLiteral("--port"), QString::number(port),
            QStringLiteral("--data-dir"), dataDir, QStringLiteral("--account-rate-limit"),
            QStringLiteral("100000") };
        if (devCodes)
            arguments.append(QStringLiteral("--dev-codes"));
        process.start(path, arguments);
        // A process that exits within 500 ms, as one may when it rejects an argument, makes
        // waitForFinished true and leads to the next try. One still running after that is given
        // time to open its port.
        if (process.waitForStarted() && !process.waitForFinished(500) && waitForPort(port))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // The program also serves as the static server, started below as a second process. This check
    // comes before the Qt application is set up, and serveStatic never returns.
    if (argc == 3 && std::string(argv[1]) == "--serve-static")
        serveStatic(quint16(std::stoi(argv[2])));
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr,
            "usage: velunt-bench-server <path of velunt-devserver> [seconds=5] [connections=50]"
            " [rounds=3]\n");
        return 2;
    }
    const std::chrono::seconds time(arguments.value(2, QStringLiteral("5")).toInt());
    const int connections = arguments.value(3, QStringLiteral("50")).toInt();

    QProcess staticServer;
    const quint16 staticPort = freePort();
    staticServer.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--serve-static"), QString::number(staticPort) });
    QProcess devServer;
    QTemporaryDir dataDir;
    const quint16 devPort = freePort();
    // The checks run from left to right, so the dev server is started only once the static server
    // accepts connections.
    if (!staticServer.waitForStarted() || !waitForPort(staticPort)
        || !startDevServer(devServer, arguments[1], devPort, dataDir.path())) {
        // Returning from here on destroys both QProcess objects, whose destructors kill a process
        // that is still running.
        std::fprintf(stderr, "a server did not start\n");
        return 1;
    }
    const auto account = prepareAccount(devPort);
    if (!account) {
        std::fprintf(stderr, "could not set up an account and a chat\n");
        return 1;
    }
    // At least one round, so that every median below has a value to work on.
    const int rounds = std::max(1, arguments.value(4, QStringLiteral("3")).toInt());
    std::printf("%d connections, %lld s a run, %d rounds, %u cores\n", connections,
        qlonglong(time.count()), rounds, std::thread::hardware_concurrency());
    // Both servers are asked for the same path, which keeps the client's work alike. The static
    // request only lacks the token.
    const Request staticMe { http::verb::get, "/api/auth/me", {}, {} };
    const Request me { http::verb::get, "/api/auth/me", account->first, {} };
    const std::string message
        = R"({"plain_text":"load","blocks":[{"type":"paragraph","text":"load"}],)"
          R"("rich_ranges":[],"attachments":[]})";
    const Request send { http::verb::post, "/api/chats/" + account->second + "/messages",
        account->first, message };
    Pairs meP50, meP99, meRate, sendP50, sendRate;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        // Every other round the dev server goes first.
        Figures reference;
        Figures meFigures;
        // Rounds 0, 2, 4 begin with the static server and rounds 1, 3, 5 with the dev server; the
        // sends come last in both cases.
        if (round % 2 == 0)
            reference = load(staticPort, staticMe, connections, time);
        meFigures = load(devPort, me, connections, time);
        if (round % 2 == 1)
            reference = load(staticPort, staticMe, connections, time);
        // Each accepted send adds a message to the one chat, so later rounds work on a longer chat
        // than earlier ones.
        const Figures sends = load(devPort, send, connections, time);
        print("  static server GET", reference, reference);
        print("  GET /auth/me", meFigures, reference);
        print("  POST /chats/{id}/messages", sends, reference);
        meP50.add(meFigures.p50, reference.p50);
        meP99.add(meFigures.p99, reference.p99);
        meRate.add(meFigures.requestsPerSecond, reference.requestsPerSecond);
        // The sends are set against the static server's GET, there being no static POST run; their
        // ratio therefore includes the cost of the request body.
        sendP50.add(sends.p50, reference.p50);
        sendRate.add(sends.requestsPerSecond, reference.requestsPerSecond);
    }
    std::printf("\nmedians of %d rounds %18s %12s %10s\n", rounds, "dev server", "static", "ratio");
    printPairs("GET /auth/me p50 (ms)", meP50);
    printPairs("GET /auth/me p99 (ms)", meP99);
    printPairs("GET /auth/me req/s", meRate);
    printPairs("POST /chats/{id}/messages p50 (ms)", sendP50);
    printPairs("POST /chats/{id}/messages req/s", sendRate);
    // Runs after the load rounds, on the chat they filled, with a single sender and no other load
    // from this program.
    const Figures delivery
        = messageToChannel(devPort, account->first, account->second, message, 1000);
    std::printf("\nmessage to chat channel, one by one: p50 %.2f ms  p99 %.2f ms%s\n", delivery.p50,
        delivery.p99, delivery.failures ? "  FAILURES" : "");
    // The static server loops for ever and holds no data, so it is killed outright. The dev server
    // is asked to end and waited for, so that it can close its files before dataDir removes them.
    staticServer.kill();
    devServer.terminate();
    devServer.waitForFinished();
    staticServer.waitForFinished();
    return 0;
}
