#pragma once

// What the benchmarks of a signed-in client share: a dev server with the demo
// account on the port the client talks to, a sign-in of that account, and a
// process's memory.
#include "services/token_pair.h"

#include <QProcess>
#include <QString>

#include <optional>

inline const QString demoEmail = QStringLiteral("demo@velunt.local");

struct Memory
{
    double rssMb = 0;
    double privateMb = 0;
};

// Resident and private (clean + dirty) memory of a live process, in MB.
std::optional<Memory> memoryOf(qint64 pid);

// The CPU time (user and system) a live process has used so far, in ms.
std::optional<double> cpuMsOf(qint64 pid);

// What a started program printed on its standard error until it printed
// marker (or fell silent for timeoutMs), how long that took, and its memory
// at that moment; the program is ended before this answers.
struct ReportedStart
{
    double milliseconds = 0;
    std::optional<Memory> memory;
    QByteArray output;
};
ReportedStart runUntilReported(QProcess &process, const QString &program,
    const QStringList &arguments, const QByteArray &marker, int timeoutMs);

// The port of the server the client was built to talk to, if nothing listens there.
std::optional<quint16> freeClientPort();

// velunt-devserver with the demo account (password given) on the client's
// port, keeping its data in dataDir; ended when this object goes.
class DemoServer
{
public:
    DemoServer(QString program, QString dataDir, QString password);
    ~DemoServer() { stop(); }
    DemoServer(const DemoServer &) = delete;
    DemoServer &operator=(const DemoServer &) = delete;

    bool start();
    void stop();

private:
    QString m_program;
    QString m_dataDir;
    QString m_password;
    QProcess m_process;
};

// A fresh token pair for the demo account, as a sign-in on that device gives.
std::optional<TokenPair> signInDemo(const QString &password, const QString &deviceId);
