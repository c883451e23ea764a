#include "app/velunt_state.h"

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

VeluntState::VeluntState(QObject *parent)
    : VeluntState(VeluntPlatform::production(), parent)
{ }

VeluntState::VeluntState(std::shared_ptr<VeluntPlatform> platform, QObject *parent)
    : VeluntStore(parent)
{
    m_session = new VeluntSession(platform, this);
    m_realtime = new RealtimeHub(*m_session, this);
    m_account = new AccountStore(*m_session, this);
    m_appearance = new AppearanceStore(platform, this);
    m_chats = new ChatStore(*m_session, *m_realtime, this);
    m_notifications = new NotificationStore(*m_session, *m_realtime, this);
    m_calls = new CallStore(*m_session, platform->rtcEngine, {}, this);
    m_files = new FilesStore(*m_session, this);
    m_exchange = new ExchangeStore(*m_session, this);
    m_books = new BooksStore(*m_session, this);
    m_forum = new ForumStore(*m_session, this);
    m_security = new SecurityStore(*m_session, *m_account, this);
    m_admin = new AdminStore(this);
    for (VeluntStore *store : findChildren<VeluntStore *>(Qt::FindDirectChildrenOnly))
        connect(store, &VeluntStore::changed, this, &VeluntStore::changed);

    // The route follows the session and the account.
    connect(m_session, &VeluntStore::viewChanged, this, &VeluntStore::viewChanged);
    connect(m_account, &VeluntStore::viewChanged, this, &VeluntStore::viewChanged);
    connect(m_chats, &VeluntStore::viewChanged, this, &VeluntState::badgesChanged);
    connect(m_notifications, &VeluntStore::viewChanged, this, &VeluntState::badgesChanged);
    connect(m_realtime, &RealtimeHub::callEvent, m_calls, &CallStore::realtimeCallEvent);
    // A call in a chat the list does not show yet could not be answered.
    connect(m_realtime, &RealtimeHub::callEvent, m_chats,
        [this](const QJsonObject &event) { m_chats->learnOfChat(callEventChatId(event)); });
    // An opened chat shows a call that is already live there.
    connect(m_chats, &ChatStore::listeningToChat, m_calls,
        [this](const QString &chatId) { m_calls->refreshActiveCall(chatId); });
    m_realtime->setUserResync([this] { return _resyncUserRealtime(); });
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
    restoreStoredSession();
}

VeluntState::~VeluntState()
{
    dispose();
}

QCoro::Task<> VeluntState::restoreStoredSession()
{
    // The restore starts in the constructor; the state may be gone when a wait ends.
    const QPointer<VeluntState> alive(this);
    std::optional<StoredVeluntSession> stored;
    bool failed = false;
    bool unavailable = false;
    try {
        stored = co_await m_session->sessionStore().readSession();
        if (alive && stored)
            co_await resumeStoredSession(*stored);
    } catch (const std::exception &error) {
        failed = true;
        unavailable = isServiceUnavailable(error);
    }
    if (!alive)
        co_return;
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
        if (!alive)
            co_return;
    }
    m_restoringSession = false;
    notifyListeners();
}

QCoro::Task<> VeluntState::resumeStoredSession(StoredVeluntSession stored)
{
    const QPointer<VeluntState> alive(this);
    VeluntApi &api = m_session->api();
    api.setDeviceId(stored.deviceId);
    const TokenPair pair { stored.accessToken, stored.refreshToken };
    co_await api.setTokenPair(pair);
    if (!alive)
        co_return;
    m_session->setTokens(pair);
    co_await _completeSignIn();
    if (!alive)
        co_return;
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
    // A live call ends on this device with the session: its media stops.
    m_calls->resetToSignedOut();
    m_session->setTokens(std::nullopt);
    m_session->setUser(std::nullopt);
    try {
        co_await m_session->sessionStore().clearSession();
    } catch (const std::exception &) {
        // The tokens are gone from memory; a store that fails here (as it may
        // after a failed restore) leaves nothing else to do.
    }
}

QCoro::Task<> VeluntState::_expireSession()
{
    const QPointer<VeluntState> alive(this);
    co_await forgetSession();
    if (!alive)
        co_return;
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
    const QPointer<VeluntState> alive(this);
    bool failed = false;
    bool unavailable = false;
    try {
        co_await _completeSignIn();
    } catch (const std::exception &error) {
        failed = true;
        unavailable = isServiceUnavailable(error);
    }
    if (!alive || m_disposed)
        co_return;
    if (unavailable) {
        scheduleSessionRetry();
        co_return;
    }
    m_offline = false;
    m_sessionRetryAttempts = 0;
    if (failed) {
        co_await _expireSession();
        if (!alive)
            co_return;
    } else {
        m_account->setOnboardingDone(true);
        m_account->setAuthMessage(QString());
    }
    m_restoringSession = false;
    notifyListeners();
}

// The end of every restore, sign-in and registration: the user, their flags,
// then each content area refreshed silently, one after another.
QCoro::Task<> VeluntState::_completeSignIn()
{
    const QPointer<VeluntState> alive(this);
    const VeluntUser signedInUser = co_await AccountApi(m_session->api()).me();
    if (!alive)
        co_return;
    co_await m_session->rememberUser(signedInUser);
    if (!alive)
        co_return;
    m_account->_syncUserFlags();
    co_await refreshPrimaryData(true);
    co_await m_chats->refreshChats(true);
    co_await m_security->refreshSecurity(true);
    co_await m_security->refreshPrivacy(true);
    co_await m_notifications->refreshNotifications(true);
    if (alive)
        m_realtime->connectUser();
}

QCoro::Task<> VeluntState::refreshPrimaryData(bool silent)
{
    if (!m_session->signedIn())
        co_return;
    if (!silent) {
        m_primaryBusy = true;
        m_primaryNotice = QString();
        notifyListeners();
    }
    const QPointer<VeluntState> alive(this);
    try {
        // Fetched one after another; the lists change only when all five arrived.
        QList<DemoFile> files = co_await m_files->fetchFiles();
        QList<ExchangeItem> feed = co_await m_exchange->fetchFeed();
        QList<BookItem> library = co_await m_books->fetchLibrary();
        QList<ForumCategoryItem> categories = co_await m_forum->fetchCategories();
        QList<ForumTopicItem> topics = co_await m_forum->fetchTopics();
        if (!alive)
            co_return;
        m_files->showFiles(std::move(files));
        m_exchange->showFeed(std::move(feed));
        m_books->showLibrary(std::move(library));
        m_forum->showForum(std::move(categories), std::move(topics));
        m_primaryNotice = QString();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        m_primaryNotice = QStringLiteral("Using local fallback: ") + errorText(error);
    }
    m_primaryBusy = false;
    notifyListeners();
}

QCoro::Task<> VeluntState::_resyncUserRealtime()
{
    const QPointer<VeluntState> alive(this);
    auto chatsRefresh = m_chats->refreshChats(true);
    auto notificationsRefresh = m_notifications->refreshNotifications(true);
    co_await std::move(chatsRefresh);
    co_await std::move(notificationsRefresh);
    // A silent notifications refresh tells nobody; the chats told their own.
    if (alive)
        m_notifications->notifyListeners();
}

QCoro::Task<> VeluntState::signOut()
{
    if (!m_session->signedIn())
        co_return;
    const QPointer<VeluntState> alive(this);
    co_await m_calls->leaveJoinedCalls();
    if (!alive)
        co_return;
    try {
        co_await SecurityApi(m_session->api()).logout();
    } catch (const std::exception &) {
        // Unreachable or refused: this device forgets the session all the same.
    }
    if (!alive)
        co_return;
    m_realtime->dispose();
    m_sessionRetry.stop();
    m_offline = false;
    m_sessionRetryAttempts = 0;
    resetAreasToSignedOut();
    co_await forgetSession();
    if (!alive)
        co_return;
    m_session->notifyListeners();
    notifyListeners();
}

void VeluntState::resetAreasToSignedOut()
{
    m_account->resetToSignedOut();
    m_security->resetToSignedOut();
    m_chats->resetToSignedOut();
    m_notifications->setUnreadNotifications(0);
    m_files->showFiles(DemoFile::samples());
    m_exchange->showFeed(ExchangeItem::samples());
    m_books->showLibrary(BookItem::samples());
    m_forum->showForum({}, {});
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
    for (VeluntStore *store : findChildren<VeluntStore *>(Qt::FindDirectChildrenOnly))
        store->stopNotifying();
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
    return std::max(m_chats->chatUnreadCount(), m_notifications->unreadNotifications());
}

QString VeluntState::navBadgeText(qint64 count)
{
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}
