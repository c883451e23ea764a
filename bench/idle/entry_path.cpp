/*
 * Runs the app's main window inside this process and, once the signed-in frame has shown and
 * settled, prints one line with its memory and CPU time. On a first run a timer-driven walker
 * works the onboarding and sign-in screens; otherwise the window has to reach the frame by itself.
 * Both the walker and the waiting loop find their objects by name under the window's root, and the
 * walker moves only while that loop turns events. A window that does not load, a frame that does
 * not show within a minute or memory that cannot be read gives exit code 1.
 */
#include "entry_path.h"

#include "app/idle_memory.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "demo_account.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

// Counts the whole life of the process, so loading, walking and settling are all in it.
double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Walks the entry screens as a user would: every onboarding page in turn with
// both legal documents accepted, then the sign-in form filled in and sent.
class EntryWalker : public QObject
{
public:
    // The root is not owned and must outlive the walker.
    EntryWalker(QObject *root, QString password)
        : m_root(root)
        , m_password(std::move(password))
    {
        m_step.setInterval(500);
        connect(&m_step, &QTimer::timeout, this, &EntryWalker::step);
        m_step.start();
    }

private:
    void step()
    {
        if (QObject *flow = m_root->findChild<QObject *>(QStringLiteral("onboardingFlow"))) {
            auto *account = flow->property("appState")
                                .value<QObject *>()
                                ->property("account")
                                .value<QObject *>();
            // Repeated on each tick before moving on, so both acceptances are in place whichever
            // page asks for them.
            QMetaObject::invokeMethod(account, "setAcceptedTerms", Q_ARG(bool, true));
            QMetaObject::invokeMethod(account, "setAcceptedPrivacy", Q_ARG(bool, true));
            QMetaObject::invokeMethod(flow, "next");
            return;
        }
        QObject *auth = m_root->findChild<QObject *>(QStringLiteral("authFlow"));
        // Between the screens neither flow may exist, so the next tick tries again. Once sent, the
        // form is left alone while the answer is awaited.
        if (!auth || m_signInSent)
            return;
        auth->findChild<QObject *>(QStringLiteral("authForm"))
            ->setProperty("mode", QStringLiteral("login"));
        auth->findChild<QObject *>(QStringLiteral("emailField"))->setProperty("text", demoEmail);
        auth->findChild<QObject *>(QStringLiteral("passwordField"))
            ->setProperty("text", m_password);
        QMetaObject::invokeMethod(auth, "submit");
        m_signInSent = true;
    }

    QObject *m_root;
    QString m_password;
    QTimer m_step;
    bool m_signInSent = false;
};

} // namespace

int runEntryPath(int argc, char **argv, bool firstRun, const QString &password, int settleSeconds)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velunt"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velunt"));
    QApplication::setOrganizationName(QStringLiteral("Velunt"));
    loadVeluntFonts();
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    useVeluntModules(engine);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    QObject *root = engine.rootObjects().constFirst();
    releaseFreedMemoryWhenIdle(qobject_cast<QQuickWindow *>(root));
    std::unique_ptr<EntryWalker> walker;
    if (firstRun)
        walker = std::make_unique<EntryWalker>(root, password);

    // Events are turned by hand, up to 50 ms at a time, so the walker's timer and the window keep
    // running between checks.
    QElapsedTimer limit;
    limit.start();
    while (!root->findChild<QObject *>(QStringLiteral("veluntShell")) && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!root->findChild<QObject *>(QStringLiteral("veluntShell"))) {
        std::fprintf(stderr, "the main frame never showed\n");
        return 1;
    }
    // Ends the walker's timer, whose searches would otherwise go on during the settling time.
    walker.reset();
    QTimer::singleShot(settleSeconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const std::optional<Memory> memory = memoryOf(getpid());
    if (!memory)
        return 1;
    // Resident MB, private MB and CPU ms, in that order.
    std::printf("%.1f %.1f %.1f\n", memory->rssMb, memory->privateMb, cpuMs());
    return 0;
}
