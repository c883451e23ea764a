#include "app/velunt_state.h"

#include "core/operation.h"
#include "features/account/account_api.h"
#include "features/security/security_api.h"
#include "realtime/channel_support.h"
#include "services/errors.h"

namespace {

// The chat a call event is about: its session's, or the signal's.
QString callEventChatId(const QJsonObject &event)
{
    const QString ofCall = event.value(QStringLiteral("call"))
                               .toObject()
                               .value(QStringLiteral("chat_id"))
                               .toString();
    return ofCall.isEmpty() ? event.value(QStringLiteral("chat_id")).toString() : ofCall;
}

} // namespace

template <typename Store, typename... Arguments>
Store *VeluntState::addArea(Arguments &&...arguments)
{
    auto *store = new Store(std::forward<Arguments>(arguments)..., this);
    m_areas.append(store);
    connect(store, &VeluntStore::changed, this, &VeluntStore::changed);
    return store;
}

VeluntState::VeluntState(QObject *parent)
    : VeluntState(VeluntPlatform::production(), parent)
{ }

VeluntState::VeluntState(std::shared_ptr<VeluntPlatform> platform, QObject *parent)
    : VeluntStore(parent)
    , m_platform(std::move(platform))
{
    connect(m_session, &VeluntStore::changed, this, &VeluntStore::changed);

    // The route follows the session and the account.
    connect(m_session, &VeluntStore::viewChanged, this, &VeluntStore::viewChanged);
    connect(m_account, &VeluntStore::viewChanged, this, &VeluntStore::viewChanged);
    connect(m_chats, &VeluntStore::viewChanged, this, &VeluntState::badgesChanged);
    connect(m_notifications, &VeluntStore::viewChanged, this, &VeluntState::badgesChanged);
    // A call in a chat the list does not show yet could not be answered.
    m_realtime->subscribe(RealtimeHub::Source::EitherChannel, QStringLiteral("call."), m_chats,
        [this](const QJsonObject &event) { m_chats->learnOfChat(callEventChatId(event)); });
    // An opened chat shows a call that is already live there.
    connect(m_chats, &ChatStore::listeningToChat, m_calls,
        [this](const QString &chatId) { m_calls->refreshActiveCall(chatId); });
    // The badge leaves out what is being read until the server's count does.
    connect(m_notifications, &NotificationStore::countEventArrived, m_chats,
        &ChatStore::notificationCountArrived);
    // The language a signed-in user chooses is saved in their profile.
    connect(
        m_session, &VeluntSession::languageChosen, m_account, &AccountStore::saveChosenLanguage);
    m_sessionRetry.setSingleShot(true);
    connect(&m_sessionRetry, &QTimer::timeout, this, [this] { retrySession(); });
    // A refresh the server could not serve later in the run: the session stays
    // and is confirmed again once the server answers.
    connect(&m_session->api(), &VeluntApi::refreshUnavailable, this, [this] {
        if (!m_restoringSession && !m_offline && m_session->signedIn()) {
            scheduleSessionRetry();
            notifyListeners();
        }
    });
    m_account->setFollowUps([this] { return _completeSignIn(); },
        [this]() -> QCoro::Task<> {
            co_await refreshPrimaryData(true);
            co_await m_chats->refreshChats(true);
        });
    m_files->setContentRefresh([this] { return refreshPrimaryData(true); });
    m_exchange->setContentRefresh([this] { return refreshPrimaryData(true); });
    restoreStoredSession();
}

VeluntState::~VeluntState()
{
    dispose();
}

// The restore starts in the constructor; every wait goes through whileAlive,
// since the state may be gone when one ends.
QCoro::Task<> VeluntState::restoreStoredSession()
{
    std::optional<StoredVeluntSession> stored;
    bool failed = false;
    bool unavailable = false;
    try {
        stored = co_await whileAlive(this, m_session->sessionStore().readSession());
        if (stored)
            co_await resumeStoredSession(*stored);
    } catch (const std::exception &error) {
        failed = true;
        unavailable = isServiceUnavailable(error);
    }
    if (unavailable) {
        // The server could not be asked: the session stays, shown with the user
        // of the last visit, and is retried until the server answers. With no
        // user to show, the splash stays until then.
        showStoredUser(stored ? stored->user : std::nullopt);
        scheduleSessionRetry();
        if (!m_session->user()) {
            notifyListeners();
            co_return;
        }
        m_account->setOnboardingDone(true);
    } else if (failed) {
        co_await _expireSession();
    }
    m_restoringSession = false;
    notifyListeners();
}

QCoro::Task<> VeluntState::resumeStoredSession(StoredVeluntSession stored)
{
    VeluntApi &api = m_session->api();
    api.setDeviceId(stored.deviceId);
    const TokenPair pair { stored.accessToken, stored.refreshToken };
    co_await whileAlive(this, api.setTokenPair(pair));
    m_session->setTokens(pair);
    co_await _completeSignIn();
    m_account->setOnboardingDone(true);
    m_account->setAuthMessage(QString());
}

void VeluntState::showStoredUser(const std::optional<QJsonObject> &record)
{
    if (!record || m_session->user())
        return;
    try {
        m_session->setUser(VeluntUser::fromJson(*record));
    } catch (const std::exception &) {
        return; // an unreadable record counts as none
    }
    m_account->_syncUserFlags();
}

QCoro::Task<> VeluntState::forgetSession()
{
    // The transport forgets the pair too: a later sign-in must not go out
    // with the stale bearer and revive the old session through a refresh.
    m_session->api().clearTokens();
    m_session->setTokens(std::nullopt);
    m_session->setUser(std::nullopt);
    try {
        co_await whileAlive(this, m_session->sessionStore().clearSession());
    } catch (const std::exception &) {
        // The tokens are gone from memory; a store that fails here (as it may
        // after a failed restore) leaves nothing else to do.
    }
}

QCoro::Task<> VeluntState::_expireSession()
{
    // A live call ends on this device with the session: its media stops.
    m_calls->resetToSignedOut();
    co_await forgetSession();
    m_session->notifyListeners();
    m_account->setAuthMessage(QStringLiteral("Session expired"));
}

QString VeluntState::offlineNotice() const
{
    return m_offline ? QStringLiteral("Velunt is offline, retrying…") : QString();
}

void VeluntState::scheduleSessionRetry()
{
    m_offline = true;
    m_sessionRetryAttempts
        = std::min(m_sessionRetryAttempts + 1, RealtimeChannel::maxReconnectAttempts);
    m_sessionRetry.start(RealtimeChannel::reconnectDelay(
        m_sessionRetryAttempts, m_session->platform().realtime.reconnectUnit));
}

// One more try at confirming the kept session: the same steps as a sign-in.
// An answer from the server ends the offline state either way: the session is
// back with fresh content, or it was refused and is over.
QCoro::Task<> VeluntState::retrySession()
{
    bool failed = false;
    bool unavailable = false;
    try {
        co_await _completeSignIn();
    } catch (const std::exception &error) {
        failed = true;
        unavailable = isServiceUnavailable(error);
    }
    if (m_disposed)
        co_return;
    if (unavailable) {
        scheduleSessionRetry();
        co_return;
    }
    m_offline = false;
    m_sessionRetryAttempts = 0;
    if (failed) {
        co_await _expireSession();
    } else {
        m_account->setOnboardingDone(true);
        m_account->setAuthMessage(QString());
    }
    m_restoringSession = false;
    notifyListeners();
}

// The end of every restore, sign-in and registration: the user, their flags,
// the primary content, then each area's own silent refreshes, one after
// another in the order of the areas, and last the user channel.
QCoro::Task<> VeluntState::_completeSignIn()
{
    const VeluntUser signedInUser = co_await whileAlive(this, AccountApi(m_session->api()).me());
    co_await whileAlive(this, m_session->rememberUser(signedInUser));
    m_account->_syncUserFlags();
    co_await refreshPrimaryData(true);
    for (VeluntStore *area : std::as_const(m_areas))
        co_await whileAlive(this, area->refreshAfterSignIn());
    m_realtime->connectUser();
}

QCoro::Task<> VeluntState::refreshPrimaryData(bool silent)
{
    const auto steps = [&]() -> QCoro::Task<> {
        // Fetched one area after another; the lists change only when all arrived.
        QList<ShowContent> shows;
        for (VeluntStore *area : std::as_const(m_areas))
            shows.append(co_await whileAlive(this, area->fetchPrimaryContent()));
        for (const ShowContent &show : std::as_const(shows)) {
            if (show)
                show();
        }
    };
    Operation refresh;
    refresh.guard = OperationGuard::signedIn(*m_session);
    refresh.skipWhileBusy = false;
    refresh.silent = silent;
    refresh.successNotice = QString();
    refresh.failurePrefix = QStringLiteral("Using local fallback: ");
    co_await runOperation(*this, { &m_primaryBusy, &m_primaryNotice }, std::move(refresh), steps);
}

QCoro::Task<> VeluntState::signOut()
{
    if (!m_session->signedIn())
        co_return;
    co_await whileAlive(this, m_calls->leaveJoinedCalls());
    try {
        co_await whileAlive(this, SecurityApi(m_session->api()).logout());
    } catch (const std::exception &) {
        // Unreachable or refused: this device forgets the session all the same.
    }
    m_realtime->dispose();
    m_sessionRetry.stop();
    m_offline = false;
    m_sessionRetryAttempts = 0;
    resetAreasToSignedOut();
    co_await forgetSession();
    m_session->notifyListeners();
    notifyListeners();
}

void VeluntState::resetAreasToSignedOut()
{
    for (VeluntStore *area : std::as_const(m_areas))
        area->resetToSignedOut();
    m_primaryBusy = false;
    m_primaryNotice.clear();
    m_selectedTab = 2;
}

void VeluntState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_sessionRetry.stop();
    m_session->stopNotifying();
    for (VeluntStore *area : std::as_const(m_areas))
        area->stopNotifying();
    stopNotifying();
    m_calls->dispose();
    m_realtime->dispose();
}

QString VeluntState::route() const
{
    if (m_restoringSession)
        return QStringLiteral("splash");
    if (!m_account->onboardingDone())
        return QStringLiteral("onboarding");
    if (!m_session->signedIn())
        return QStringLiteral("auth");
    if (!m_session->user()->username)
        return QStringLiteral("profileSetup");
    return QStringLiteral("shell");
}

void VeluntState::setTab(int index)
{
    m_appearance->playHaptic(QStringLiteral("select"));
    m_selectedTab = index;
    notifyListeners();
}

qint64 VeluntState::badgeCount(const QString &destinationId) const
{
    if (destinationId != QLatin1String("chats"))
        return 0;
    // Messages read here count as notifications on the server until its read
    // mark lands; the list already shows them read, and so does the badge.
    const qint64 notifications
        = std::max<qint64>(m_notifications->unreadNotifications() - m_chats->unreadBeingRead(), 0);
    return std::max(m_chats->chatUnreadCount(), notifications);
}

QString VeluntState::navBadgeText(qint64 count)
{
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}
