#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

// A request as the canned server saw it; header names are lower case.
struct RecordedRequest
{
    QByteArray method;
    QString path; // path and query, as sent
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

struct CannedAnswer
{
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
};

// A loopback HTTP server whose answers a test chooses per request. Every request
// is recorded, so tests can check what the client sent.
class CannedServer : public QObject
{
public:
    using Handler = std::function<CannedAnswer(const RecordedRequest &)>;

    explicit CannedServer(Handler handler = {});
    QString baseUrl() const; // http://127.0.0.1:<port>/api
    quint16 port() const { return m_port; }
    int count(const QString &path) const;

    Handler handler;
    QList<RecordedRequest> requests;

private:
    QHttpServer m_server;
    quint16 m_port = 0;
};
