#pragma once

// HTTP straight over POSIX sockets, for probes the Qt network stack would smooth
// over: a head sent without its body, connections that never finish a head,
// requests from plain threads.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

// A connected loopback socket whose reads and writes give up after timeoutMs;
// -1 when the connection failed.
inline int connectLoopback(quint16 port, int timeoutMs = 10000)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    timeval timeout { timeoutMs / 1000, (timeoutMs % 1000) * 1000 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
        return fd;
    ::close(fd);
    return -1;
}

inline bool sendAll(int fd, const QByteArray &data)
{
    qsizetype offset = 0;
    while (offset < data.size()) {
        const ssize_t sent
            = ::send(fd, data.constData() + offset, size_t(data.size() - offset), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        offset += sent;
    }
    return true;
}

struct RawReply
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    qint64 contentLength = -1;
};

// Reads one answer; the body is handed to onBody piece by piece when given,
// kept in RawReply::body otherwise.
inline RawReply readReply(int fd, const std::function<void(const QByteArray &)> &onBody = {})
{
    RawReply reply;
    QByteArray received;
    char buffer[64 * 1024];
    qint64 bodyRead = 0;
    while (true) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        QByteArray piece(buffer, got);
        if (reply.head.isEmpty()) {
            received += piece;
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            reply.head = received.left(end + 4);
            reply.status = received.mid(9, 3).toInt();
            for (const QByteArray &line : reply.head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    reply.contentLength = line.mid(15).trimmed().toLongLong();
            }
            piece = received.mid(end + 4);
        }
        bodyRead += piece.size();
        if (onBody)
            onBody(piece);
        else
            reply.body += piece;
        if (reply.contentLength >= 0 && bodyRead >= reply.contentLength)
            break;
    }
    return reply;
}

// One request on its own connection.
inline RawReply rawRequest(quint16 port, const QByteArray &request)
{
    const int fd = connectLoopback(port);
    if (fd < 0)
        return {};
    sendAll(fd, request);
    RawReply reply = readReply(fd);
    ::close(fd);
    return reply;
}

inline QByteArray requestHead(const QByteArray &method, const QByteArray &path,
    const QByteArray &extraHeaders = {}, const QByteArray &host = "127.0.0.1")
{
    return method + ' ' + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + extraHeaders + "\r\n";
}

inline QByteArray jsonPost(const QByteArray &path, const QByteArray &body,
    const QByteArray &contentType = "application/json")
{
    return requestHead("POST", path,
               "Content-Type: " + contentType + "\r\nContent-Length: "
                   + QByteArray::number(body.size()) + "\r\nConnection: close\r\n")
        + body;
}

// Uploads one cloud file (POST /api/cloud/files, multipart) for the token's owner.
inline RawReply uploadCloudFile(
    quint16 port, const QString &token, const QByteArray &fileName, const QByteArray &bytes)
{
    const QByteArray boundary = "----upload-boundary";
    const QByteArray body = "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"" + fileName
        + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + boundary
        + "--\r\n";
    return rawRequest(port,
        requestHead("POST", "/api/cloud/files",
            "Authorization: Bearer " + token.toLatin1()
                + "\r\nContent-Type: multipart/form-data; boundary=" + boundary
                + "\r\nContent-Length: " + QByteArray::number(body.size())
                + "\r\nConnection: close\r\n")
            + body);
}

// The resident memory of a process in kilobytes.
inline qint64 residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Each byte of the pattern the test download route sends: its offset modulo 251.
inline QByteArray patternChunk(qint64 offset, qsizetype size)
{
    QByteArray chunk(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        chunk[i] = char((offset + i) % 251);
    return chunk;
}
