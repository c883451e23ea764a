#pragma once

#include "engine/http_util.h"

#include <QList>
#include <QStringList>

#include <functional>

class Authenticator;

// Who may call a route: Access::Public (no token needed: sign-in, registration,
// codes, refresh), Access::Authenticated (a valid bearer token), or
// Access::Admin { level } (a valid bearer token of a user whose admin level is
// at least that; below it the answer is 403 "admin_level_required").
class Access
{
public:
    enum class Kind { Public, Authenticated, Admin };
    struct Admin
    {
        int minLevel;
    };

    static const Access Public;
    static const Access Authenticated;
    constexpr Access(Admin admin)
        : kind(Kind::Admin)
        , minLevel(admin.minLevel)
    { }

    Kind kind;
    int minLevel; // 0 but for Kind::Admin

private:
    constexpr explicit Access(Kind kind)
        : kind(kind)
        , minLevel(0)
    { }
};

inline constexpr Access Access::Public { Access::Kind::Public };
inline constexpr Access Access::Authenticated { Access::Kind::Authenticated };

// The REST routes under "/api". Every answer, success or refusal, is JSON (a
// file route's success aside); every refusal is {"detail": ...}. Handlers throw
// ApiError to refuse. Handlers run on worker threads, several at a time.
class ApiRouter
{
public:
    enum class Method { Get, Post, Put, Patch, Delete };
    struct Route;
    using Handler = std::function<ApiReply(const ApiRequest &)>;
    // Runs before an upload's body is read, with the head and the caller only:
    // answers the most bytes the body may have, or throws the refusal (a quota, 413).
    using UploadCheck = std::function<qint64(const ApiRequest &)>;
    // Runs a handler on behalf of the router: the composition's way to give every
    // request the same frame (one transaction for all of a request's writes).
    using HandlerScope = std::function<ApiReply(const std::function<ApiReply()> &handler)>;
    // Told of every request a route answered with a server error (5xx, or an
    // exception a handler did not expect): the route, the status and the
    // error's own text (a refusal's detail or the exception's message).
    using FailureListener
        = std::function<void(const Route &route, int status, const QString &error)>;

    // Largest JSON body accepted; larger ones get 413 before they are read.
    static constexpr qint64 maxJsonBodyBytes = 1024 * 1024;

    struct Route
    {
        Method method;
        QString pattern; // as registered
        QStringList segments;
        Access access;
        Handler handler;
        UploadCheck uploadCheck; // set for upload routes only
    };

    explicit ApiRouter(const Authenticator &authenticator);

    // pattern: a path such as "/api/cloud/files/{}/download"; each "{}" matches one
    // segment, handed to the handler percent-decoded in ApiRequest::pathArgs. A
    // method and pattern registered before is a mistake in the server's own route
    // list: it throws std::logic_error naming the route, which stops the start; so
    // does an administration route below level 1.
    void add(Method method, const QString &pattern, Access access, Handler handler);
    // A route whose body is streamed into a file as it arrives (ApiRequest::bodyFile)
    // once check allowed its size; the body may have any content type.
    void addUpload(
        Method method, const QString &pattern, Access access, UploadCheck check, Handler handler);

    // The route of a request head and its path arguments; 404 or 405 otherwise.
    // Where several patterns match, the one whose first differing segment is
    // literal wins over "{}", whatever order they were registered in.
    const Route &find(const RequestHead &head, QStringList *pathArgs) const;
    // The request as the route's handler sees it, the caller authenticated when
    // the route needs it (throws the 401 otherwise, and the 403 to a caller below
    // an administration route's level). Runs on a worker thread.
    ApiRequest prepare(const Route &route, RequestHead head, QStringList pathArgs) const;
    // Runs the route's handler for a prepared request inside the handler scope,
    // then what its answer left for after the commit; what the handler throws
    // passes on. Runs on a worker thread.
    ApiReply handle(const Route &route, const ApiRequest &request) const;
    // Set before serving; without one, handlers run as they are.
    void setHandlerScope(HandlerScope scope);
    // Set before serving.
    void setFailureListener(FailureListener listener);

    // Every route, in the order registered.
    const QList<Route> &routes() const { return m_routes; }

    static bool carriesBody(const QByteArray &method);
    static QByteArray methodName(Method method);

private:
    void addRoute(Route route);
    void reportFailure(const Route &route, int status, const QString &error) const;

    QList<Route> m_routes;
    const Authenticator &m_authenticator;
    HandlerScope m_handlerScope;
    FailureListener m_failureListener;
};

// An empty body reads as an empty object, so handlers report the missing members;
// anything else must be a JSON object (400 "invalid_json", 422 otherwise).
QJsonObject parseJsonBody(const QByteArray &body);

// The path of a request split at "/" and percent-decoded segment by segment, so an
// encoded "/" inside an identifier stays inside its segment.
QStringList decodedPathSegments(const QByteArray &encodedPath);

// The answer to a refusal: {"detail": ...} with its status.
ApiReply errorReply(const ApiError &error);
// Runs work and turns what it throws into the refusal's answer (500 for the unexpected).
ApiReply answerOrRefuse(const std::function<ApiReply()> &work);
