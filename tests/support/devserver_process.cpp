#include "support/devserver_process.h"

#include "support/test_support.h"

#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

DevServerProcess::DevServerProcess(QStringList extraArguments, QString demoPassword)
    : m_extraArguments(std::move(extraArguments))
    , m_port(freeLoopbackPort())
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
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
    return waitUntil([this] {
        if (m_process.state() != QProcess::Running)
            return true;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        return probe.waitForConnected(100);
    }) && m_process.state() == QProcess::Running;
}

void DevServerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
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
    return QString::fromUtf8(m_process.readAll());
}
