/*
 * Builds the path and JSON body of each call request, awaits the transport and decodes the answer
 * into call records. The coroutines take their arguments by value, since a reference could dangle
 * once the caller has gone on during a suspension. The path and body builders are plain functions
 * that send nothing.
 */
#include "features/calls/call_api.h"

#include "services/json_decode.h"

#include <QUrlQuery>

namespace {

// The tail brings its own leading slash: id "c1" with "/join" gives "/calls/c1/join".
QString callPath(const QString &callId, const char *tail)
{
    return QStringLiteral("/calls/") + VeluntApi::pathSegment(callId) + QLatin1String(tail);
}

QString chatCallPath(const QString &chatId, const char *tail)
{
    return QStringLiteral("/calls/chats/") + VeluntApi::pathSegment(chatId) + QLatin1String(tail);
}

// A form query component: unreserved characters stay, a space becomes "+".
QString formComponent(const QString &value)
{
    // Spaces are left out of the encoding so that the replace finds them, while a real plus is
    // already "%2B" by then: "a b+c" becomes "a+b%2Bc".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(" ")))
        .replace(QLatin1Char(' '), QLatin1Char('+'));
}

} // namespace

QCoro::Task<VeluntCallSession> CallApi::activeCallForChat(QString chatId)
{
    co_return VeluntCallSession::fromJson(co_await m_api.getJson(chatCallPath(chatId, "/active")));
}

QCoro::Task<VeluntCallSession> CallApi::startCall(QString chatId, QString kind, bool videoEnabled)
{
    const QJsonObject body { { QStringLiteral("kind"), kind },
        { QStringLiteral("audio_muted"), false }, { QStringLiteral("video_enabled"), videoEnabled },
        { QStringLiteral("invite_user_ids"), QJsonArray() } };
    // The empty tail posts to the chat's own call path.
    co_return VeluntCallSession::fromJson(co_await m_api.postJson(chatCallPath(chatId, ""), body));
}

QCoro::Task<VeluntCallSession> CallApi::joinCall(QString callId, bool videoEnabled)
{
    const QJsonObject body { { QStringLiteral("audio_muted"), false },
        { QStringLiteral("video_enabled"), videoEnabled } };
    co_return VeluntCallSession::fromJson(co_await m_api.postJson(callPath(callId, "/join"), body));
}

QCoro::Task<VeluntCallSession> CallApi::leaveCall(QString callId, bool endForAll)
{
    const QJsonObject body { { QStringLiteral("end_for_all"), endForAll } };
    co_return VeluntCallSession::fromJson(
        co_await m_api.postJson(callPath(callId, "/leave"), body));
}

// Tests whether a value is given, not whether it is true: audioMuted set to false alone yields
// {"audio_muted": false}, and an empty change yields {}.
QJsonObject CallApi::stateChangeBody(const CallStateChange &change)
{
    QJsonObject body;
    if (change.audioMuted)
        body.insert(QStringLiteral("audio_muted"), *change.audioMuted);
    if (change.videoEnabled)
        body.insert(QStringLiteral("video_enabled"), *change.videoEnabled);
    if (change.screenSharing)
        body.insert(QStringLiteral("screen_sharing"), *change.screenSharing);
    return body;
}

QCoro::Task<VeluntCallSession> CallApi::updateCallState(QString callId, CallStateChange change)
{
    co_return VeluntCallSession::fromJson(
        co_await m_api.patchJson(callPath(callId, "/state"), stateChangeBody(change)));
}

QCoro::Task<VeluntCallSignal> CallApi::sendCallSignal(
    QString callId, QJsonObject payload, QString signalType, std::optional<QString> targetUserId)
{
    // Without a target the key is still sent, as an explicit null.
    const QJsonObject body { { QStringLiteral("signal_type"), signalType },
        { QStringLiteral("payload"), payload },
        { QStringLiteral("target_user_id"),
            targetUserId ? QJsonValue(*targetUserId) : QJsonValue(QJsonValue::Null) } };
    co_return VeluntCallSignal::fromJson(
        co_await m_api.postJson(callPath(callId, "/signal"), body));
}

// For call "c1" and last id "s9" this gives "/calls/c1/signals?limit=200&after_id=s9". An empty id
// counts as none, so the request then carries no position.
QString CallApi::callSignalsPath(const QString &callId, const std::optional<QString> &afterId)
{
    QString path = callPath(callId, "/signals?") + QStringLiteral("limit=%1").arg(signalPageSize);
    if (afterId && !afterId->isEmpty())
        path += QStringLiteral("&after_id=") + formComponent(*afterId);
    return path;
}

QCoro::Task<QList<VeluntCallSignal>> CallApi::callSignals(
    QString callId, std::optional<QString> afterId)
{
    co_return VeluntJson::decodeList<VeluntCallSignal>(
        co_await m_api.getList(callSignalsPath(callId, afterId)));
}

QCoro::Task<QJsonObject> CallApi::callIceConfig()
{
    // Handed on undecoded; VeluntCallMediaController::normalizeIceConfig picks out the servers.
    co_return co_await m_api.getJson(QStringLiteral("/calls/ice"));
}
