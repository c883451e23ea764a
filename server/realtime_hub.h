#pragma once

#include "http_util.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonObject>
#include <QMultiHash>
#include <QObject>
#include <QString>
#include <QUrl>

class Chats;
class QHttpServer;
class QWebSocket;
class Sessions;

// The event channels on "/ws/events/<key>", key "user:<id>" or "chat:<id>"
// (percent-encoded in the path). A user channel is open to that user only, a
// chat channel to the chat's members only. Open channels are kept per key so
// events can be fanned out to every listener of that key.
class RealtimeHub : public QObject
{
public:
    RealtimeHub(Sessions &sessions, const Chats &chats, QObject *parent = nullptr);

    // Lets QHttpServer hand authorised upgrades on the events path to this hub.
    void install(QHttpServer &server);

    static bool isEventsPath(const QUrl &url);

    // The answer to an events-path request that was not upgraded: the reason why
    // it was refused (401 without a valid token, 403 for another user's channel,
    // 404 for an unknown key, 426 without a WebSocket upgrade, 404 "chat_not_found"
    // for a chat the caller is not a member of).
    void refuse(const QHttpServerRequest &request, QHttpServerResponder &&responder) const;

    // Sends the event to every open channel of the key; returns how many got it.
    qsizetype publish(const QString &key, const QJsonObject &event);
    qsizetype listenerCount(const QString &key) const;

private:
    // The channel key the request may open; throws the refusal otherwise.
    QString grantedKey(const QHttpServerRequest &request) const;
    void acceptPending(QHttpServer &server);
    void attach(QWebSocket *socket, const QString &key);
    void handleText(QWebSocket *socket, const QString &message);

    Sessions &m_sessions;
    const Chats &m_chats;
    QMultiHash<QString, QWebSocket *> m_channels;
};

// The channel key of an events path, percent-decoded, or an empty text.
QString eventsKey(const QUrl &url);
