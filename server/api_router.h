#pragma once

#include "http_util.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QList>
#include <QStringList>

#include <functional>

class Sessions;

// Who may call a route.
enum class Access {
    Public, // no token needed (sign-in, registration, codes, refresh)
    Authenticated, // a valid bearer token
};

// The REST routes under "/api". Every answer, success or refusal, is JSON; every
// refusal is {"detail": ...}. Handlers throw ApiError to refuse.
class ApiRouter
{
public:
    using Handler = std::function<ApiReply(const ApiRequest &)>;
    using Method = QHttpServerRequest::Method;

    // Largest JSON body accepted; larger ones get 413.
    static constexpr qsizetype maxJsonBodyBytes = 1024 * 1024;

    explicit ApiRouter(Sessions &sessions);

    // pattern: a path such as "/api/cloud/files/{}/download"; each "{}" matches one
    // segment, handed to the handler percent-decoded in ApiRequest::pathArgs.
    void add(Method method, const QString &pattern, Access access, Handler handler);

    void dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder) const;

private:
    struct Route
    {
        Method method;
        QStringList segments;
        Access access;
        Handler handler;
    };

    ApiReply answer(const QHttpServerRequest &request) const;
    ApiReply run(
        const Route &route, const QHttpServerRequest &request, const QStringList &segments) const;

    QList<Route> m_routes;
    Sessions &m_sessions;
};

// The path of a request split at "/" and percent-decoded segment by segment, so an
// encoded "/" inside an identifier stays inside its segment.
QStringList decodedPathSegments(const QUrl &url);

// Writes a reply as JSON with its status (and retry-after for refusals that carry one).
void writeReply(QHttpServerResponder &&responder, const ApiReply &reply,
    std::optional<qint64> retryAfterSeconds = std::nullopt);
void writeError(QHttpServerResponder &&responder, const ApiError &error);
