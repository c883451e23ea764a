#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>

#include <chrono>

// A loopback TCP proxy in front of a server that records the request line of
// every HTTP request a client sends through it (WebSocket upgrades included),
// so a test can see what a client asks while it should be resting.
class CountingProxy : public QObject
{
public:
    explicit CountingProxy(quint16 targetPort);
    QString baseUrl() const; // http://127.0.0.1:<proxy port>/api
    QStringList requests() const { return m_requests; }
    void clear() { m_requests.clear(); }
    // Waits until nothing has been requested for quiet (at most 30 s).
    bool settles(std::chrono::milliseconds quiet);

private:
    void accept();
    void scan(QByteArray &pending, const QByteArray &data);

    QTcpServer m_server;
    quint16 m_targetPort = 0;
    QStringList m_requests;
};
