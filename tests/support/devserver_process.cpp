#include "support/devserver_process.h"

#include "support/test_support.h"

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

DevServerProcess::DevServerProcess(QStringList extraArguments, QString demoPassword)
    : m_extraArguments(std::move(extraArguments))
    , m_port(freeLoopbackPort())
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The given environment replaces the inherited one entirely, so it starts from a copy of the
    // system's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!demoPassword.isEmpty())
        environment.insert(QStringLiteral("VELUNT_DEMO_PASSWORD"), demoPassword);
    m_process.setProcessEnvironment(environment);
#ifdef Q_OS_LINUX
    // A test that crashes must not leave its server running.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
}

DevServerProcess::~DevServerProcess()
{
    stop();
}

bool DevServerProcess::start()
{
    QStringList arguments { QStringLiteral("--port"), QString::number(m_port),
        QStringLiteral("--data-dir"), m_dataDir.path() };
    if (m_devCodes)
        arguments.append(QStringLiteral("--dev-codes"));
    arguments += m_extraArguments;
    m_process.start(QStringLiteral(VELUNT_DEVSERVER_PATH), arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    // Ours is listening once it says so. A connection to the port would not
    // tell: another test's server may have been given the same free port and
    // answer there while this one fails to take it.
    const QByteArray listening
        = "velunt-devserver listening on http://127.0.0.1:" + QByteArray::number(m_port) + '\n';
    return waitUntil([&] {
        return m_process.state() != QProcess::Running
            || m_process.peek(m_process.bytesAvailable()).contains(listening);
    }) && m_process.state() == QProcess::Running;
}

void DevServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the process to end first and kills it only after 5 s.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

int DevServerProcess::terminate()
{
    m_process.terminate();
    if (!m_process.waitForFinished(10000) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

void DevServerProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString DevServerProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/api").arg(m_port);
}

QString DevServerProcess::output()
{
    // Reading drains the buffer, so each call returns just what was printed since the previous
    // one.
    return QString::fromUtf8(m_process.readAll());
}
