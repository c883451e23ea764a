#include "app/velunt_state.h"

#include "app/localization.h"
#include "services/errors.h"

namespace {

// One frame: QML sees at most one change notification per frame.
constexpr int viewNotifyIntervalMs = 16;

WallpaperPreset wallpaperById(const QString &id)
{
    return WallpaperPreset::byId(id).value_or(WallpaperPreset::presets().first());
}

MessageBubbleTheme bubbleThemeNamed(const QString &name)
{
    const QList<MessageBubbleTheme> presets = MessageBubbleTheme::presets();
    for (const MessageBubbleTheme &theme : presets) {
        if (theme.name == name)
            return theme;
    }
    return presets.first();
}

template <typename Item, typename Record> QList<Item> convertAll(const QList<Record> &records)
{
    QList<Item> items;
    items.reserve(records.size());
    for (const Record &record : records)
        items.append(Item::fromApi(record));
    return items;
}

} // namespace

VeluntState::VeluntState(QObject *parent)
    : VeluntState(VeluntPlatform::production(), parent)
{ }

VeluntState::VeluntState(std::shared_ptr<VeluntPlatform> platform, QObject *parent)
    : QObject(parent)
    , sessionStore(platform->secureStore)
    , wallpaperPreset(wallpaperById(QStringLiteral("cloud_bloom")))
    , bubbleTheme(bubbleThemeNamed(QStringLiteral("Cloud Glass")))
    , chatWallpaperPreset(wallpaperById(QStringLiteral("paper_garden")))
    , m_platform(std::move(platform))
{
    m_viewNotifier.setSingleShot(true);
    m_viewNotifier.setInterval(viewNotifyIntervalMs);
    connect(&m_viewNotifier, &QTimer::timeout, this, &VeluntState::viewChanged);

    files.replaceAll(DemoFile::samples());
    exchangeItems.replaceAll(ExchangeItem::samples());
    books.replaceAll(BookItem::samples());
    chats.replaceAll(DemoChat::samples());

    api = new VeluntApi(
        m_platform->serverBaseUrl,
        [this](QString deviceId, TokenPair pair) {
            return sessionStore.saveSession(std::move(deviceId), std::move(pair));
        },
        [this] { return sessionStore.clearSession(); }, this);
    restoreStoredSession();
}

VeluntState::~VeluntState()
{
    dispose();
}

void VeluntState::notifyListeners()
{
    Q_EMIT changed();
    if (!m_viewNotifier.isActive())
        m_viewNotifier.start();
}

QCoro::Task<> VeluntState::restoreStoredSession()
{
    // The restore starts in the constructor; the state may be gone when a wait ends.
    const QPointer<VeluntState> alive(this);
    bool restored = true;
    try {
        co_await restoreSteps();
    } catch (const std::exception &) {
        restored = false;
    }
    if (!alive)
        co_return;
    if (!restored) {
        tokens.reset();
        user.reset();
        try {
            co_await sessionStore.clearSession();
        } catch (const std::exception &) {
            // The store that failed the restore may fail here too; nothing else to do.
        }
        if (!alive)
            co_return;
        authMessage = QStringLiteral("Session expired");
    }
    restoringSession = false;
    notifyListeners();
}

QCoro::Task<> VeluntState::restoreSteps()
{
    const QPointer<VeluntState> alive(this);
    const std::optional<StoredVeluntSession> stored = co_await sessionStore.readSession();
    if (!alive || !stored)
        co_return;
    api->setDeviceId(stored->deviceId);
    const TokenPair pair { stored->accessToken, stored->refreshToken };
    co_await api->setTokenPair(pair);
    if (!alive)
        co_return;
    tokens = pair;
    co_await _completeSignIn();
    if (!alive)
        co_return;
    onboardingDone = true;
    authMessage = QString();
}

// The end of every restore, sign-in and registration: the user, their flags,
// then each content area refreshed silently, one after another.
QCoro::Task<> VeluntState::_completeSignIn()
{
    const QPointer<VeluntState> alive(this);
    const VeluntUser signedInUser = co_await api->me();
    if (!alive)
        co_return;
    user = signedInUser;
    _syncUserFlags();
    co_await refreshPrimaryData(true);
    co_await refreshChats(true);
    co_await refreshNotifications(true);
    if (alive)
        _connectUserRealtime();
}

QCoro::Task<> VeluntState::refreshPrimaryData(bool silent)
{
    if (!signedIn())
        co_return;
    if (!silent) {
        primaryBusy = true;
        primaryNotice = QString();
        notifyListeners();
    }
    const QPointer<VeluntState> alive(this);
    try {
        // Fetched one after another; the lists change only when all five arrived.
        const QList<VeluntFileAsset> fetchedFiles = co_await api->listCloudFiles();
        const QList<VeluntExchangePost> fetchedPosts = co_await api->exchangeFeed();
        const QList<VeluntBook> fetchedBooks = co_await api->bookLibrary();
        const QList<VeluntForumCategory> fetchedCategories = co_await api->forumCategories();
        const QList<VeluntForumTopic> fetchedTopics = co_await api->forumTopics();
        if (!alive)
            co_return;
        files.replaceAll(convertAll<DemoFile>(fetchedFiles));
        exchangeItems.replaceAll(convertAll<ExchangeItem>(fetchedPosts));
        books.replaceAll(convertAll<BookItem>(fetchedBooks));
        forumCategories.replaceAll(convertAll<ForumCategoryItem>(fetchedCategories));
        forumTopics.replaceAll(convertAll<ForumTopicItem>(fetchedTopics));
        primaryNotice = QString();
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        primaryNotice = QStringLiteral("Using local fallback: ") + errorText(error);
    }
    primaryBusy = false;
    notifyListeners();
}

void VeluntState::_syncUserFlags()
{
    if (!user)
        return;
    language = user->language;
    adminLevel = user->adminLevel;
    adminPrefixVisible = user->adminPrefixVisible;
    subscriptionTier = user->subscriptionTier;
    subscriptionPrefixVisible = user->subscriptionPrefixVisible;
    privacySettings = user->privacySettings;
}

void VeluntState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_viewNotifier.stop();
    _closeChatRealtime();
    _closeUserRealtime();
}

QString VeluntState::profileName() const
{
    return user ? user->displayName() : QStringLiteral("Velunt user");
}

QString VeluntState::profileHandle() const
{
    return user ? user->displayHandle() : QStringLiteral("@username");
}

QString VeluntState::route() const
{
    if (restoringSession)
        return QStringLiteral("splash");
    if (!onboardingDone)
        return QStringLiteral("onboarding");
    if (!signedIn())
        return QStringLiteral("auth");
    if (!user->username)
        return QStringLiteral("profileSetup");
    return QStringLiteral("shell");
}

QString VeluntState::t(const QString &key) const
{
    return veluntTranslate(language, key);
}

void VeluntState::setLanguage(const QString &code)
{
    language = code;
    notifyListeners();
}
