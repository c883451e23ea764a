// Renders the signed-in app for review: every scene at every navigation
// placement, in a light and a dark palette, at phone, tablet and desktop window
// sizes, saved as <scene>-<placement>-<palette>-<size>.png in the folder given
// on the command line. Nothing talks to a server: the state is signed in by
// hand and its session store is empty.
#include "app/velunt_state.h"
#include "app/views/fonts.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QQuickStyle>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(VeluntPlugin)

namespace {

// A scene puts the signed-in state where the screenshot should show it.
struct Scene
{
    QString name;
    std::function<void(VeluntState &)> setUp;
};

// Add a screen here, one line each.
const QList<Scene> scenes = {
    // Unread chat messages, so the navigation badge shows.
    { QStringLiteral("shell"), [](VeluntState &state) { state.unreadNotifications = 12; } },
};

struct WindowSize
{
    QString name;
    QSize size;
};

const QList<WindowSize> windowSizes = {
    { QStringLiteral("phone"), { 400, 820 } },
    { QStringLiteral("tablet"), { 900, 1100 } },
    { QStringLiteral("desktop"), { 1440, 900 } },
};

const QStringList placements = { QStringLiteral("bottom"), QStringLiteral("split"),
    QStringLiteral("top"), QStringLiteral("left"), QStringLiteral("right") };

// A secure store that holds nothing, so no stored session is restored.
class EmptySecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::unique_ptr<VeluntState> signedInState()
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = QStringLiteral("http://127.0.0.1:9/api"); // never contacted
    platform->secureStore = std::make_shared<EmptySecureStore>();
    auto state = std::make_unique<VeluntState>(platform);
    state->onboardingDone = true;
    state->tokens = TokenPair { QStringLiteral("review"), QStringLiteral("review") };
    VeluntUser user;
    user.id = QStringLiteral("review");
    user.email = QStringLiteral("review@velunt.local");
    user.username = QStringLiteral("review");
    state->user = user;
    return state;
}

QString slug(const QString &name)
{
    return name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// Renders one picture; false when the window could not be shown or saved.
bool shoot(const Scene &scene, const QString &placement, const Palette &palette,
    const WindowSize &windowSize, const QDir &folder)
{
    std::unique_ptr<VeluntState> state = signedInState();
    state->navPlacement = placement;
    state->palette = palette;
    scene.setUp(*state);
    state->notifyListeners();

    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({ { QStringLiteral("appState"), QVariant::fromValue(state.get()) } });
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/VeluntApp.qml")));
    if (view.status() != QQuickView::Ready)
        return false;
    view.resize(windowSize.size);
    view.show();
    // Long enough for the page to load and every colour animation to finish.
    wait(900);
    const QImage image = view.grabWindow();
    const QString file
        = folder.filePath(QStringLiteral("%1-%2-%3-%4.png")
                              .arg(scene.name, placement, slug(palette.name), windowSize.name));
    return !image.isNull() && image.save(file);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velunt-screenshots <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    loadVeluntFonts();
    QQuickStyle::setStyle(QStringLiteral("Material"));

    int failures = 0;
    for (const Scene &scene : scenes)
        for (const QString &placement : placements)
            for (const Palette &palette : { Palette::cloudDay(), Palette::moon() })
                for (const WindowSize &windowSize : windowSizes)
                    failures += shoot(scene, placement, palette, windowSize, folder) ? 0 : 1;
    if (failures > 0)
        std::fprintf(stderr, "%d screenshots failed\n", failures);
    return failures == 0 ? 0 : 1;
}
