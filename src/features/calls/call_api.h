#pragma once

#include "features/calls/call_records.h"
#include "services/velunt_api.h"

#include <optional>

// The settings a participant changes during a call; only those given are sent.
struct CallStateChange
{
    std::optional<bool> audioMuted;
    std::optional<bool> videoEnabled;
    std::optional<bool> screenSharing;
};

// The call endpoints. Holds the transport by reference: keep it alive while
// its requests run.
class CallApi
{
public:
    // At most this many signals come with one catch-up request.
    static constexpr int signalPageSize = 200;

    explicit CallApi(VeluntApi &api)
        : m_api(api)
    { }

    QCoro::Task<VeluntCallSession> activeCallForChat(QString chatId);
    QCoro::Task<VeluntCallSession> startCall(QString chatId, QString kind, bool videoEnabled);
    QCoro::Task<VeluntCallSession> joinCall(QString callId, bool videoEnabled);
    QCoro::Task<VeluntCallSession> leaveCall(QString callId, bool endForAll);
    QCoro::Task<VeluntCallSession> updateCallState(QString callId, CallStateChange change);
    QCoro::Task<VeluntCallSignal> sendCallSignal(QString callId, QJsonObject payload,
        QString signalType, std::optional<QString> targetUserId);
    QCoro::Task<QList<VeluntCallSignal>> callSignals(
        QString callId, std::optional<QString> afterId);
    QCoro::Task<QJsonObject> callIceConfig();

    // The path and query of the catch-up request.
    static QString callSignalsPath(const QString &callId, const std::optional<QString> &afterId);
    static QJsonObject stateChangeBody(const CallStateChange &change);

private:
    VeluntApi &m_api;
};
