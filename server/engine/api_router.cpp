/*
 * Matches a request to a registered route, checks its caller, runs its handler and turns refusals
 * into JSON answers. A request goes through find(), prepare() and handle() in that order, each
 * taking what the one before it produced, and each refuses by throwing. errorReply() and
 * answerOrRefuse() build the answers to those exceptions. Routes, handler scope and failure
 * listener are read without a lock, so all of them must be in place before worker threads start
 * serving.
 */
#include "engine/api_router.h"

#include "engine/authenticator.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

#include <cstdio>
#include <stdexcept>

namespace {

const QString placeholder = QStringLiteral("{}");

using Method = ApiRouter::Method;

const std::pair<const char *, Method> methodNames[]
    = { { "GET", Method::Get }, { "POST", Method::Post }, { "PUT", Method::Put },
          { "PATCH", Method::Patch }, { "DELETE", Method::Delete } };

// The comparison is case-sensitive, so "get" is no known method. An empty result equals no route's
// method, which makes find() answer 405 on a known path and 404 elsewhere.
std::optional<Method> methodOf(const QByteArray &name)
{
    for (const auto &[text, method] : methodNames) {
        if (name == text)
            return method;
    }
    return std::nullopt;
}

std::optional<QStringList> matchSegments(const QStringList &pattern, const QStringList &segments)
{
    if (pattern.size() != segments.size())
        return std::nullopt;
    QStringList arguments;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == placeholder) {
            if (segments[i].isEmpty())
                return std::nullopt;
            arguments.append(segments[i]);
        } else if (pattern[i] != segments[i]) {
            return std::nullopt;
        }
    }
    return arguments;
}

// Of two patterns that match the same path: whether the first one's first
// segment that differs from the other's is literal (the other's is then "{}").
bool moreLiteral(const QStringList &pattern, const QStringList &other)
{
    // For /api/files/recent, the patterns /api/files/{} and /api/files/recent first differ at
    // index 2, where the second is literal and wins. Both lists must be equally long, which holds
    // because each matched the same path.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != other[i])
            return other[i] == placeholder;
    }
    return false;
}

} // namespace

ApiRouter::ApiRouter(const Authenticator &authenticator)
    : m_authenticator(authenticator)
{ }

void ApiRouter::add(Method method, const QString &pattern, Access access, Handler handler)
{
    addRoute({ method, pattern, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), access,
        std::move(handler), {} });
}

void ApiRouter::addUpload(
    Method method, const QString &pattern, Access access, UploadCheck check, Handler handler)
{
    addRoute({ method, pattern, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), access,
        std::move(handler), std::move(check) });
}

void ApiRouter::addRoute(Route route)
{
    const std::string name
        = methodName(route.method).toStdString() + ' ' + route.pattern.toStdString();
    // adminLevel() is 0 for everyone who is not staff, so a minimum of 0 would let any signed-in
    // user through.
    if (route.access.kind == Access::Kind::Admin && route.access.minLevel < 1)
        throw std::logic_error("administration route below level 1: " + name);
    for (const Route &existing : std::as_const(m_routes)) {
        // Segments are compared, not the pattern text, so "/api/books" and "/api/books/" count as
        // the same route.
        if (existing.method == route.method && existing.segments == route.segments)
            throw std::logic_error("route registered twice: " + name);
    }
    // Appending may move the list's elements, and find() hands out references into it, so no route
    // may be added once requests are served.
    m_routes.append(std::move(route));
}

const ApiRouter::Route &ApiRouter::find(const RequestHead &head, QStringList *pathArgs) const
{
    const QStringList segments = decodedPathSegments(head.path);
    const std::optional<Method> method = methodOf(head.method);
    bool pathKnown = false;
    const Route *best = nullptr;
    for (const Route &route : m_routes) {
        std::optional<QStringList> arguments = matchSegments(route.segments, segments);
        if (!arguments)
            continue;
        pathKnown = true;
        // pathArgs is replaced together with best, so it always belongs to the winning route, and
        // it stays untouched when the request is refused.
        if (route.method == method && (!best || moreLiteral(route.segments, best->segments))) {
            best = &route;
            *pathArgs = std::move(*arguments);
        }
    }
    if (best)
        return *best;
    if (pathKnown)
        throw ApiError(405, QStringLiteral("method_not_allowed"));
    throw ApiError(404, QStringLiteral("not_found"));
}

ApiRequest ApiRouter::prepare(const Route &route, RequestHead head, QStringList pathArgs) const
{
    ApiRequest request { std::move(head), std::move(pathArgs), {}, std::nullopt, {} };
    if (route.access.kind == Access::Kind::Public)
        return request;
    // An invalid token throws here, before the level is looked up, so a caller who is not signed
    // in gets 401 rather than 403.
    request.auth = m_authenticator.authenticate(request.header("authorization"));
    if (route.access.kind == Access::Kind::Admin
        && m_authenticator.adminLevel(*request.auth) < route.access.minLevel)
        throw ApiError(403, QStringLiteral("admin_level_required"));
    return request;
}

ApiReply ApiRouter::handle(const Route &route, const ApiRequest &request) const
{
    try {
        ApiReply reply = m_handlerScope ? m_handlerScope([&] { return route.handler(request); })
                                        : route.handler(request);
        // Runs after the scope has returned, so this work is outside the scope's transaction. The
        // function is moved out of the reply before it is called, since its result overwrites that
        // reply; a result may carry a further step, and the loop ends with the first that has
        // none.
        while (reply.whenCommitted) {
            const std::function<ApiReply()> next = std::exchange(reply.whenCommitted, {});
            reply = next();
        }
        // Handlers can return a server error as well as throw one, so both ways are reported.
        // Refusals below 500 are normal answers and are not.
        if (reply.status >= 500)
            reportFailure(route, reply.status, reply.body.toObject().value(u"detail").toString());
        return reply;
    } catch (const ApiError &refusal) {
        if (refusal.status >= 500)
            reportFailure(route, refusal.status, refusal.detail.toString());
        throw;
    } catch (const std::exception &failure) {
        reportFailure(route, 500, QString::fromUtf8(failure.what()));
        // Reporting does not answer the request: the exception passes on, and answerOrRefuse() is
        // what makes a 500 of it.
        throw;
    }
}

void ApiRouter::reportFailure(const Route &route, int status, const QString &error) const
{
    if (m_failureListener)
        m_failureListener(route, status, error);
}

void ApiRouter::setFailureListener(FailureListener listener)
{
    m_failureListener = std::move(listener);
}

void ApiRouter::setHandlerScope(HandlerScope scope)
{
    m_handlerScope = std::move(scope);
}

QByteArray ApiRouter::methodName(Method method)
{
    for (const auto &[text, known] : methodNames) {
        if (known == method)
            return text;
    }
    return {};
}

bool ApiRouter::carriesBody(const QByteArray &method)
{
    return method == "POST" || method == "PUT" || method == "PATCH";
}

QJsonObject parseJsonBody(const QByteArray &body)
{
    // A body of only spaces or line breaks counts as empty too. Otherwise "{" gives 400, while
    // "[1]" is valid JSON but no object and gives 422.
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw ApiError(400, QStringLiteral("invalid_json"));
    if (!document.isObject())
        throw ApiError(422, QStringLiteral("json_object_required"));
    return document.object();
}

QStringList decodedPathSegments(const QByteArray &encodedPath)
{
    QStringList segments;
    for (const QByteArray &segment : encodedPath.split('/')) {
        // Empty segments are dropped, as addRoute's callers do for patterns, so "/api//books/"
        // finds the route "/api/books". Splitting comes before decoding: "a%2Fb" becomes the one
        // segment "a/b".
        if (!segment.isEmpty())
            segments.append(QUrl::fromPercentEncoding(segment));
    }
    return segments;
}

ApiReply errorReply(const ApiError &error)
{
    ApiReply reply(QJsonObject { { QStringLiteral("detail"), error.detail } }, error.status);
    // Tests whether a delay was given, not its size, so a delay of 0 still sends the header.
    if (error.retryAfterSeconds)
        reply.headers.append({ "retry-after", QByteArray::number(*error.retryAfterSeconds) });
    return reply;
}

ApiReply answerOrRefuse(const std::function<ApiReply()> &work)
{
    try {
        return work();
    } catch (const ApiError &refusal) {
        return errorReply(refusal);
    } catch (const std::exception &failure) {
        // The exception's text goes to the console only; the client sees just "internal_error".
        std::fprintf(stderr, "velunt-devserver: request failed: %s\n", failure.what());
        return errorReply(ApiError(500, QStringLiteral("internal_error")));
    }
}
