// What a long forum costs the client: the forum panel opened signed in on a
// loopback server that lists 20 or 2,000 topics, from process start until a
// frame on screen shows the first of the service's topics, and the resident
// memory then. The panel shows the first six topics whatever the count, so
// both should stay near the 20-topic start. Each start is a process of its
// own (this program again, with --panel), run in turns; the server answers
// from a thread of the parent, so its bytes are not counted.
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "demo_account.h"
#include "median.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <malloc.h>
#include <sys/resource.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The first count is the reference for the ratios and differences; the number of counts also sizes
// the lists in main.
constexpr std::array topicCounts { 20, 2000 };

// The ids are those topicsJson deals its topics to. The topic count given here is fixed, so this
// answer has the same size in both kinds of start.
QByteArray categoriesJson()
{
    QJsonArray categories;
    for (const char *id : { "general", "help", "books", "exchange" })
        categories.append(QJsonObject { { QStringLiteral("id"), QString::fromLatin1(id) },
            { QStringLiteral("title"),
                QJsonObject { { QStringLiteral("en"), QString::fromLatin1(id) } } },
            { QStringLiteral("topic_count"), 500 } });
    return QJsonDocument(categories).toJson(QJsonDocument::Compact);
}

// Topics as the dev server lists them, each with a body of a few sentences.
QByteArray topicsJson(int count)
{
    static const std::array<const char *, 4> categories { "general", "help", "books", "exchange" };
    QJsonArray topics;
    for (int i = 0; i < count; ++i) {
        // The fields repeat with different periods, so neighbouring topics differ: topic 40 has
        // author-3, the category "general", 4 reactions, 1 post and no subscriptions. Topic 0
        // alone is pinned.
        topics.append(QJsonObject {
            { QStringLiteral("id"), QStringLiteral("topic-%1").arg(i) },
            { QStringLiteral("author_id"), QStringLiteral("author-%1").arg(i % 37) },
            { QStringLiteral("category"), QString::fromLatin1(categories.at(std::size_t(i) % 4)) },
            { QStringLiteral("title"), QStringLiteral("Topic %1 about reading offline").arg(i) },
            { QStringLiteral("body"),
                QStringLiteral("Which formats does the reader open? I have a few tracks and "
                               "scanned maps to share on the exchange, number %1.")
                    .arg(i) },
            { QStringLiteral("tags"),
                QJsonArray { QStringLiteral("maps"), QStringLiteral("t%1").arg(i % 11) } },
            { QStringLiteral("language"), QStringLiteral("en") },
            { QStringLiteral("status"), QStringLiteral("open") },
            { QStringLiteral("moderation_status"), QStringLiteral("ready") },
            { QStringLiteral("reaction_counts"),
                QJsonObject { { QStringLiteral("useful"), i % 9 } } },
            { QStringLiteral("post_count"), i % 13 },
            { QStringLiteral("subscription_count"), i % 5 },
            { QStringLiteral("report_count"), 0 },
            { QStringLiteral("view_count"), i },
            { QStringLiteral("pinned"), i == 0 },
            { QStringLiteral("locked"), false },
            { QStringLiteral("created_at"), QStringLiteral("2026-03-05T07:04:00Z") },
            { QStringLiteral("last_post_at"), QJsonValue() },
        });
    }
    return QJsonDocument(topics).toJson(QJsonDocument::Compact);
}

// A loopback server on a thread of its own: the forum's categories and topics
// by path, "[]" for anything else.
class ForumAnswers
{
public:
    // Both answers are built before the thread starts and not changed afterwards, so the server's
    // thread reads them without a lock.
    explicit ForumAnswers(int topics)
        : m_categories(categoriesJson())
        , m_topics(topicsJson(topics))
    {
        // A function invoked on m_context runs on the thread that object lives in. The thread must
        // be running before the blocking call, or the call would wait forever. Once it returns,
        // listen() is done and port() can be read without a lock.
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~ForumAnswers()
    {
        // The server must be deleted on the thread it lives in, so this goes through m_context
        // while that thread still runs its event loop; after quit() the call would not return. The
        // sockets are the server's children and go with it.
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        // A QThread must not be destroyed while it runs, and m_context may go only once its thread
        // has ended.
        m_thread.wait();
    }
    quint16 port() const { return m_port; }

private:
    // Runs on m_thread, so the server, its sockets and their handlers all belong to that thread.
    // No port is asked for, so the system picks a free one, which m_port passes on.
    void listen()
    {
        m_server = new QTcpServer;
        m_server->listen(QHostAddress::LocalHost);
        m_port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
            QTcpSocket *socket = m_server->nextPendingConnection();
            // The bytes of this connection not yet answered, kept between reads and freed with the
            // handler that shares them.
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                qsizetype end;
                // A read may bring half a request or several at once, so each complete head is
                // answered and the rest waits for more bytes. Requests are taken to have no body:
                // what follows the blank line is read as the next head.
                while ((end = request->indexOf("\r\n\r\n")) >= 0) {
                    const QByteArray head = request->left(end);
                    request->remove(0, end + 4);
                    // Matched by the start of the request line, so a query after the path changes
                    // nothing and the whole list is sent.
                    const QByteArray body = head.startsWith("GET /api/forum/categories")
                        ? m_categories
                        : head.startsWith("GET /api/forum/topics") ? m_topics
                                                                   : QByteArray("[]");
                    // The connection stays open after an answer, so the length is what tells the
                    // client where the body ends.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }

    QByteArray m_categories;
    QByteArray m_topics;
    QThread m_thread;
    QObject m_context;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
};

// A store that finds nothing and keeps nothing, so the panel's session is just the one showPanel
// sets and the machine's own keyring stays out of the figures.
class EmptyStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// User and system time of the whole process since it began, all threads together: 1 s and 250,000
// microseconds make 1,250 ms.
double cpuMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Whether the item can be seen, as far as size, visibility, opacity and place tell; clipping by an
// ancestor is not looked at. A null item gives false, so the result of findNamed can be passed
// straight in.
bool drawnInWindow(const QQuickItem *item, const QQuickWindow &window)
{
    if (!item || item->width() <= 0 || item->height() <= 0)
        return false;
    // Opacity is each item's own value, so a transparent ancestor is found only by walking up.
    for (const QQuickItem *above = item; above; above = above->parentItem()) {
        if (!above->isVisible() || above->opacity() <= 0)
            return false;
    }
    // An overlap is enough: in a window 900 high, an item that begins at 880 counts and one that
    // begins at 950 does not.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
        .intersects(QRectF(0, 0, window.width(), window.height()));
}

// Searches depth first through the visual children, because the items a view makes for its rows
// need not be QObject children, which findChild would follow. Gives null for a null root or when
// no item has the name.
QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// The child: the panel signed in, the forum refreshed, and one line on the
// first frame on screen whose scene showed the first topic of the service.
int showPanel(int argc, char **argv, quint16 port, int expected)
{
    QApplication app(argc, argv);
    loadVeluntFonts();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = QStringLiteral("http://127.0.0.1:%1/api").arg(port);
    platform->secureStore = std::make_shared<EmptyStore>();
    VeluntState state(platform);
    // Any tokens do, as ForumAnswers looks only at the start of the request line; the session is
    // signed in without a request.
    state.session()->setTokens(TokenPair { QStringLiteral("bench"), QStringLiteral("bench") });
    VeluntUser user;
    user.id = QStringLiteral("bench");
    user.username = QStringLiteral("bench");
    state.session()->setUser(user);

    // Declared after the state, so destroyed before it: the scene holds a pointer to the state.
    QQuickView view;
    useVeluntModules(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Must come before setSource, which creates the root item with these properties.
    view.setInitialProperties({ { QStringLiteral("appState"), QVariant::fromValue(&state) } });
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/Forum/ForumPanel.qml")));
    view.resize(1440, 900);
    view.show();
    state.forum()->refreshForum();

    // The steps to the report: armed when the first topic is in the scene, taken when that scene
    // has been handed to the renderer, reported when the line is printed. Atomic, because with a
    // threaded renderer the last two are set on its thread.
    std::atomic<bool> armed = false, taken = false, reported = false;
    // This signal comes on the GUI thread just before the scene is synchronized, so the items can
    // be read here and the coming frame holds what was found.
    QObject::connect(&view, &QQuickWindow::afterAnimating, &view, [&] {
        const ForumTopicListModel &topics = state.forum()->forumTopics();
        // Until the answer has arrived the list has another size. The check also makes at(0)
        // valid, as the expected count is above zero.
        if (armed || topics.size() != expected)
            return;
        armed = drawnInWindow(
            findNamed(view.contentItem(), QStringLiteral("forumTopic_") + topics.at(0).id), view);
    });
    // Called directly while the GUI thread is held for the synchronization; a queued call would
    // come later and could miss the frame it belongs to.
    QObject::connect(
        &view, &QQuickWindow::afterSynchronizing, &view, [&] { taken = taken || armed; },
        Qt::DirectConnection);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            // A swap before the topic's scene was taken shows an older frame. The exchange comes
            // second so that such a frame does not use up the single report.
            if (!taken || reported.exchange(true))
                return;
            // What the heap holds then, beside what it keeps of memory freed
            // since (the answer's bytes and their parse): the gap is not in use.
            const struct mallinfo2 heap = mallinfo2();
            // Blocks in use in the ordinary heap plus those mapped on their own, in millions of
            // bytes. timedStart reads this line by its pattern, so the two must change together.
            std::fprintf(stderr, "forum shown: cpu %.1f ms, heap %.1f MB, %d topics\n",
                cpuMilliseconds(), double(heap.uordblks + heap.hblkhd) / 1e6, expected);
            std::fflush(stderr);
        },
        Qt::DirectConnection);
    // Nothing quits after the report: the resident memory is not in the line, so it has to be
    // taken while this process still runs.
    return app.exec();
}

// The figures of one start; CPU time and heap come from the child's line, the other two from
// runUntilReported.
struct Start
{
    double milliseconds = 0;
    double cpuMilliseconds = 0;
    double rssMb = 0;
    double heapMb = 0;
};

std::optional<Start> timedStart(const QString &self, int topics)
{
    // Declared before the process, so it outlives the child it answers. Its port is known once it
    // is built and goes to the child as an argument, in the order main reads them.
    ForumAnswers server(topics);
    QProcess process;
    const ReportedStart start = runUntilReported(process, self,
        { QStringLiteral("--panel"), QString::number(server.port()), QString::number(topics) },
        "forum shown", 60000);
    // A line with "cpu 640.2 ms, heap 31.5 MB" gives 640.2 and 31.5. The topic count is not read
    // back, since the child reports only when it has the expected number.
    static const QRegularExpression line(
        QStringLiteral("forum shown: cpu ([0-9.]+) ms, heap ([0-9.]+) MB"));
    const QRegularExpressionMatch shown = line.match(QString::fromLatin1(start.output));
    if (!shown.hasMatch() || !start.memory) {
        std::fprintf(stderr, "the panel showed no topics: %s\n", start.output.constData());
        return std::nullopt;
    }
    return Start { start.milliseconds, shown.captured(1).toDouble(), start.memory->rssMb,
        shown.captured(2).toDouble() };
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QCoreApplication below, as showPanel makes a QApplication and a process
    // can have only one application object.
    if (argc == 4 && QByteArray(argv[1]) == "--panel")
        return showPanel(
            argc, argv, quint16(QByteArray(argv[2]).toUInt()), QByteArray(argv[3]).toInt());
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    const QString self = QCoreApplication::applicationFilePath();
    // Indexed by the place in topicCounts, then by run; index 0 is the reference.
    std::array<QList<double>, topicCounts.size()> ms, cpu, rss, heap;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t which = 0; which < topicCounts.size(); ++which) {
            const std::optional<Start> start = timedStart(self, topicCounts.at(which));
            // One failed start ends the bench without a table, so the medians are always over the
            // full number of runs.
            if (!start)
                return 1;
            ms[which].append(start->milliseconds);
            cpu[which].append(start->cpuMilliseconds);
            rss[which].append(start->rssMb);
            heap[which].append(start->heapMb);
        }
    }
    std::printf("Forum panel opened signed in until a frame shows the service's first topic;"
                " median of %d runs in turns, ratios against %d topics\n",
        runs, topicCounts.front());
    std::printf("%8s %10s %8s %10s %8s %9s %12s %13s\n", "topics", "time (ms)", "ratio", "cpu (ms)",
        "ratio", "RSS (MB)", "RSS +/- (MB)", "heap +/- (MB)");
    // Times are ratios and memory is a difference to the first row: a heap of 14 MB against 12
    // prints +2.0.
    for (std::size_t which = 0; which < topicCounts.size(); ++which)
        std::printf("%8d %10.0f %8.2f %10.0f %8.2f %9.1f %+12.1f %+13.1f\n", topicCounts.at(which),
            median(ms[which]), median(ms[which]) / median(ms[0]), median(cpu[which]),
            median(cpu[which]) / median(cpu[0]), median(rss[which]),
            median(rss[which]) - median(rss[0]), median(heap[which]) - median(heap[0]));
    return 0;
}
