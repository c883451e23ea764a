#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real velunt-devserver on a free loopback port with a throw-away data folder.
// It answers e-mail code requests with the code (--dev-codes), as scripts/run
// starts it; the demo password, when given, goes in through the environment.
class DevServerProcess
{
public:
    explicit DevServerProcess(QStringList extraArguments = {}, QString demoPassword = {});
    ~DevServerProcess();

    bool start(); // waits until the server accepts connections
    void stop(); // ends the process; the data folder stays for a restart
    // Asks the server to stop (SIGTERM) and waits: its exit code, or -1 when it
    // crashed or did not end within a few seconds.
    int terminate();
    // Ends the server at once (SIGKILL), as a crash would.
    void kill();
    QString baseUrl() const; // http://127.0.0.1:<port>/api
    quint16 port() const { return m_port; }
    QString dataDir() const { return m_dataDir.path(); }
    QString output();
    qint64 pid() const { return m_process.processId(); }
    // Before start(): run without --dev-codes, as a server others can reach would.
    void withoutDevCodes() { m_devCodes = false; }

private:
    QStringList m_extraArguments;
    QTemporaryDir m_dataDir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_devCodes = true;
};
