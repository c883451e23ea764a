/*
 * Keeps the call of each chat in step with the server and drives the media controller for the
 * calls this user has joined. Realtime events enter at _applyRealtimeCallEvent: a signal is stored
 * and handed to the controller, while a session goes through _applyCallSession. There my own
 * participant is first corrected by what this device knows, so the views and the media work from
 * the same record. Calls are kept by chat id; signals, leaves, switches and ended marks by call
 * id. callView then combines the stored call with the controller's state.
 */
#include "features/calls/call_store.h"

#include "services/errors.h"
#include "services/rtc_engine_loader.h"

CallStore::CallStore(VeluntSession &session, RealtimeHub &realtime,
    std::shared_ptr<RtcEngine> engine, VeluntCallMediaController::PermissionRequest permissions,
    QObject *parent)
    : VeluntStore(parent)
    , m_session(session)
    , m_api(session.api())
    , m_media(new VeluntCallMediaController(
          engine ? std::move(engine) : loadedOnFirstUseGstEngine(), std::move(permissions), this))
{
    realtime.subscribe(RealtimeHub::Source::EitherChannel, QStringLiteral("call."), this,
        [this](const QJsonObject &event) { Q_EMIT realtimeCallEvent(event); });
    // Qt runs direct connections in the order they were made, so a listener that connects to this
    // signal later finds the event already applied here.
    connect(this, &CallStore::realtimeCallEvent, this, &CallStore::_applyRealtimeCallEvent);
    realtime.addResync(RealtimeHub::Source::EitherChannel, this,
        [this](QString) { return lookUpAgainIfUnavailable(); });
    // The controller's own changes reach the views that read the calls.
    connect(m_media, &VeluntStore::changed, this, &VeluntStore::notifyListeners);
}

// A user with an empty id counts as no user, so an empty id is never compared with participants or
// owners.
std::optional<QString> CallStore::myId() const
{
    const auto &user = m_session.user();
    if (!user || user->id.isEmpty())
        return std::nullopt;
    return user->id;
}

// Goes by the session record alone: it can be true for a join made before a restart, which has no
// media here. mediaServes answers that other half.
bool CallStore::iHaveJoined(const VeluntCallSession &call) const
{
    const auto me = call.participantFor(myId());
    return me && me->joined();
}

// Compares the call id too, because the chat may hold a newer call by the time a caller asks about
// the one it knew.
bool CallStore::stillJoined(const QString &chatId, const QString &callId) const
{
    const std::optional<VeluntCallSession> current = activeCallForChat(chatId);
    return current && current->id == callId && iHaveJoined(*current);
}

bool CallStore::mediaServes(const QString &callId) const
{
    const std::optional<VeluntCallSession> served = m_media->call();
    return served && served->id == callId;
}

std::optional<VeluntCallSession> CallStore::activeCallForChat(const QString &chatId) const
{
    const auto found = m_activeCallsByChat.constFind(chatId);
    if (found == m_activeCallsByChat.cend())
        return std::nullopt;
    return *found;
}

QList<VeluntCallSignal> CallStore::callSignalsFor(const QString &callId) const
{
    return m_callSignalsBySession.value(callId);
}

// Every new notice withdraws the pending lookup retry, so code that wants a retry has to set
// m_lookupFailed after this call, not before.
void CallStore::setNotice(const QString &notice, const QString &chatId)
{
    m_callNotice = notice;
    m_callNoticeChatId = chatId;
    m_lookupFailed = false;
}

// The retry asks about the chat of the current notice, which is why the flag and the notice's chat
// id have to change together.
QCoro::Task<> CallStore::lookUpAgainIfUnavailable()
{
    if (m_lookupFailed)
        co_await refreshActiveCall(m_callNoticeChatId);
}

void CallStore::_applyCallSession(const VeluntCallSession &snapshot, bool syncMedia)
{
    if (snapshot.chatId.isEmpty())
        return;
    // An ended call never comes back: a live snapshot of it is older news.
    if (snapshot.live() && m_endedCalls.contains(snapshot.id))
        return;
    // Corrected before it is stored and before iHaveJoined is asked: after my leave a late
    // snapshot still listing me as joined reads "left" here and does not start the media again.
    const VeluntCallSession session = withMyLastWord(snapshot);
    ++m_callNews[session.chatId];
    if (session.live()) {
        m_activeCallsByChat.insert(session.chatId, session);
        if (syncMedia && iHaveJoined(session))
            activateInBackground(session);
        return;
    }
    m_activeCallsByChat.remove(session.chatId);
    // A session without an id says only that the chat has no call, so there is no per-call state
    // to drop.
    if (!session.id.isEmpty()) {
        // The ended mark outlives the rest of the call's state, since the check at the top needs
        // it to turn away late live snapshots.
        m_endedCalls.insert(session.id);
        forgetMyLastWord(session.id);
        m_callSignalsBySession.remove(session.id);
        m_lastCallSignalBySession.remove(session.id);
        m_media->endCall(session.id);
    }
}

// Snapshots of a call reach us over HTTP and two channels in no set order, and
// carry no revision. For my own participant this device knows better: one sent
// before my leave or my last switch must not undo it (and restart my camera).
VeluntCallSession CallStore::withMyLastWord(VeluntCallSession session) const
{
    const bool left = m_leftCalls.contains(session.id);
    const auto confirmed = m_mySwitches.constFind(session.id);
    if (!left && confirmed == m_mySwitches.cend())
        return session;
    const std::optional<QString> me = myId();
    for (VeluntCallParticipant &participant : session.participants) {
        // Without a signed-in user no id matches and the session passes unchanged. A state other
        // than joined is kept as the server sent it.
        if (participant.userId != me || !participant.joined())
            continue;
        if (left) {
            participant.state = QStringLiteral("left");
        } else {
            // Switch by switch, the confirmed value wins and an unset one leaves the snapshot's:
            // with audioMuted confirmed true and videoEnabled unset, a snapshot of false and true
            // becomes true and true.
            participant.audioMuted = confirmed->audioMuted.value_or(participant.audioMuted);
            participant.videoEnabled = confirmed->videoEnabled.value_or(participant.videoEnabled);
            participant.screenSharing
                = confirmed->screenSharing.value_or(participant.screenSharing);
        }
    }
    return session;
}

void CallStore::forgetMyLastWord(const QString &callId)
{
    m_leftCalls.remove(callId);
    m_mySwitches.remove(callId);
}

// After my leave this device holds none of the call's state of mine.
void CallStore::rememberLeft(const QString &callId)
{
    m_leftCalls.insert(callId);
    m_mySwitches.remove(callId);
}

// The session is taken by value because the caller does not wait: a reference to its local would
// dangle once this coroutine suspends.
QCoro::Task<> CallStore::activateInBackground(VeluntCallSession session)
{
    // A call the server lists me in that this run never served: joined before
    // a restart, so its signals so far are for connections that are gone.
    if (!mediaServes(session.id) && !m_historySkipped.contains(session.id))
        co_await skipSignalHistory(session.id);
    try {
        co_await _activateCallMedia(session);
    } catch (const std::exception &) {
        // The controller shows the failure in lastError.
    }
}

std::optional<QString> CallStore::signalPosition(const QString &callId) const
{
    const auto found = m_lastCallSignalBySession.constFind(callId);
    return found == m_lastCallSignalBySession.cend() ? std::nullopt
                                                     : std::optional<QString>(*found);
}

// The last id written wins, so signals must come in order of arrival. The realtime path calls this
// just for newly stored ones, so a repeat does not move the position back.
void CallStore::_rememberCallSignal(const VeluntCallSignal &signal)
{
    if (!signal.callId.isEmpty() && !signal.id.isEmpty())
        m_lastCallSignalBySession.insert(signal.callId, signal.id);
}

// Appends a signal not stored yet, keeping the newest ones; false for a repeat.
bool CallStore::storeSignal(const VeluntCallSignal &signal)
{
    QList<VeluntCallSignal> &list = m_callSignalsBySession[signal.callId];
    const bool known = std::any_of(list.cbegin(), list.cend(),
        [&](const VeluntCallSignal &stored) { return stored.id == signal.id; });
    if (known)
        return false;
    list.append(signal);
    // Trims from the front, where the oldest are: one signal over the limit removes exactly one.
    if (list.size() > keptSignals)
        list.remove(0, list.size() - keptSignals);
    return true;
}

void CallStore::_applyRealtimeCallEvent(const QJsonObject &event)
{
    const QString type = event.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("call.signal")) {
        const QJsonValue member = event.value(QStringLiteral("signal"));
        if (member.isObject()) {
            try {
                const VeluntCallSignal signal = VeluntCallSignal::fromJson(member.toObject());
                // A repeat stops here, so a signal delivered twice reaches the controller once
                // from this path.
                if (storeSignal(signal)) {
                    _rememberCallSignal(signal);
                    m_media->handleSignal(signal);
                }
            } catch (const VeluntFormatError &) {
                // A malformed signal is dropped.
            }
            // Runs for repeated and malformed signals as well. The event's signal carries no
            // session, so the chat's call is fetched anew without waiting for it.
            const QString chatId = event.value(QStringLiteral("chat_id")).toString();
            if (!chatId.isEmpty())
                refreshActiveCall(chatId);
            setNotice(m_session.t(QStringLiteral("callSignalReceived")), chatId);
        }
    } else {
        const QJsonObject call = event.value(QStringLiteral("call")).toObject();
        if (!call.isEmpty()) {
            try {
                _applyCallSession(VeluntCallSession::fromJson(call));
            } catch (const VeluntFormatError &) { }
        }
        // The invitation is announced even if its session was malformed or turned away above.
        if (type == QLatin1String("call.invited")) {
            setNotice(m_session.t(QStringLiteral("incomingCall")),
                call.value(QStringLiteral("chat_id")).toString());
        }
    }
    notifyListeners();
}

QVariantMap CallStore::callView(const QString &chatId) const
{
    const std::optional<VeluntCallSession> call = activeCallForChat(chatId);
    if (!call)
        return {};
    const auto me = call->participantFor(myId());
    const qsizetype joinedCount = std::count_if(call->participants.cbegin(),
        call->participants.cend(), [](const VeluntCallParticipant &p) { return p.joined(); });
    // Joined on this device: a join the server still holds from before a
    // restart has no media here and offers to join again.
    const bool joinedHere = iHaveJoined(*call) && mediaServes(call->id);
    // Others have joined but their peers are still being made: that is
    // connecting too, not a call whose media already flows.
    QString mediaState = joinedHere ? m_media->mediaState() : QString();
    // With two joined and no peer yet, the controller's "" becomes "connecting"; alone in the
    // call, joinedCount is 1 and it stays "".
    if (joinedHere && mediaState.isEmpty() && joinedCount > 1)
        mediaState = QStringLiteral("connecting");
    return { { QStringLiteral("id"), call->id }, { QStringLiteral("kind"), call->kind },
        { QStringLiteral("status"), call->status }, { QStringLiteral("active"), call->active },
        { QStringLiteral("joined"), joinedHere }, { QStringLiteral("mediaState"), mediaState },
        { QStringLiteral("joinedCount"), joinedCount },
        { QStringLiteral("total"), call->participants.size() },
        { QStringLiteral("signalCount"), callSignalsFor(call->id).size() },
        { QStringLiteral("isOwner"), myId() && call->ownerId == *myId() },
        { QStringLiteral("audioMuted"), me && me->audioMuted },
        { QStringLiteral("videoEnabled"), me && me->videoEnabled },
        { QStringLiteral("screenSharing"), me && me->screenSharing } };
}

QVariantMap CallStore::callViews() const
{
    QVariantMap views;
    for (auto call = m_activeCallsByChat.cbegin(); call != m_activeCallsByChat.cend(); ++call)
        views.insert(call.key(), callView(call.key()));
    return views;
}

void CallStore::resetToSignedOut()
{
    // All per-call memory goes together: a leave, switch or ended mark left behind would alter the
    // sessions of the next user.
    ++m_generation;
    m_activeCallsByChat.clear();
    m_mySwitches.clear();
    m_leftCalls.clear();
    m_endedCalls.clear();
    m_callNews.clear();
    m_callSignalsBySession.clear();
    m_lastCallSignalBySession.clear();
    m_historySkipped.clear();
    m_callBusy = false;
    // Clearing the notice also clears the failed lookup, so a later resync does not ask about the
    // previous user's chat.
    setNotice({});
    m_media->reset();
    notifyListeners();
}

void CallStore::dispose()
{
    // The media goes first, while changes it reports can still be forwarded to the views.
    m_media->dispose();
    stopNotifying();
}
