/*
 * Serves canned JSON bodies over loopback from a QTcpServer that lives on its own thread. The
 * constructor blocks until that thread is listening and has stored the port, so port() can be read
 * as soon as the object exists. The destructor deletes the server on that same thread before
 * stopping it.
 */
#include "answer_server.h"

#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

AnswerServer::AnswerServer(QList<QByteArray> bodies)
    : m_bodies(std::move(bodies))
{
    m_context.moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_server = new QTcpServer;
            m_server->listen(QHostAddress::LocalHost);
            m_port = m_server->serverPort();
            QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                QTcpSocket *socket = m_server->nextPendingConnection();
                auto request = std::make_shared<QByteArray>();
                // A request can arrive in pieces, or several in one read, so the buffer outlives a
                // single readyRead and keeps any unfinished tail for the next one.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    request->append(socket->readAll());
                    // Requests without a body: each blank line ends one.
                    qsizetype end;
                    while ((end = request->indexOf("\r\n\r\n")) >= 0) {
                        request->remove(0, end + 4);
                        const QByteArray body = nextBody();
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                      "Content-Length: "
                            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            });
        },
        Qt::BlockingQueuedConnection);
}

AnswerServer::~AnswerServer()
{
    QMetaObject::invokeMethod(
        &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QByteArray AnswerServer::nextBody()
{
    const QMutexLocker locker(&m_lock);
    // With three bodies, m_next 0, 1 and 2 pick those indexes, and 5 picks min(5, 2) = 2, the last
    // again.
    const QByteArray body = m_bodies.at(std::min(m_next, m_bodies.size() - 1));
    ++m_next;
    return body;
}
