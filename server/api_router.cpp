/*
 * Turns an HTTP request into a JSON answer. dispatch passes the request to answer, which finds the
 * route by path and method; run then checks the body size, authenticates, parses the body and
 * calls the handler. Those steps refuse by throwing ApiError, which dispatch catches and writes,
 * so they never touch the responder. The route list is filled through add and only read while
 * dispatching.
 */
#include "api_router.h"

#include "sessions.h"

#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

#include <cstdio>

namespace {

const QString placeholder = QStringLiteral("{}");

bool carriesBody(QHttpServerRequest::Method method)
{
    using Method = QHttpServerRequest::Method;
    return method == Method::Post || method == Method::Put || method == Method::Patch;
}

// Returns the arguments for the "{}" places in order, or nullopt when the path differs. A match
// without placeholders gives an empty list, which still counts as a match.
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

// An empty body reads as an empty object, so handlers report the missing members.
QJsonObject parseJsonBody(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Text that is not JSON gets 400, while well-formed JSON of another shape, such as [1, 2],
    // gets 422.
    if (error.error != QJsonParseError::NoError)
        throw ApiError(400, QStringLiteral("invalid_json"));
    if (!document.isObject())
        throw ApiError(422, QStringLiteral("json_object_required"));
    return document.object();
}

} // namespace

ApiRouter::ApiRouter(Sessions &sessions)
    : m_sessions(sessions)
{ }

void ApiRouter::add(Method method, const QString &pattern, Access access, Handler handler)
{
    // Split the same way as request paths, so leading, trailing and doubled slashes make no
    // difference on either side.
    m_routes.append({ method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), access,
        std::move(handler) });
}

void ApiRouter::dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder) const
{
    try {
        // answer finishes before writeReply is entered, so when it throws, the responder is still
        // unused and the catch blocks can write to it.
        writeReply(std::move(responder), answer(request));
    } catch (const ApiError &refusal) {
        writeError(std::move(responder), refusal);
    } catch (const std::exception &failure) {
        // The cause goes to stderr only; the client sees just internal_error.
        std::fprintf(stderr, "velunt-devserver: request failed: %s\n", failure.what());
        writeError(std::move(responder), ApiError(500, QStringLiteral("internal_error")));
    }
}

ApiReply ApiRouter::answer(const QHttpServerRequest &request) const
{
    const QStringList segments = decodedPathSegments(request.url());
    bool pathKnown = false;
    // The first route added that fits both path and method wins, so a literal path must be added
    // before a "{}" pattern that also covers it. A path match with another method keeps the search
    // going and turns a final 404 into 405.
    for (const Route &route : m_routes) {
        if (!matchSegments(route.segments, segments))
            continue;
        pathKnown = true;
        if (route.method == request.method())
            return run(route, request, segments);
    }
    if (pathKnown)
        throw ApiError(405, QStringLiteral("method_not_allowed"));
    throw ApiError(404, QStringLiteral("not_found"));
}

ApiReply ApiRouter::run(
    const Route &route, const QHttpServerRequest &request, const QStringList &segments) const
{
    if (request.body().size() > maxJsonBodyBytes)
        throw ApiError(413, QStringLiteral("request_too_large"));
    // The match is dereferenced unchecked because answer passes only a route that already matched
    // these segments.
    ApiRequest apiRequest { request, *matchSegments(route.segments, segments), {}, std::nullopt };
    // Done before parsing, so a refusal here comes ahead of any complaint about the JSON.
    if (route.access == Access::Authenticated)
        apiRequest.auth = m_sessions.authenticate(headerValue(request, "authorization"));
    if (carriesBody(request.method()))
        apiRequest.body = parseJsonBody(request.body());
    return route.handler(apiRequest);
}

QStringList decodedPathSegments(const QUrl &url)
{
    // Kept encoded until after the split: "/files/a%2Fb" gives "files" and "a/b", where decoding
    // first would give three segments.
    const QString path = url.path(QUrl::FullyEncoded);
    QStringList segments;
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    return segments;
}

void writeReply(QHttpServerResponder &&responder, const ApiReply &reply,
    std::optional<qint64> retryAfterSeconds)
{
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    // A body that is not an array is sent as an object, {} if it holds none.
    QHttpServerResponse response = reply.body.isArray()
        ? QHttpServerResponse(reply.body.toArray(), status)
        : QHttpServerResponse(reply.body.toObject(), status);
    if (retryAfterSeconds)
        response.setHeader("retry-after", QByteArray::number(*retryAfterSeconds));
    response.write(std::move(responder));
}

void writeError(QHttpServerResponder &&responder, const ApiError &error)
{
    writeReply(std::move(responder),
        ApiReply(QJsonObject { { QStringLiteral("detail"), error.detail } }, error.status),
        error.retryAfterSeconds);
}
