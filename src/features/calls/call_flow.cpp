// The call operations: start, join, leave, switches, activation and catch-up.
#include "features/calls/call_store.h"

#include "services/errors.h"

namespace {

bool isLocalChat(const QString &chatId)
{
    return chatId.startsWith(QLatin1String("local-"));
}

} // namespace

QCoro::Task<> CallStore::refreshActiveCall(QString chatId)
{
    if (!m_session.signedIn() || isLocalChat(chatId))
        co_return;
    const Epoch began = epoch();
    // Every change of a call reaches us as an event or an answer; a lookup
    // that was under way meanwhile may describe the call from before it.
    const quint64 newsBefore = m_callNews.value(chatId);
    try {
        const VeluntCallSession session = co_await m_api.activeCallForChat(chatId);
        if (!began.current())
            co_return;
        if (m_callNews.value(chatId) == newsBefore)
            _applyCallSession(session, false);
        setNotice({});
    } catch (const std::exception &error) {
        if (!began.current())
            co_return;
        setNotice(QStringLiteral("Call status unavailable: ") + errorText(error), chatId);
        m_lookupFailed = true;
    }
    m_callBusy = false;
    notifyListeners();
}

QCoro::Task<> CallStore::startChatCall(QString chatId, bool video)
{
    if (!m_session.signedIn() || isLocalChat(chatId)) {
        setNotice(m_session.t(QStringLiteral("callNeedsServerChat")), chatId);
        notifyListeners();
        co_return;
    }
    const QString kind = video ? QStringLiteral("video") : QStringLiteral("audio");
    const auto start = [this, chatId, kind, video] { return m_api.startCall(chatId, kind, video); };
    co_await activateCall(chatId, start, video,
        video ? QStringLiteral("videoCallStarted") : QStringLiteral("audioCallStarted"),
        QStringLiteral("Call failed: "), true);
}

QCoro::Task<> CallStore::joinChatCall(QString chatId)
{
    const std::optional<VeluntCallSession> call = activeCallForChat(chatId);
    if (!call || call->id.isEmpty())
        co_return;
    const bool video = call->kind == QLatin1String("video");
    // The server may still count me in from before a restart. Leaving first
    // makes the others close their connection to the device that is gone and
    // open a new one to this one.
    const bool leftOver = iHaveJoined(*call) && !mediaServes(call->id);
    const auto join
        = [this, callId = call->id, video, leftOver]() -> QCoro::Task<VeluntCallSession> {
        if (leftOver)
            co_await leaveQuietly(callId); // the join below says whether the call is still there
        co_await skipSignalHistory(callId);
        co_return co_await m_api.joinCall(callId, video);
    };
    co_await activateCall(
        chatId, join, video, QStringLiteral("callJoined"), QStringLiteral("Join failed: "), false);
}

// Asks the service to start or join, then brings up the media; a failure after
// the service said yes takes the call back there too. The busy flag covers it all.
QCoro::Task<> CallStore::activateCall(QString chatId,
    std::function<QCoro::Task<VeluntCallSession>()> ask, bool video, QString successKey,
    QString failurePrefix, bool endForAllOnRollback)
{
    m_callBusy = true;
    notifyListeners();
    const Epoch began = epoch();
    std::optional<VeluntCallSession> activated;
    std::optional<QString> failure;
    try {
        const QJsonObject ice = co_await m_api.callIceConfig();
        if (!began.current())
            co_return;
        activated = co_await ask();
        if (!began.current())
            co_return;
        forgetMyLastWord(activated->id); // a new join starts from its own answer
        _applyCallSession(*activated, false);
        co_await _activateCallMedia(*activated, ice, video);
        if (!began.current())
            co_return;
        setNotice(m_session.t(successKey), chatId);
    } catch (const std::exception &error) {
        failure = failurePrefix + errorText(error);
    }
    if (!began.current())
        co_return;
    if (failure) {
        if (activated) {
            const std::optional<QString> rollback
                = co_await _rollbackFailedCallActivation(*activated, endForAllOnRollback);
            if (!began.current())
                co_return;
            if (rollback)
                *failure += QStringLiteral("; rollback failed: ") + *rollback;
        }
        setNotice(*failure, chatId);
    }
    m_callBusy = false;
    notifyListeners();
}

QCoro::Task<> CallStore::leaveChatCall(QString chatId, bool endForAll)
{
    const std::optional<VeluntCallSession> call = activeCallForChat(chatId);
    if (!call || call->id.isEmpty())
        co_return;
    m_callBusy = true;
    notifyListeners();
    const Epoch began = epoch();
    try {
        const VeluntCallSession answer = co_await m_api.leaveCall(call->id, endForAll);
        if (!began.current())
            co_return;
        rememberLeft(call->id);
        _applyCallSession(answer);
        co_await m_media->endCall(call->id);
        if (!began.current())
            co_return;
        forgetReplay(call->id);
        setNotice(m_session.t(QStringLiteral("callEnded")), chatId);
    } catch (const std::exception &error) {
        if (!began.current())
            co_return;
        setNotice(QStringLiteral("Leave failed: ") + errorText(error), chatId);
    }
    m_callBusy = false;
    notifyListeners();
}

QCoro::Task<> CallStore::leaveJoinedCalls()
{
    QStringList joined;
    for (const VeluntCallSession &call : std::as_const(m_activeCallsByChat)) {
        if (iHaveJoined(call))
            joined.append(call.id);
    }
    for (const QString &callId : std::as_const(joined))
        co_await leaveQuietly(callId); // the sign-out goes on all the same
}

// Leaves without a word when the server is unreachable or refuses.
QCoro::Task<> CallStore::leaveQuietly(QString callId)
{
    try {
        co_await m_api.leaveCall(callId, false);
    } catch (const std::exception &) { }
}

QCoro::Task<> CallStore::toggleCallAudio(QString chatId)
{
    return toggle(chatId, Setting::Audio);
}

QCoro::Task<> CallStore::toggleCallVideo(QString chatId)
{
    return toggle(chatId, Setting::Video);
}

QCoro::Task<> CallStore::toggleCallScreenShare(QString chatId)
{
    return toggle(chatId, Setting::Screen);
}

// The new value comes from the server's last word on my participant.
QCoro::Task<> CallStore::toggle(QString chatId, Setting setting)
{
    const std::optional<VeluntCallSession> call = activeCallForChat(chatId);
    const auto me = call ? call->participantFor(myId()) : std::nullopt;
    if (!me)
        co_return;
    m_callBusy = true;
    notifyListeners();
    const Epoch began = epoch();
    CallStateChange change;
    QString prefix;
    // Until the server answers, the switch as asked is my last word: a
    // snapshot arriving meanwhile must not turn the media back.
    const CallStateChange confirmedBefore = m_mySwitches.value(call->id);
    try {
        if (setting == Setting::Audio) {
            prefix = QStringLiteral("Audio state failed: ");
            change.audioMuted = !me->audioMuted;
            m_mySwitches[call->id].audioMuted = change.audioMuted;
            co_await m_media->setAudioMuted(*change.audioMuted);
        } else if (setting == Setting::Video) {
            prefix = QStringLiteral("Video state failed: ");
            change.videoEnabled = !me->videoEnabled;
            m_mySwitches[call->id].videoEnabled = change.videoEnabled;
            co_await m_media->setVideoEnabled(*change.videoEnabled);
        } else {
            prefix = QStringLiteral("Screen state failed: ");
            change.screenSharing = !me->screenSharing;
            m_mySwitches[call->id].screenSharing = change.screenSharing;
            co_await m_media->setScreenSharing(*change.screenSharing);
        }
        const VeluntCallSession answer = co_await m_api.updateCallState(call->id, change);
        if (!began.current())
            co_return;
        confirmSwitch(call->id, change, answer);
        _applyCallSession(answer);
    } catch (const std::exception &error) {
        if (!began.current())
            co_return;
        if (m_mySwitches.contains(call->id))
            m_mySwitches.insert(call->id, confirmedBefore);
        setNotice(prefix + errorText(error), chatId);
    }
    m_callBusy = false;
    notifyListeners();
}

// The server's answer is the truth for the switch it was asked about.
void CallStore::confirmSwitch(
    const QString &callId, const CallStateChange &change, const VeluntCallSession &answer)
{
    const auto me = answer.participantFor(myId());
    if (!me || !m_mySwitches.contains(callId))
        return;
    CallStateChange &confirmed = m_mySwitches[callId];
    if (change.audioMuted)
        confirmed.audioMuted = me->audioMuted;
    if (change.videoEnabled)
        confirmed.videoEnabled = me->videoEnabled;
    if (change.screenSharing)
        confirmed.screenSharing = me->screenSharing;
}

QCoro::Task<> CallStore::_activateCallMedia(
    VeluntCallSession session, std::optional<QJsonObject> iceConfig, bool preferVideo)
{
    const std::optional<QString> me = myId();
    const auto participant = session.participantFor(me);
    if (!me || !participant || !participant->joined())
        co_return;
    const Epoch began = epoch();
    const QString callId = session.id;
    if (!iceConfig) {
        iceConfig = co_await m_api.callIceConfig();
        // A leave or the call's end may have come while the ICE servers were
        // asked for: the snapshot that started this is older news then.
        if (!began.current() || !stillJoined(session.chatId, callId))
            co_return;
    }
    VeluntCallMediaController::SendSignal sendSignal
        = [this, callId](QString target, QString type, QJsonObject payload) -> QCoro::Task<> {
        co_await m_api.sendCallSignal(callId, payload, type, target);
    };
    co_await m_media->syncCall(
        session, *me, *iceConfig, preferVideo, participant->audioMuted, std::move(sendSignal));
    if (!began.current())
        co_return;
    co_await catchUp(callId);
    if (!began.current())
        co_return;
    const QList<VeluntCallSignal> stored = callSignalsFor(callId);
    for (const VeluntCallSignal &signal : stored) {
        co_await m_media->handleSignal(signal);
        if (!began.current())
            co_return;
    }
}

// Fetches the signals after the last remembered one; a failure is ignored, the
// replay still runs over what is stored.
QCoro::Task<> CallStore::catchUp(QString callId)
{
    const Epoch began = epoch();
    try {
        const QList<VeluntCallSignal> received
            = co_await m_api.callSignals(callId, signalPosition(callId));
        if (!began.current())
            co_return;
        for (const VeluntCallSignal &signal : received) {
            if (storeSignal(signal))
                _rememberCallSignal(signal);
        }
    } catch (const std::exception &) { }
}

// Whatever was signalled in a call before this device joins it was meant for
// connections that no longer exist: an earlier join of mine, before a restart
// or on another device. Replayed into new connections, an old answer or
// candidate would break them, so the catch-up starts after it. Pages of the
// full size mean more may follow; a failure leaves the position as it was.
QCoro::Task<> CallStore::skipSignalHistory(QString callId)
{
    constexpr int maxPages = 50;
    const Epoch began = epoch();
    m_historySkipped.insert(callId);
    forgetReplay(callId);
    try {
        for (int page = 0; page < maxPages; ++page) {
            const QList<VeluntCallSignal> history
                = co_await m_api.callSignals(callId, signalPosition(callId));
            if (!began.current() || history.isEmpty())
                co_return;
            _rememberCallSignal(history.last());
            if (history.size() < keptSignals)
                co_return;
        }
    } catch (const std::exception &) { }
}

// The stored signals belong to the connections just closed: a later join must
// not replay them into new ones. The catch-up position stays, so a join asks
// only for what came after.
void CallStore::forgetReplay(const QString &callId)
{
    m_callSignalsBySession.remove(callId);
}

QCoro::Task<std::optional<QString>> CallStore::_rollbackFailedCallActivation(
    VeluntCallSession session, bool endForAll)
{
    const Epoch began = epoch();
    std::optional<QString> failure;
    try {
        const VeluntCallSession answer = co_await m_api.leaveCall(session.id, endForAll);
        if (!began.current())
            co_return failure;
        rememberLeft(session.id);
        _applyCallSession(answer, false);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!began.current())
        co_return failure;
    co_await m_media->endCall(session.id);
    co_return failure;
}
