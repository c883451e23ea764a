#pragma once

#include "core/session.h"
#include "core/store.h"
#include "features/calls/call_api.h"
#include "features/calls/call_media_controller.h"
#include "realtime/realtime_hub.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// Audio and video calls: the live call of each chat, the signals received per
// call, and the operations of the call strip. Media is the controller's job;
// this store tells it which session to serve and hands it every signal.
class CallStore : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each area's store belongs to VeluntState")
    Q_PROPERTY(bool callBusy READ callBusy NOTIFY viewChanged)
    Q_PROPERTY(QString callNotice READ callNotice NOTIFY viewChanged)
    // The chat the notice is about; empty when it concerns no one chat.
    Q_PROPERTY(QString callNoticeChatId READ callNoticeChatId NOTIFY viewChanged)
    Q_PROPERTY(VeluntCallMediaController *callMedia READ callMedia CONSTANT)
    // Each live call's callView, by chat id.
    Q_PROPERTY(QVariantMap callViews READ callViews NOTIFY viewChanged)

public:
    // At most this many signals are kept per call.
    static constexpr qsizetype keptSignals = 200;

    CallStore(VeluntSession &session, RealtimeHub &realtime, std::shared_ptr<RtcEngine> engine,
        VeluntCallMediaController::PermissionRequest permissions = {}, QObject *parent = nullptr);

    bool callBusy() const { return m_callBusy; }
    QString callNotice() const { return m_callNotice; }
    QString callNoticeChatId() const { return m_callNoticeChatId; }
    VeluntCallMediaController *callMedia() const { return m_media; }
    QMap<QString, QString> lastCallSignalBySession() const { return m_lastCallSignalBySession; }

    std::optional<VeluntCallSession> activeCallForChat(const QString &chatId) const;
    QList<VeluntCallSignal> callSignalsFor(const QString &callId) const;

    QCoro::Task<> refreshActiveCall(QString chatId);
    QCoro::Task<> startChatCall(QString chatId, bool video);
    QCoro::Task<> joinChatCall(QString chatId);
    QCoro::Task<> leaveChatCall(QString chatId, bool endForAll);
    QCoro::Task<> toggleCallAudio(QString chatId);
    QCoro::Task<> toggleCallVideo(QString chatId);
    QCoro::Task<> toggleCallScreenShare(QString chatId);
    void _applyRealtimeCallEvent(const QJsonObject &event);
    // Before a sign-out: the server hears that I left every call I am in,
    // so the others do not wait for me. Failures are ignored.
    QCoro::Task<> leaveJoinedCalls();
    // After a sign-out: no calls, no signals, no notice, and no media.
    void resetToSignedOut() override;
    void dispose();

    // For the call strip: the chat's call as a plain map (empty without one),
    // with "joined", "joinedCount", "total", "signalCount", "isOwner", the
    // media's "mediaState" while I am in the call here, and my participant's
    // "audioMuted", "videoEnabled", "screenSharing".
    Q_INVOKABLE QVariantMap callView(const QString &chatId) const;
    QVariantMap callViews() const;
    Q_INVOKABLE void startCall(const QString &chatId, bool video) { startChatCall(chatId, video); }
    Q_INVOKABLE void joinCall(const QString &chatId) { joinChatCall(chatId); }
    Q_INVOKABLE void leaveCall(const QString &chatId, bool endForAll)
    {
        leaveChatCall(chatId, endForAll);
    }
    Q_INVOKABLE void toggleAudio(const QString &chatId) { toggleCallAudio(chatId); }
    Q_INVOKABLE void toggleVideo(const QString &chatId) { toggleCallVideo(chatId); }
    Q_INVOKABLE void toggleScreenShare(const QString &chatId) { toggleCallScreenShare(chatId); }

Q_SIGNALS:
    // Every event whose type begins "call.", from either channel.
    void realtimeCallEvent(const QJsonObject &event);

private:
    enum class Setting { Audio, Video, Screen };

    // Where an operation began: it stops at its next wait when the store was
    // destroyed or reset for a sign-out meanwhile, so a late answer never
    // brings back a call of a user who is gone.
    struct Epoch
    {
        QPointer<const CallStore> store;
        quint64 generation = 0;
        bool current() const { return store && store->m_generation == generation; }
    };
    Epoch epoch() const { return { this, m_generation }; }

    std::optional<QString> myId() const;
    bool iHaveJoined(const VeluntCallSession &call) const;
    // Whether the chat's call, as this device knows it now, is callId with me in it.
    bool stillJoined(const QString &chatId, const QString &callId) const;
    bool mediaServes(const QString &callId) const;
    void _applyCallSession(const VeluntCallSession &session, bool syncMedia = true);
    VeluntCallSession withMyLastWord(VeluntCallSession session) const;
    void rememberLeft(const QString &callId);
    void forgetMyLastWord(const QString &callId);
    void confirmSwitch(
        const QString &callId, const CallStateChange &change, const VeluntCallSession &answer);
    QCoro::Task<> _activateCallMedia(VeluntCallSession session,
        std::optional<QJsonObject> iceConfig = std::nullopt, bool preferVideo = false);
    QCoro::Task<> activateCall(QString chatId, std::function<QCoro::Task<VeluntCallSession>()> ask,
        bool video, QString successKey, QString failurePrefix, bool endForAllOnRollback);
    QCoro::Task<> catchUp(QString callId);
    QCoro::Task<> skipSignalHistory(QString callId);
    // The id of the last signal received for the call, where catch-up goes on.
    std::optional<QString> signalPosition(const QString &callId) const;
    QCoro::Task<> leaveQuietly(QString callId);
    QCoro::Task<std::optional<QString>> _rollbackFailedCallActivation(
        VeluntCallSession session, bool endForAll = false);
    void _rememberCallSignal(const VeluntCallSignal &signal);
    bool storeSignal(const VeluntCallSignal &signal);
    void forgetReplay(const QString &callId);
    QCoro::Task<> toggle(QString chatId, Setting setting);
    QCoro::Task<> activateInBackground(VeluntCallSession session);
    void setNotice(const QString &notice, const QString &chatId = {});
    // A channel opened again after a call lookup failed: the service answers
    // again, so the call is looked up anew rather than left unknown.
    QCoro::Task<> lookUpAgainIfUnavailable();

    VeluntSession &m_session;
    CallApi m_api;
    VeluntCallMediaController *m_media = nullptr;
    bool m_callBusy = false;
    QString m_callNotice;
    QString m_callNoticeChatId;
    // The notice says the call of its chat could not be looked up.
    bool m_lookupFailed = false;
    QHash<QString, VeluntCallSession> m_activeCallsByChat;
    QHash<QString, QList<VeluntCallSignal>> m_callSignalsBySession;
    QMap<QString, QString> m_lastCallSignalBySession;
    // My last word per call, which older snapshots must not undo: my switches
    // as asked or confirmed, the calls I left here, the calls that ended.
    QHash<QString, CallStateChange> m_mySwitches;
    QSet<QString> m_leftCalls;
    QSet<QString> m_endedCalls;
    // How many snapshots of each chat's call were applied: a lookup answer
    // counts only when none came while it was under way.
    QHash<QString, quint64> m_callNews;
    // Calls whose signals so far this run has set aside as history.
    QSet<QString> m_historySkipped;
    quint64 m_generation = 0;
};
