// What opening a long chat costs on the client: the message list answer of a
// 10,000-message chat is parsed, decoded into records, turned into view
// records and shown in the room; then the user sends one more message in the
// open room; then one more message arrives from someone else, which reloads
// the chat from a loopback server, and the UI thread's share of that is
// measured. Each step is the median of several runs, next to the cost of
// parsing the JSON alone. Last, what chats that are not open keep after the
// chat refresh has fetched every chat's list.
#include "answer_server.h"
#include "app/velunt_state.h"
#include "chat_sample.h"
#include "features/chats/chat_records.h"
#include "median.h"
#include "services/json_decode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <utility>

namespace {

using ChatSample::chatId;
using ChatSample::me;

// Nothing stored: the state starts signed out and stays so.
class EmptyStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// CPU time of the calling thread.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double elapsedMs(const std::function<void()> &step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    return double(clock.nsecsElapsed()) / 1e6;
}

double medianMs(int runs, const std::function<void()> &step)
{
    QList<double> times;
    for (int run = 0; run < runs; ++run)
        times.append(elapsedMs(step));
    return median(times);
}

// Two steps timed in turns, so a machine that speeds up or slows down during
// the runs weighs on both alike.
std::pair<double, double> interleavedMedianMs(
    int runs, const std::function<void()> &first, const std::function<void()> &second)
{
    QList<double> firstTimes, secondTimes;
    for (int run = 0; run < runs; ++run) {
        firstTimes.append(elapsedMs(first));
        secondTimes.append(elapsedMs(second));
    }
    return { median(firstTimes), median(secondTimes) };
}

std::unique_ptr<VeluntState> signedOutState(
    const QString &serverBaseUrl = QStringLiteral("http://127.0.0.1:9/api"))
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = serverBaseUrl;
    platform->secureStore = std::make_shared<EmptyStore>();
    auto state = std::make_unique<VeluntState>(platform);
    while (state->restoringSession())
        QCoreApplication::processEvents();
    return state;
}

// Signed in without asking the server: the session holds a user and tokens.
std::unique_ptr<VeluntState> signedInState(quint16 port)
{
    auto state = signedOutState(QStringLiteral("http://127.0.0.1:%1/api").arg(port));
    VeluntUser user;
    user.id = me;
    user.username = QStringLiteral("bench");
    state->session()->setTokens(TokenPair { QStringLiteral("a"), QStringLiteral("r") });
    state->session()->setUser(user);
    return state;
}

// Decodes the answer as the client does and shows it as the open room.
void openFromAnswer(VeluntState &state, const QByteArray &answer)
{
    const QJsonArray array = QJsonDocument::fromJson(answer).array();
    const QList<VeluntMessage> records = VeluntJson::decodeList<VeluntMessage>(array);
    QList<DemoMessage> messages;
    messages.reserve(records.size());
    const std::optional<QString> userId = me;
    for (const VeluntMessage &record : records)
        messages.append(DemoMessage::fromApi(record, userId));
    state.chats()->mutableChats().update(state.chats()->_chatById(chatId),
        [&](DemoChat &chat) { chat.messages = std::move(messages); });
    state.chats()->openChat(chatId);
}

struct Row
{
    QString label;
    double ms;
};

constexpr int messagesPerAppendSample = 100;

// More messages in the open room, one at a time through the entry point the
// room uses (signed out, so they stay local and nothing waits on a server);
// one sample is a burst of them, as a single append is below the clock's grain.
Row appendRow(const QString &label, int size, int runs)
{
    auto state = signedOutState();
    openFromAnswer(*state, ChatSample::answer(size));
    int inserted = 0;
    int resets = 0;
    QObject::connect(&state->chats()->openChatMessages(), &QAbstractItemModel::rowsInserted,
        [&] { ++inserted; });
    QObject::connect(
        &state->chats()->openChatMessages(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const QString text = QStringLiteral("one more ||thing|| to say");
    const double ms = medianMs(runs, [&] {
        for (int message = 0; message < messagesPerAppendSample; ++message)
            state->chats()->startSendChatMessage(chatId, QString(), text);
    });
    const int sent = runs * messagesPerAppendSample;
    if (inserted != sent || resets != 0 || state->chats()->openChatMessages().size() != size + sent)
        std::fprintf(
            stderr, "room changed unexpectedly: %d inserts, %d resets\n", inserted, resets);
    return { label, ms };
}

// Someone else's message arrives in the open room: the room event reloads the
// chat from the server. Measured: CPU time the UI thread spends from the event
// until the room shows the message (the reload's network wait costs it none).
Row incomingRow(int size, int runs)
{
    const QJsonArray all = ChatSample::messages(size + runs + 1);
    QList<QByteArray> bodies;
    for (int count = size + 1; count <= size + runs + 1; ++count) {
        QJsonArray answer;
        for (int i = 0; i < count; ++i)
            answer.append(all.at(i));
        bodies.append(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    }
    AnswerServer server(std::move(bodies));
    auto state = signedInState(server.port());
    openFromAnswer(*state, ChatSample::answer(size));
    ChatStore &chats = *state->chats();
    int resets = 0;
    QObject::connect(&chats.openChatMessages(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    // Waits without spinning, so the UI thread's clock runs only for work.
    const auto arrive = [&] {
        const qsizetype expected = chats.openChatMessages().size() + 1;
        QEventLoop loop;
        QObject::connect(&chats.openChatMessages(), &RecordListModelBase::countChanged, &loop, [&] {
            if (chats.openChatMessages().size() == expected)
                loop.quit();
        });
        QTimer::singleShot(30000, &loop, [&] {
            std::fprintf(stderr, "no message arrived: %s\n", qPrintable(chats.chatsNotice()));
            loop.quit();
        });
        chats._handleRoomEvent(
            QJsonObject { { QStringLiteral("type"), QStringLiteral("message.created") },
                { QStringLiteral("chat_id"), chatId } });
        loop.exec();
    };
    arrive(); // warm-up: the connection to the server opens
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        const double before = threadCpuMs();
        arrive();
        times.append(threadCpuMs() - before);
    }
    std::sort(times.begin(), times.end());
    if (resets != 0 || chats.openChatMessages().size() != size + runs + 1)
        std::fprintf(stderr, "room changed unexpectedly: %d resets, %lld rows\n", resets,
            static_cast<long long>(chats.openChatMessages().size()));
    return { QStringLiteral("(d) incoming message, %1-message room: UI thread CPU").arg(size),
        times.at(times.size() / 2) };
}

double heapInUseMb()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

struct Held
{
    double messages = 0;
    double heapMb = 0;
};

constexpr int closedChats = 5;

// A chat refresh from a loopback server listing closedChats chats, none of
// them open, each of perChat messages: the messages the chats hold then, and
// the heap the refresh left in use.
Held closedChatsAfterRefresh(int perChat)
{
    QJsonArray listed;
    for (int i = 0; i < closedChats; ++i) {
        listed.append(QJsonObject { { QStringLiteral("id"), QStringLiteral("k%1").arg(i) },
            { QStringLiteral("title"), QStringLiteral("Chat %1").arg(i) } });
    }
    QList<QByteArray> bodies { QJsonDocument(listed).toJson(QJsonDocument::Compact) };
    for (int i = 0; i < closedChats; ++i)
        bodies.append(ChatSample::answer(perChat));
    AnswerServer server(std::move(bodies));
    auto state = signedInState(server.port());
    const auto settle = [] {
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    };
    settle();
    const double heapBefore = heapInUseMb();
    QCoro::Task<> refresh = state->chats()->refreshChats(true);
    while (!refresh.isReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    settle();
    Held held;
    held.heapMb = heapInUseMb() - heapBefore;
    for (const DemoChat &chat : state->chats()->chats().items())
        held.messages += double(chat.messages.size());
    if (state->chats()->chats().size() != closedChats)
        std::fprintf(stderr, "refresh failed: %s\n", qPrintable(state->chats()->chatsNotice()));
    return held;
}

// The client's chats of `size` messages each against the floor: the same
// chats whose lists are only as long as the tail a chat's preview needs.
void printClosedChats(int size, int runs)
{
    QList<double> messages[2], heap[2];
    for (int run = 0; run < runs; ++run) {
        const int perChat[2] = { size / closedChats, int(ChatStore::closedChatTail) };
        for (int which = 0; which < 2; ++which) {
            const Held held = closedChatsAfterRefresh(perChat[which]);
            messages[which].append(held.messages);
            heap[which].append(held.heapMb);
        }
    }
    std::printf("\n%d chats not open, %d messages each, against %d each; median of %d runs\n",
        closedChats, size / closedChats, int(ChatStore::closedChatTail), runs);
    std::printf("%-52s %10s %10s %8s\n", "figure", "client", "floor", "ratio");
    const auto row
        = [](const char *label, const QList<double> &client, const QList<double> &floor) {
              const double c = median(client), f = median(floor);
              std::printf("%-52s %10.2f %10.2f %8.2f\n", label, c, f, f > 0 ? c / f : 0);
          };
    row("(e) messages held by the chats not open", messages[0], messages[1]);
    row("    heap they keep in use (MB)", heap[0], heap[1]);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int size = arguments.size() > 1 ? arguments.at(1).toInt() : 10000;
    const int runs = arguments.size() > 2 ? arguments.at(2).toInt() : 7;
    if (size < 10 || runs < 1) {
        std::fprintf(stderr, "usage: velunt-bench-chat [messages>=10] [runs>=1]\n");
        return 2;
    }

    const QByteArray answer = ChatSample::answer(size);
    auto state = signedOutState();
    openFromAnswer(*state, answer); // warm-up
    if (state->chats()->openChatMessages().size() != size) {
        std::fprintf(stderr, "the room shows %lld of %d messages\n",
            static_cast<long long>(state->chats()->openChatMessages().size()), size);
        return 1;
    }

    qsizetype parsedCount = 0;
    QList<Row> rows;
    const auto [parseMs, openMs] = interleavedMedianMs(
        runs, [&] { parsedCount += QJsonDocument::fromJson(answer).array().size(); },
        [&] { openFromAnswer(*state, answer); });
    rows.append({ QStringLiteral("(a) QJsonDocument::fromJson of the answer"), parseMs });
    rows.append({ QStringLiteral("(b) parse, decode, view records, open the room"), openMs });
    state.reset();
    const int appendRuns = std::max(runs, 31);
    rows.append(appendRow(QStringLiteral("(c) %1 more messages, %2-message room open")
                              .arg(messagesPerAppendSample)
                              .arg(size),
        size, appendRuns));
    rows.append(appendRow(QStringLiteral("    same, %1-message room, for scale").arg(size / 10),
        size / 10, appendRuns));
    rows.append(incomingRow(size, runs));

    std::printf("Chat of %d messages, answer %.1f MB; median of %d runs (%d for appends)\n", size,
        double(answer.size()) / (1024.0 * 1024.0), runs, appendRuns);
    std::printf("%-52s %10s %10s\n", "step", "ms", "x (a)");
    const double parse = rows.first().ms;
    for (const Row &row : rows)
        std::printf("%-52s %10.3f %10.3f\n", qPrintable(row.label), row.ms, row.ms / parse);
    printClosedChats(size, runs);
    return parsedCount > 0 ? 0 : 1;
}
