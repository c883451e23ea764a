/*
 * Sends requests to the server, turns answers into JSON or exceptions, and renews the session's
 * tokens when an answer is 401. The generic requests pass through send or sendOrdered, which wrap
 * a single attempt in withRefreshRetry; an attempt is exchange for the wire and resultOf for the
 * meaning. All requests share the token members and the m_refreshing gate, which lets one refresh
 * run while other callers wait for refreshFinished. The code relies on running on one thread,
 * since the gate is a plain flag.
 */
#include "services/velunt_api.h"

#include "services/errors.h"
#include "services/json_decode.h"
#include "services/off_thread.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <memory>

namespace {

// A stalled request (no bytes either way for this long) ends with an error
// instead of hanging its operation forever.
constexpr std::chrono::milliseconds stallLimit = std::chrono::seconds(60);

const QString refreshPath = QStringLiteral("/auth/refresh");

// Stateless makes a sequence cut off at the end count as an error instead of being held back for
// more input. hasError is asked after the text is built, because the decoding happens in that
// conversion.
QString decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw VeluntFormatError(QStringLiteral("Unexpected byte in UTF-8 encoded answer"));
    return text;
}

// Any JSON text, including a bare scalar at the top level.
std::optional<QJsonValue> parseJson(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error == QJsonParseError::NoError)
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    // QJsonDocument takes only an object or array at the top, so a scalar is parsed inside
    // brackets: 42 becomes [42] and gives back 42. The size check turns away text such as 1,2,
    // which would parse as two elements.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + utf8 + ']', &error);
    if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().first();
    return std::nullopt;
}

// Answers this large (a long chat's messages) are decoded on the thread pool,
// so that reading them never stalls the UI thread.
constexpr qsizetype largeAnswerBytes = 64 * 1024;

QCoro::Task<QJsonValue> decodeAnswer(QByteArray bytes, QJsonValue fallback)
{
    if (bytes.size() < largeAnswerBytes)
        co_return VeluntApi::_decodeResponseBody(decodeUtf8(bytes), fallback);
    // The closure owns the bytes, so nothing is shared with the waiting coroutine's locals. Moving
    // them into a local drops this hold on them when the call ends, not when the closure is
    // destroyed.
    auto decode = [bytes = std::move(bytes), fallback]() mutable {
        const QByteArray answer = std::move(bytes);
        return VeluntApi::_decodeResponseBody(decodeUtf8(answer), fallback);
    };
    co_return co_await offThread(std::move(decode));
}

// An object without "detail" gives an undefined value; an answer that is not an object, such as
// plain text, is passed on whole as the detail.
QJsonValue detailOf(const QJsonValue &decoded)
{
    if (decoded.isObject())
        return decoded.toObject().value(QStringLiteral("detail"));
    return decoded;
}

} // namespace

// The closing slash matters to resolve: against a base path "/api", "users" would replace the last
// segment and give "/users", while "/api/" gives "/api/users".
VeluntApi::VeluntApi(const QString &serverBaseUrl, TokensChanged onTokensChanged,
    SessionCleared onSessionCleared, QObject *parent)
    : QObject(parent)
    , m_baseUri(serverBaseUrl.endsWith(QLatin1Char('/')) ? serverBaseUrl
                                                         : serverBaseUrl + QLatin1Char('/'))
    , m_deviceId(_newDeviceId())
    , m_onTokensChanged(std::move(onTokensChanged))
    , m_onSessionCleared(std::move(onSessionCleared))
    , m_http(stallLimit)
{ }

// 32 random bytes are filled as 8 words of 4 bytes. Base64 makes 44 characters of them, and
// dropping the one "=" leaves 43, all fit for a header or URL.
QString VeluntApi::_newDeviceId()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(
        reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / int(sizeof(quint32)));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString VeluntApi::userAgent()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("VeluntDesktop/1.0 (windows)");
#else
    return QStringLiteral("VeluntDesktop/1.0 (linux)");
#endif
}

void VeluntApi::setDeviceId(const QString &id)
{
    const QString trimmed = id.trimmed();
    if (!trimmed.isEmpty())
        m_deviceId = trimmed;
}

// Clears memory only; m_onSessionCleared is not run, unlike after a refused refresh.
void VeluntApi::clearTokens()
{
    m_accessToken.reset();
    m_refreshToken.reset();
}

QUrl VeluntApi::resolve(const QString &path) const
{
    // A path with a leading slash would resolve from the host's root and lose the base path.
    const QString relative = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    return m_baseUri.resolved(QUrl(relative));
}

void VeluntApi::_applyHeaders(QNetworkRequest &request, bool json) const
{
    if (json) {
        request.setRawHeader("content-type", "application/json; charset=utf-8");
        request.setRawHeader("accept", "application/json");
    }
    request.setRawHeader("user-agent", userAgent().toUtf8());
    request.setRawHeader("X-Velunt-Device-Id", m_deviceId.toUtf8());
    // Read anew for each attempt, so the retry after a refresh carries the new token.
    if (m_accessToken)
        request.setRawHeader("authorization", "Bearer " + m_accessToken->toUtf8());
}

QStringList VeluntApi::_stringList(const QJsonValue &value)
{
    return VeluntJson::stringList(value);
}

QList<QJsonObject> VeluntApi::_mapList(const QJsonValue &value)
{
    return VeluntJson::mapList(value);
}

QJsonValue VeluntApi::_decodeResponseBody(const QString &text, const QJsonValue &fallback)
{
    if (text.trimmed().isEmpty())
        return fallback;
    return parseJson(text).value_or(QJsonValue(text));
}

std::optional<std::chrono::seconds> VeluntApi::_retryAfter(const QByteArray &headerValue)
{
    const QByteArray header = headerValue.trimmed();
    bool ok = false;
    const qint64 seconds = header.toLongLong(&ok);
    // toLongLong would read "+5" as 5, so the sign is ruled out by hand. The date form of the
    // header already fails the parse.
    if (!ok || header.startsWith('+'))
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

// The members change before the callback is awaited, so requests sent meanwhile already use the
// new tokens. If the callback throws, the new pair stays in memory and the error reaches the
// caller.
QCoro::Task<> VeluntApi::setTokenPair(TokenPair pair)
{
    m_accessToken = pair.accessToken;
    m_refreshToken = pair.refreshToken;
    if (m_onTokensChanged)
        co_await m_onTokensChanged(m_deviceId, pair);
}

QCoro::Task<QJsonObject> VeluntApi::getJson(const QString &path)
{
    co_return (co_await send("GET", path, std::nullopt, Answer::Object)).toObject();
}

QCoro::Task<QJsonObject> VeluntApi::postJson(const QString &path, const QJsonObject &body)
{
    co_return (co_await send("POST", path, body, Answer::Object)).toObject();
}

QCoro::Task<QJsonObject> VeluntApi::patchJson(const QString &path, const QJsonObject &body)
{
    co_return (co_await send("PATCH", path, body, Answer::Object)).toObject();
}

QCoro::Task<QJsonObject> VeluntApi::deleteJson(const QString &path)
{
    co_return (co_await send("DELETE", path, std::nullopt, Answer::Object)).toObject();
}

QCoro::Task<QJsonArray> VeluntApi::getList(const QString &path)
{
    co_return (co_await send("GET", path, std::nullopt, Answer::List)).toArray();
}

QCoro::Task<QJsonArray> VeluntApi::postList(const QString &path, const QJsonObject &body)
{
    co_return (co_await send("POST", path, body, Answer::List)).toArray();
}

// Takes its arguments by value because a second attempt may need them long after the caller's
// references are gone.
QCoro::Task<QJsonValue> VeluntApi::send(
    QByteArray method, QString path, std::optional<QJsonObject> body, Answer answer)
{
    // A 401 from the refresh endpoint itself must not set off another refresh.
    const bool refreshItself = answer == Answer::Object && path == refreshPath;
    const auto attempt = [=, this] { return sendOnce(method, path, body, answer); };
    co_return co_await withRefreshRetry<QJsonValue>(attempt, !refreshItself);
}

QCoro::Task<QJsonValue> VeluntApi::sendOnce(
    QByteArray method, QString path, std::optional<QJsonObject> body, Answer answer)
{
    HttpAnswer reply = co_await exchange(method, path, body);
    co_return co_await resultOf(std::move(reply), answer);
}

// A plain function, not a coroutine: path and body are used up before it returns its task. No body
// sends an empty payload, while an empty object sends "{}".
QCoro::Task<HttpAnswer> VeluntApi::exchange(
    const QByteArray &method, const QString &path, const std::optional<QJsonObject> &body)
{
    QNetworkRequest request(resolve(path));
    _applyHeaders(request);
    const QByteArray payload
        = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray();
    return m_http.send(request, method, payload);
}

QCoro::Task<OrderedJsonObject> VeluntApi::getOrderedJson(const QString &path)
{
    co_return co_await sendOrdered("GET", path, std::nullopt);
}

QCoro::Task<OrderedJsonObject> VeluntApi::postOrderedJson(
    const QString &path, const QJsonObject &body)
{
    co_return co_await sendOrdered("POST", path, body);
}

QCoro::Task<OrderedJsonObject> VeluntApi::patchOrderedJson(
    const QString &path, const QJsonObject &body)
{
    co_return co_await sendOrdered("PATCH", path, body);
}

QCoro::Task<OrderedJsonObject> VeluntApi::sendOrdered(
    QByteArray method, QString path, std::optional<QJsonObject> body)
{
    const auto attempt = [=, this] { return sendOrderedOnce(method, path, body); };
    co_return co_await withRefreshRetry<OrderedJsonObject>(attempt);
}

QCoro::Task<OrderedJsonObject> VeluntApi::sendOrderedOnce(
    QByteArray method, QString path, std::optional<QJsonObject> body)
{
    HttpAnswer reply = co_await exchange(method, path, body);
    // Shares the bytes; the object is read from them as any answer is.
    const QByteArray text = reply.body;
    const QJsonValue answer = co_await resultOf(std::move(reply), Answer::Object);
    // Reached only for a 2xx answer, since resultOf throws for the others, so the key order is not
    // read from an error body.
    co_return OrderedJsonObject { answer.toObject(), JsonKeyOrder::read(text) };
}

QCoro::Task<QJsonValue> VeluntApi::resultOf(HttpAnswer reply, Answer answer)
{
    if (reply.failure)
        std::rethrow_exception(reply.failure);
    if (!reply.status)
        throw VeluntNetworkError(reply.errorString);
    const QJsonValue fallback
        = answer == Answer::List ? QJsonValue(QJsonArray()) : QJsonValue(QJsonObject());
    // Decoded before the status is checked, because an error's detail comes from the body. Bad
    // UTF-8 therefore throws VeluntFormatError whatever the status.
    const QJsonValue decoded = co_await decodeAnswer(std::move(reply.body), fallback);
    const int statusCode = *reply.status;
    if (statusCode < 200 || statusCode > 299)
        throw VeluntApiException(statusCode, detailOf(decoded), _retryAfter(reply.retryAfter));
    // An answer of another shape becomes an empty list here, whereas an object request wraps it:
    // 42 becomes {"data": 42}. An empty body gives an empty list or object through the fallback.
    if (answer == Answer::List)
        co_return decoded.isArray() ? decoded : QJsonValue(QJsonArray());
    co_return decoded.isObject() ? decoded
                                 : QJsonValue(QJsonObject { { QStringLiteral("data"), decoded } });
}

// Concurrent 401s share one refresh: a rotated refresh token must never be spent
// twice. A request whose 401 arrives after another request already refreshed
// simply retries with the new token.
QCoro::Task<bool> VeluntApi::refreshAfterUnauthorized(QString tokenSent)
{
    // Checked before the token comparison: setTokenPair puts the new token in memory before its
    // callback is done, and a waiter must also learn of a failure there.
    if (m_refreshing) {
        const bool refreshed = co_await qCoro(this, &VeluntApi::refreshFinished);
        if (!refreshed && m_refreshFailure)
            std::rethrow_exception(m_refreshFailure); // the refresh's own error
        co_return refreshed;
    }
    // Say two requests went out with token A and the first has refreshed to B. The second one's
    // late 401 finds B differing from A and retries without spending the refresh token.
    if (m_accessToken && !m_accessToken->isEmpty() && *m_accessToken != tokenSent)
        co_return true;
    co_return co_await _refreshTokens();
}

QCoro::Task<bool> VeluntApi::_refreshTokens()
{
    // Returns before the gate closes, so no refreshFinished follows; there is nobody waiting for
    // it.
    if (!m_refreshToken || m_refreshToken->isEmpty())
        co_return false;
    // Nothing suspends between the check of this flag in refreshAfterUnauthorized and this line,
    // so two callers cannot both start a refresh.
    m_refreshing = true;
    std::exception_ptr failure;
    bool refreshed = false;
    bool unavailable = false;
    try {
        refreshed = co_await tryRefresh();
    } catch (const std::exception &error) {
        // The server could not be asked, or the session store failed: the gate
        // opens all the same, and every waiter gives up with this error.
        failure = std::current_exception();
        unavailable = isServiceUnavailable(error);
    }
    // Both members are set before the signal: the waiters it wakes read m_refreshFailure, and one
    // that needs a new refresh must find the gate open. Success or refusal stores null, which
    // wipes an earlier failure.
    m_refreshFailure = failure;
    m_refreshing = false;
    Q_EMIT refreshFinished(refreshed);
    if (unavailable)
        Q_EMIT refreshUnavailable();
    // The caller that started the refresh gets the error from the local copy, as a newer refresh
    // may have replaced the member by now.
    if (failure)
        std::rethrow_exception(failure);
    co_return refreshed;
}

// Only the server's refusal of the refresh token ends the session; a refresh
// that fails any other way throws and keeps the tokens for the next try.
QCoro::Task<bool> VeluntApi::tryRefresh()
{
    QJsonObject body;
    body.insert(QStringLiteral("refresh_token"), *m_refreshToken);
    const QByteArray method("POST");
    QJsonValue answer;
    bool refused = false;
    try {
        // Uses sendOnce, not send, so that a 401 here cannot end up waiting for the very refresh
        // it belongs to.
        answer = co_await sendOnce(method, refreshPath, body, Answer::Object);
    } catch (const VeluntApiException &error) {
        if (error.statusCode != 400 && error.statusCode != 401)
            throw;
        // Only noted here, because C++ does not allow co_await inside a catch handler and the
        // session callback has to be awaited.
        refused = true;
    }
    if (!refused) {
        // fromJson throws when a token is missing, before anything is stored, so the old pair then
        // stays.
        co_await setTokenPair(TokenPair::fromJson(answer.toObject()));
        co_return true;
    }
    // Dropped before the callback is awaited, so a request sent while it runs carries no dead
    // token.
    m_accessToken.reset();
    m_refreshToken.reset();
    if (m_onSessionCleared)
        co_await m_onSessionCleared();
    co_return false;
}

bool VeluntApi::isPathSegment(const QString &id)
{
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..");
}

QString VeluntApi::pathSegment(const QString &id)
{
    // QUrl decodes "%2E" back to "." and drops dot segments when the request
    // goes out, so no encoding keeps these in their path: they never reach it.
    if (!isPathSegment(id))
        throw VeluntFormatError(QStringLiteral("\"%1\" cannot be used as an id in a path").arg(id));
    // A slash is encoded too, which keeps the id one segment: "a/b c" becomes "a%2Fb%20c".
    return QString::fromLatin1(QUrl::toPercentEncoding(id, "!~*'()"));
}

QUrl VeluntApi::eventsWebSocketUri(const QString &key) const
{
    QUrl uri = m_baseUri;
    uri.setScheme(m_baseUri.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                               : QStringLiteral("ws"));
    // The base's whole path is replaced, so an "/api/" in it is gone. StrictMode takes the text as
    // already encoded; the default mode would turn "%2F" into "%252F".
    uri.setPath(QStringLiteral("/ws/events/") + pathSegment(key), QUrl::StrictMode);
    uri.setQuery(QString());
    uri.setFragment(QString());
    return uri;
}

// A snapshot of the current token: after a refresh, the headers must be fetched again for the next
// handshake.
QMap<QByteArray, QByteArray> VeluntApi::webSocketHeaders() const
{
    QMap<QByteArray, QByteArray> headers { { "user-agent", userAgent().toUtf8() },
        { "X-Velunt-Device-Id", m_deviceId.toUtf8() } };
    if (m_accessToken)
        headers.insert("authorization", "Bearer " + m_accessToken->toUtf8());
    return headers;
}
