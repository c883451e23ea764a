// A destination opened with a long list: from the moment the app's window is
// asked to load until the first frame that shows the list's first item, and the
// resident memory at that frame, with 2,000 items against 20 (the reference).
// The views make only the items in sight, so both figures should stay near
// flat. Every run is a process of its own, the two lists in turns, so each
// memory figure is a whole process's. Needs a display.
#include "destination_open.h"

#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "median.h"
#include "offline_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace {

const QSize windowSize(1280, 820);
constexpr std::array cardCounts { 20, 2000 };

const DestinationOpen *bench = nullptr;

// The signed-in client on the destination with its long list; whatever it asks
// of the server goes to a closed port.
std::unique_ptr<VeluntState> clientOn(int count)
{
    auto state = signedInOfflineClient();
    bench->fill(*state, count);
    const QList<NavDestinationSpec> order = state->appearance()->tabOrder();
    for (qsizetype index = 0; index < order.size(); ++index) {
        if (order[index].id == bench->destination)
            state->setTab(int(index));
    }
    for (VeluntStore *store : state->findChildren<VeluntStore *>())
        store->notifyListeners();
    return state;
}

QQuickItem *findNamed(QQuickItem *root, const QString &name)
{
    if (!root || root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// Whether the item and every item above it are drawn, and it lies in the window.
bool shown(const QQuickItem *item, const QQuickWindow &window)
{
    if (!item || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem *up = item; up; up = up->parentItem()) {
        if (!up->isVisible() || up->opacity() <= 0)
            return false;
    }
    const QRectF inWindow = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return inWindow.intersects(QRectF(QPointF(), window.size()));
}

// One start in this process: prints "<ms to the first card's frame> <RSS MB> <cards made>".
int runChild(int count)
{
    loadVeluntFonts();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    std::unique_ptr<VeluntState> state = clientOn(count);
    QQuickView view;
    useVeluntModules(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(windowSize);
    view.setInitialProperties({ { QStringLiteral("appState"), QVariant::fromValue(state.get()) } });
    const QString firstCard = bench->firstItemName(*state);
    bool armed = false;
    std::optional<double> milliseconds;
    QElapsedTimer clock;
    // The frame whose scene was taken once the card showed is the one that shows it.
    QObject::connect(
        &view, &QQuickWindow::beforeSynchronizing, &view,
        [&] { armed = armed || shown(findNamed(view.contentItem(), firstCard), view); },
        Qt::DirectConnection);
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (armed && !milliseconds)
            milliseconds = double(clock.nsecsElapsed()) / 1e6;
    });
    clock.start();
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/VeluntApp.qml")));
    if (view.status() == QQuickView::Error || !view.rootObject()) {
        std::fprintf(stderr, "the view did not load\n");
        return 1;
    }
    view.show();
    QElapsedTimer limit;
    limit.start();
    while (!milliseconds && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!milliseconds) {
        std::fprintf(stderr, "the first %s never showed\n", qPrintable(bench->item));
        return 1;
    }
    const double rss = residentMb();
    QQuickItem *grid = findNamed(view.contentItem(), bench->gridName);
    std::printf("%.1f %.1f %lld\n", *milliseconds, rss,
        static_cast<long long>(grid ? grid->childItems().size() : -1));
    return 0;
}

struct Figures
{
    double milliseconds = 0;
    double rssMb = 0;
    int cardsMade = 0;
};

std::optional<Figures> runOnce(int count)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--child"), QString::number(count) });
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return std::nullopt;
    const QStringList fields
        = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (fields.size() < 3)
        return std::nullopt;
    return Figures { fields.at(0).toDouble(), fields.at(1).toDouble(), fields.at(2).toInt() };
}

} // namespace

int runDestinationOpenBench(int argc, char **argv, const DestinationOpen &destination)
{
    bench = &destination;
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("--child"))
        return runChild(arguments.at(1).toInt());

    const int runs = arguments.size() > 0 ? std::max(1, arguments.at(0).toInt()) : 5;
    std::array<QList<double>, cardCounts.size()> milliseconds, rss;
    std::array<int, cardCounts.size()> made {};
    for (int run = 0; run < runs; ++run) {
        for (std::size_t which = 0; which < cardCounts.size(); ++which) {
            const std::optional<Figures> figures = runOnce(cardCounts[which]);
            if (!figures) {
                std::fprintf(stderr, "the run with %d %ss failed\n", cardCounts[which],
                    qPrintable(destination.item));
                return 1;
            }
            milliseconds[which].append(figures->milliseconds);
            rss[which].append(figures->rssMb);
            made[which] = std::max(made[which], figures->cardsMade);
        }
    }
    const QByteArray item = destination.item.toUtf8();
    std::printf("The %s destination opened, until the frame that shows its first %s;"
                " median of %d runs in turns, against %d %ss\n",
        destination.destination.toUtf8().constData(), item.constData(), runs, cardCounts.front(),
        item.constData());
    std::printf("%7ss %14s %8s %9s %12s %13s\n", item.constData(), "to frame (ms)", "ratio",
        "RSS (MB)", "RSS +/- (MB)", "items in grid");
    for (std::size_t which = 0; which < cardCounts.size(); ++which) {
        const double ms = median(milliseconds[which]), mb = median(rss[which]);
        std::printf("%8d %14.0f %8.2f %9.1f %+12.1f %13d\n", cardCounts[which], ms,
            ms / median(milliseconds.front()), mb, mb - median(rss.front()), made[which]);
    }
    return 0;
}
