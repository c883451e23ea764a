#pragma once

#include "services/errors.h"
#include "services/file_transfer.h"
#include "services/http_thread.h"
#include "services/json_key_order.h"
#include "services/token_pair.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QNetworkRequest;

// The client of the Velunt server's HTTPS interface: JSON and list requests with
// the shared headers, error decoding and a single-flight token refresh on 401.
// Each area's endpoints (in its feature folder) build a path and a body, call one
// of the generic requests and decode the answer into that area's records.
class VeluntApi : public QObject
{
    Q_OBJECT

public:
    using TokensChanged = std::function<QCoro::Task<>(QString deviceId, TokenPair pair)>;
    using SessionCleared = std::function<QCoro::Task<>()>;
    // A transfer's progress as a fraction from 0.0 to 1.0.
    using Progress = std::function<void(double)>;

    VeluntApi(const QString &serverBaseUrl, TokensChanged onTokensChanged,
        SessionCleared onSessionCleared, QObject *parent = nullptr);

    QUrl baseUri() const { return m_baseUri; }
    QString deviceId() const { return m_deviceId; }
    std::optional<QString> accessToken() const { return m_accessToken; }
    std::optional<QString> refreshToken() const { return m_refreshToken; }

    // Generic requests. Errors: VeluntApiException for answers outside 200..299,
    // VeluntNetworkError when the server cannot be reached, VeluntFormatError for
    // bad UTF-8.
    QCoro::Task<QJsonObject> getJson(const QString &path);
    QCoro::Task<QJsonObject> postJson(const QString &path, const QJsonObject &body);
    QCoro::Task<QJsonObject> patchJson(const QString &path, const QJsonObject &body);
    QCoro::Task<QJsonObject> deleteJson(const QString &path);
    QCoro::Task<QJsonArray> getList(const QString &path);
    QCoro::Task<QJsonArray> postList(const QString &path, const QJsonObject &body);
    // The same object answers with the key order of their text, for records
    // whose maps keep the service's order.
    QCoro::Task<OrderedJsonObject> getOrderedJson(const QString &path);
    QCoro::Task<OrderedJsonObject> postOrderedJson(const QString &path, const QJsonObject &body);
    QCoro::Task<OrderedJsonObject> patchOrderedJson(const QString &path, const QJsonObject &body);

    // File transfer, neither direction holding the file in memory. An attempt
    // answered 401 is made once more after a successful token refresh (an
    // upload then reads its file from the start again). Local file and disk
    // failures are VeluntIoError.
    //
    // Uploads one local file as the multipart part "upload" after the text
    // fields; the answer is the server's object (non-object answers as {"data": ...}).
    QCoro::Task<QJsonObject> _sendMultipartFile(
        QString path, QString filePath, MultipartFields fields, Progress onProgress);
    QCoro::Task<QJsonObject> _sendMultipartFileOnce(
        QString path, QString filePath, MultipartFields fields, Progress onProgress);
    // Saves the answer's bytes in directory under a safe, unused name made from
    // suggestedName (see _uniqueDownloadFile) and answers the file's full path.
    // A failed download leaves no file.
    QCoro::Task<QString> _downloadToFile(
        QString path, QString directory, QString suggestedName, Progress onProgress);
    QCoro::Task<QString> _downloadToFileOnce(
        QString path, QString directory, QString suggestedName, Progress onProgress);

    // Stores both tokens, then hands them with the device id to onTokensChanged.
    QCoro::Task<> setTokenPair(TokenPair pair);
    // A blank id leaves the current one unchanged.
    void setDeviceId(const QString &id);
    // Forgets both tokens (the session ended); the device id stays.
    void clearTokens();

    // One leading "/" is dropped and the rest resolved against the base URI.
    QUrl resolve(const QString &path) const;
    void _applyHeaders(QNetworkRequest &request, bool json = true) const;

    static QString _newDeviceId();
    static QString userAgent();
    static QStringList _stringList(const QJsonValue &value);
    static QList<QJsonObject> _mapList(const QJsonValue &value);
    // Blank text gives fallback; else the JSON value of the text; else the text.
    static QJsonValue _decodeResponseBody(const QString &text, const QJsonValue &fallback);
    // The "retry-after" header as whole seconds; nothing when it is not a number.
    static std::optional<std::chrono::seconds> _retryAfter(const QByteArray &headerValue);

    // An id as one path segment: everything but ASCII letters, digits and
    // - _ . ! ~ * ' ( ) is percent-encoded. An empty id, "." and ".." throw
    // VeluntFormatError: URLs resolve them as dot segments (encoded or not),
    // so the request would reach another path.
    static QString pathSegment(const QString &id);
    // Whether pathSegment accepts the id.
    static bool isPathSegment(const QString &id);

    // The server's "/ws/events/<key>" with ws or wss; the API path is not part of it.
    QUrl eventsWebSocketUri(const QString &key) const;
    QMap<QByteArray, QByteArray> webSocketHeaders() const;

    // After the server answered 401 to a request sent with tokenSent (also a
    // WebSocket handshake): makes sure a newer access token is in place, all
    // callers sharing one refresh. True when there is one to retry with; false
    // when there is no refresh token or the server refused it (400 or 401), in
    // which case the tokens are dropped and onSessionCleared runs. Any other
    // failure of the refresh (network, 5xx, a failing store) is thrown and the
    // tokens stay: an outage does not end the session.
    QCoro::Task<bool> refreshAfterUnauthorized(QString tokenSent);

Q_SIGNALS:
    void refreshFinished(bool refreshed);
    // A refresh could not reach the server or was not served (see
    // isServiceUnavailable); the tokens were kept.
    void refreshUnavailable();

private:
    enum class Answer { Object, List };

    // Runs attempt (a call that answers a fresh task); when the server answers
    // it 401 and retriable holds, makes sure a newer token is in place and runs
    // it once more.
    template <typename Result, typename Attempt>
    QCoro::Task<Result> withRefreshRetry(Attempt attempt, bool retriable = true);
    QCoro::Task<QJsonValue> send(
        QByteArray method, QString path, std::optional<QJsonObject> body, Answer answer);
    QCoro::Task<QJsonValue> sendOnce(
        QByteArray method, QString path, std::optional<QJsonObject> body, Answer answer);
    QCoro::Task<OrderedJsonObject> sendOrdered(
        QByteArray method, QString path, std::optional<QJsonObject> body);
    QCoro::Task<OrderedJsonObject> sendOrderedOnce(
        QByteArray method, QString path, std::optional<QJsonObject> body);
    // One request as it goes on the wire: headers, the body as compact JSON.
    QCoro::Task<HttpAnswer> exchange(
        const QByteArray &method, const QString &path, const std::optional<QJsonObject> &body);
    // The decoded answer of a request, or the error it stands for.
    QCoro::Task<QJsonValue> resultOf(HttpAnswer reply, Answer answer);
    QCoro::Task<bool> _refreshTokens();
    QCoro::Task<bool> tryRefresh();

    QUrl m_baseUri;
    QString m_deviceId;
    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    TokensChanged m_onTokensChanged;
    SessionCleared m_onSessionCleared;
    bool m_refreshing = false;
    std::exception_ptr m_refreshFailure;
    HttpThread m_http;
};

template <typename Result, typename Attempt>
QCoro::Task<Result> VeluntApi::withRefreshRetry(Attempt attempt, bool retriable)
{
    const QString tokenSent = m_accessToken.value_or(QString());
    std::optional<VeluntApiException> unauthorized;
    try {
        co_return co_await attempt();
    } catch (const VeluntApiException &error) {
        if (error.statusCode != 401 || !retriable)
            throw;
        unauthorized = error;
    }
    if (!co_await refreshAfterUnauthorized(tokenSent))
        throw *unauthorized;
    co_return co_await attempt();
}
