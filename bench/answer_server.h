#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>

class QTcpServer;

// A loopback HTTP server on a thread of its own that answers every request
// with the next of the bodies it was given (the last one over and over), so
// the client's UI thread does nothing for it.
class AnswerServer
{
public:
    explicit AnswerServer(QList<QByteArray> bodies);
    ~AnswerServer();

    quint16 port() const { return m_port; }

private:
    QByteArray nextBody();

    QThread m_thread;
    QObject m_context; // lives on m_thread; the server's work runs there
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QMutex m_lock;
    QList<QByteArray> m_bodies;
    qsizetype m_next = 0;
};
