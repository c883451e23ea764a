#pragma once

#include "app/nav_destination.h"
#include "app/record_list_model.h"
#include "app/velunt_platform.h"
#include "app/velunt_user.h"
#include "features/account/auth_records.h"
#include "features/account/privacy_settings.h"
#include "features/appearance/appearance_presets.h"
#include "features/books/book_records.h"
#include "features/chats/chat_records.h"
#include "features/files/exchange_records.h"
#include "features/files/file_records.h"
#include "features/forum/forum_records.h"
#include "services/session_store.h"
#include "services/token_pair.h"
#include "services/velunt_api.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebSocket>

#include <memory>
#include <optional>

using FileListModel = RecordListModel<DemoFile>;
using ExchangeListModel = RecordListModel<ExchangeItem>;
using BookListModel = RecordListModel<BookItem>;
using ForumCategoryListModel = RecordListModel<ForumCategoryItem>;
using ForumTopicListModel = RecordListModel<ForumTopicItem>;
using ChatListModel = RecordListModel<DemoChat>;
using MessageListModel = RecordListModel<DemoMessage>;

// The one observable model of the application: session, user, every list and
// setting the screens show, and one asynchronous operation per user action.
//
// changed() fires synchronously after every visible change (C++ listeners and
// tests see each one); viewChanged() follows at most once per frame and is what
// QML bindings listen to, so bursts such as transfer progress don't starve the UI.
// Optional texts are QStrings where a null string means "none".
class VeluntState : public QObject
{
    Q_OBJECT

    // Session and account
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY viewChanged)
    Q_PROPERTY(QVariant user READ userValue NOTIFY viewChanged)
    Q_PROPERTY(QString authMessage MEMBER authMessage NOTIFY viewChanged)
    Q_PROPERTY(bool authBusy MEMBER authBusy NOTIFY viewChanged)
    Q_PROPERTY(bool restoringSession MEMBER restoringSession NOTIFY viewChanged)
    Q_PROPERTY(bool onboardingDone MEMBER onboardingDone NOTIFY viewChanged)
    Q_PROPERTY(QString language MEMBER language NOTIFY viewChanged)
    Q_PROPERTY(QString subscriptionTier MEMBER subscriptionTier NOTIFY viewChanged)
    Q_PROPERTY(bool subscriptionPrefixVisible MEMBER subscriptionPrefixVisible NOTIFY viewChanged)
    Q_PROPERTY(qint64 adminLevel MEMBER adminLevel NOTIFY viewChanged)
    Q_PROPERTY(bool adminPrefixVisible MEMBER adminPrefixVisible NOTIFY viewChanged)
    Q_PROPERTY(VeluntPrivacySettings privacySettings MEMBER privacySettings NOTIFY viewChanged)
    Q_PROPERTY(bool acceptedTerms MEMBER acceptedTerms NOTIFY viewChanged)
    Q_PROPERTY(bool acceptedPrivacy MEMBER acceptedPrivacy NOTIFY viewChanged)
    Q_PROPERTY(QString profileName READ profileName NOTIFY viewChanged)
    Q_PROPERTY(QString profileHandle READ profileHandle NOTIFY viewChanged)
    Q_PROPERTY(QString route READ route NOTIFY viewChanged)

    // Primary content
    Q_PROPERTY(RecordListModelBase *files READ filesModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *exchangeItems READ exchangeModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *books READ booksModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *forumCategories READ forumCategoriesModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *forumTopics READ forumTopicsModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *chats READ chatsModel CONSTANT)
    Q_PROPERTY(RecordListModelBase *openChatMessages READ openChatMessagesModel CONSTANT)
    Q_PROPERTY(QString openChatId MEMBER openChatId NOTIFY viewChanged)
    Q_PROPERTY(qint64 chatUnreadCount READ chatUnreadCount NOTIFY viewChanged)
    Q_PROPERTY(bool primaryBusy MEMBER primaryBusy NOTIFY viewChanged)
    Q_PROPERTY(QString primaryNotice MEMBER primaryNotice NOTIFY viewChanged)

    // Feature activity
    Q_PROPERTY(bool cloudBusy MEMBER cloudBusy NOTIFY viewChanged)
    Q_PROPERTY(double cloudProgress MEMBER cloudProgress NOTIFY viewChanged)
    Q_PROPERTY(QString cloudNotice MEMBER cloudNotice NOTIFY viewChanged)
    Q_PROPERTY(QString cloudActiveFileId MEMBER cloudActiveFileId NOTIFY viewChanged)
    Q_PROPERTY(bool exchangeBusy MEMBER exchangeBusy NOTIFY viewChanged)
    Q_PROPERTY(double exchangeProgress MEMBER exchangeProgress NOTIFY viewChanged)
    Q_PROPERTY(QString exchangeNotice MEMBER exchangeNotice NOTIFY viewChanged)
    Q_PROPERTY(bool booksBusy MEMBER booksBusy NOTIFY viewChanged)
    Q_PROPERTY(QString booksNotice MEMBER booksNotice NOTIFY viewChanged)
    Q_PROPERTY(bool chatsBusy MEMBER chatsBusy NOTIFY viewChanged)
    Q_PROPERTY(QString chatsNotice MEMBER chatsNotice NOTIFY viewChanged)
    Q_PROPERTY(bool callBusy MEMBER callBusy NOTIFY viewChanged)
    Q_PROPERTY(QString callNotice MEMBER callNotice NOTIFY viewChanged)
    Q_PROPERTY(bool forumBusy MEMBER forumBusy NOTIFY viewChanged)
    Q_PROPERTY(QString forumNotice MEMBER forumNotice NOTIFY viewChanged)
    Q_PROPERTY(QString forumCategory MEMBER forumCategory NOTIFY viewChanged)
    Q_PROPERTY(qint64 unreadNotifications MEMBER unreadNotifications NOTIFY viewChanged)
    Q_PROPERTY(bool securityBusy MEMBER securityBusy NOTIFY viewChanged)
    Q_PROPERTY(QString securityNotice MEMBER securityNotice NOTIFY viewChanged)
    Q_PROPERTY(bool credentialsBusy MEMBER credentialsBusy NOTIFY viewChanged)
    Q_PROPERTY(bool privacyBusy MEMBER privacyBusy NOTIFY viewChanged)
    Q_PROPERTY(QString privacyNotice MEMBER privacyNotice NOTIFY viewChanged)

    // Appearance, navigation and reading
    Q_PROPERTY(Palette palette MEMBER palette NOTIFY viewChanged)
    Q_PROPERTY(WallpaperPreset wallpaperPreset MEMBER wallpaperPreset NOTIFY viewChanged)
    Q_PROPERTY(QString customWallpaperPath MEMBER customWallpaperPath NOTIFY viewChanged)
    Q_PROPERTY(MessageBubbleTheme bubbleTheme MEMBER bubbleTheme NOTIFY viewChanged)
    Q_PROPERTY(WallpaperPreset chatWallpaperPreset MEMBER chatWallpaperPreset NOTIFY viewChanged)
    Q_PROPERTY(QString customChatWallpaperPath MEMBER customChatWallpaperPath NOTIFY viewChanged)
    Q_PROPERTY(QString chatWallpaperScope MEMBER chatWallpaperScope NOTIFY viewChanged)
    Q_PROPERTY(bool keepPersonalChatWallpaper MEMBER keepPersonalChatWallpaper NOTIFY viewChanged)
    Q_PROPERTY(QString hapticMode MEMBER hapticMode NOTIFY viewChanged)
    Q_PROPERTY(double motionScale MEMBER motionScale NOTIFY viewChanged)
    Q_PROPERTY(QString navPlacement MEMBER navPlacement NOTIFY viewChanged)
    Q_PROPERTY(double cornerRadius MEMBER cornerRadius NOTIFY viewChanged)
    Q_PROPERTY(QString replySwipe MEMBER replySwipe NOTIFY viewChanged)
    Q_PROPERTY(QString inputMode MEMBER inputMode NOTIFY viewChanged)
    Q_PROPERTY(int selectedTab MEMBER selectedTab NOTIFY viewChanged)
    Q_PROPERTY(QList<NavDestinationSpec> tabOrder MEMBER tabOrder NOTIFY viewChanged)
    Q_PROPERTY(QString readerMode MEMBER readerMode NOTIFY viewChanged)
    Q_PROPERTY(QString readerTheme MEMBER readerTheme NOTIFY viewChanged)
    Q_PROPERTY(QString readerFontFamily MEMBER readerFontFamily NOTIFY viewChanged)
    Q_PROPERTY(double readerFontSize MEMBER readerFontSize CONSTANT)

public:
    // The real platform: the configured server and the OS secret store.
    explicit VeluntState(QObject *parent = nullptr);
    explicit VeluntState(std::shared_ptr<VeluntPlatform> platform, QObject *parent = nullptr);
    ~VeluntState() override;

    // Owned services
    VeluntSessionStore sessionStore;
    VeluntApi *api = nullptr;

    // Session and account
    std::optional<TokenPair> tokens;
    std::optional<VeluntUser> user;
    QString authMessage;
    bool authBusy = false;
    bool restoringSession = true;
    bool onboardingDone = false;
    QString language = QStringLiteral("ru");
    QString subscriptionTier = QStringLiteral("free");
    bool subscriptionPrefixVisible = false;
    qint64 adminLevel = 3;
    bool adminPrefixVisible = false;
    VeluntPrivacySettings privacySettings;
    bool acceptedTerms = false;
    bool acceptedPrivacy = false;

    // Primary content: created once, changed in place
    FileListModel files;
    ExchangeListModel exchangeItems;
    BookListModel books;
    ForumCategoryListModel forumCategories;
    ForumTopicListModel forumTopics;
    ChatListModel chats;
    // The messages of the chat the room shows, kept in step with that chat.
    MessageListModel openChatMessages;
    QString openChatId;
    bool primaryBusy = false;
    QString primaryNotice;

    // Cloud files
    bool cloudBusy = false;
    double cloudProgress = 0.0;
    QString cloudNotice;
    QString cloudActiveFileId;
    // Exchange
    bool exchangeBusy = false;
    double exchangeProgress = 0.0;
    QString exchangeNotice;
    // Books
    bool booksBusy = false;
    QString booksNotice;
    // Chats
    bool chatsBusy = false;
    QString chatsNotice;
    // Calls: call sessions by chat id, signals by session id, last signal id by session id
    bool callBusy = false;
    QString callNotice;
    QVariantMap activeCallsByChat;
    QVariantMap callSignalsBySession;
    QMap<QString, QString> lastCallSignalBySession;
    // Forum
    bool forumBusy = false;
    QString forumNotice;
    QString forumCategory = QStringLiteral("all");
    // Notifications
    qint64 unreadNotifications = 0;
    // Security center
    bool securityBusy = false;
    QString securityNotice;
    qint64 securityActiveSessions = 0;
    qint64 securityRiskySessions = 0;
    qint64 securityUnacknowledgedCritical = 0;
    QString securityHighestRisk = QStringLiteral("normal");
    QVariantList deviceSessions;
    QVariantList securityEvents;
    // Credentials
    bool credentialsBusy = false;
    QVariant totpSetup;
    // Privacy
    bool privacyBusy = false;
    QString privacyNotice;
    // Backups
    bool backupBusy = false;
    QString backupStatus = QStringLiteral("unknown");
    std::optional<double> backupLatestAgeHours;
    qint64 backupCount = 0;
    bool backupVerified = false;
    bool backupSecretsIncluded = false;
    QStringList backupWarnings;
    QString backupNotice;
    // Incidents
    bool incidentBusy = false;
    qint64 incidentBundleCount = 0;
    qint64 incidentRecentErrorCount = 0;
    qint64 incidentFailed = 0;
    QString incidentStatus = QStringLiteral("unknown");
    QString incidentBundleFilename;
    QVariantList incidentRecentErrors;
    QString incidentNotice;
    // Audit
    bool auditBusy = false;
    qint64 auditTotal = 0;
    qint64 auditLast24h = 0;
    QMap<QString, qint64> auditByAction;
    QVariantList auditEvents;
    QString auditNotice;
    // Storage policy
    bool storagePolicyBusy = false;
    bool storageAutoDiscover = false;
    double storageMinFreeGb = 100.0;
    qint64 storageRootsUsable = 0;
    qint64 storageRootsTotal = 0;
    double storageFreeGb = 0.0;
    QVariantList storageRoots;
    QString storagePolicyNotice;
    // Workers
    bool workerBusy = false;
    qint64 workerPending = 0;
    qint64 workerRunning = 0;
    qint64 workerRecoverableFailed = 0;
    qint64 workerBlockedFailed = 0;
    qint64 workerQuarantined = 0;
    QVariantList workerDiagnosticGroups;
    QVariantList workerTasks;
    QString workerNotice;
    // Outbox
    bool outboxBusy = false;
    qint64 outboxPending = 0;
    qint64 outboxDelayed = 0;
    qint64 outboxLocked = 0;
    qint64 outboxFailed = 0;
    QVariantList outboxEvents;
    QMap<QString, qint64> outboxByType;
    QString outboxNotice;

    // Realtime channel bookkeeping (user channel, then chat channel)
    QPointer<QWebSocket> userSocket;
    QMetaObject::Connection userSubscription;
    QPointer<QTimer> userHeartbeatTimer;
    QPointer<QTimer> userReconnectTimer;
    std::optional<QDateTime> userLastSeenAt;
    bool userResyncing = false;
    int userReconnectAttempts = 0;
    QPointer<QWebSocket> chatSocket;
    QMetaObject::Connection chatSubscription;
    QPointer<QTimer> chatHeartbeatTimer;
    QPointer<QTimer> chatReconnectTimer;
    std::optional<QDateTime> chatLastSeenAt;
    std::optional<QString> chatResyncingId;
    std::optional<QString> chatRealtimeChatId;
    int chatReconnectAttempts = 0;

    // Appearance, navigation and reading (none of it is persisted)
    Palette palette = Palette::cloudDay();
    WallpaperPreset wallpaperPreset;
    QString customWallpaperPath;
    MessageBubbleTheme bubbleTheme;
    WallpaperPreset chatWallpaperPreset;
    QString customChatWallpaperPath;
    QString chatWallpaperScope = QStringLiteral("me");
    bool keepPersonalChatWallpaper = true;
    QString hapticMode = QStringLiteral("light");
    double motionScale = 1.0;
    QString navPlacement = QStringLiteral("bottom");
    double cornerRadius = 28.0;
    QString replySwipe = QStringLiteral("left");
    QString inputMode = QStringLiteral("word");
    int selectedTab = 2;
    QList<NavDestinationSpec> tabOrder = defaultTabOrder();
    QString readerMode = QStringLiteral("pages");
    QString readerTheme = QStringLiteral("system");
    QString readerFontFamily = QStringLiteral("Comfortaa");
    const double readerFontSize = 18;

    // Start-up and session
    QCoro::Task<> restoreStoredSession();
    QCoro::Task<> refreshPrimaryData(bool silent = false);
    void _syncUserFlags();
    void dispose();
    bool signedIn() const { return tokens.has_value() && user.has_value(); }
    QString profileName() const;
    QString profileHandle() const;
    // The home screen the root shows: "splash", "onboarding", "auth", "profileSetup", "shell".
    QString route() const;

    // Localization
    Q_INVOKABLE QString t(const QString &key) const;
    Q_INVOKABLE void setLanguage(const QString &code);

    // Account entry: errors reach the caller, so the entry screens can show them.
    QCoro::Task<> loginWithEmail(
        QString email, QString emailCode, QString password, QString totpCode);
    QCoro::Task<> registerWithEmail(
        QString code, QString confirmPassword, QString email, QString password);
    QCoro::Task<EmailCodeResult> requestEmailCode(QString email, QString purpose);
    QCoro::Task<> saveProfileSetup(QString firstName, QString lastName, QString username);
    QCoro::Task<> resetPassword(
        QString code, QString confirmNewPassword, QString email, QString newPassword);
    void _setAuthBusy(bool value);
    template <typename Step> QCoro::Task<> _runAuthStep(Step step);
    // Ends onboarding once both legal documents are accepted.
    Q_INVOKABLE void finishOnboarding();
    Q_INVOKABLE bool legalAccepted() const { return acceptedTerms && acceptedPrivacy; }
    Q_INVOKABLE void setAcceptedTerms(bool value);
    Q_INVOKABLE void setAcceptedPrivacy(bool value);
    Q_INVOKABLE QString termsText() const { return termsPreview(language); }
    Q_INVOKABLE QString privacyText() const { return privacyPreview(language); }

    // Starts an operation from QML; the operation never lets an error escape.
    Q_INVOKABLE void startPrimaryRefresh() { refreshPrimaryData(); }

    // Chats: work goes on without a server, under "local-" ids, with a notice.
    QCoro::Task<> refreshChats(bool silent = false);
    QCoro::Task<> refreshChatMessages(QString chatId);
    QCoro::Task<> sendChatMessage(DemoChat chat, std::optional<QString> replyToId, QString text);
    QCoro::Task<> forwardChatMessage(DemoMessage message, QList<DemoChat> targets);
    QCoro::Task<DemoChat> createChat();
    QCoro::Task<> markChatRead(QString chatId);
    // The row of the chat with that id; a placeholder chat is appended when missing.
    qsizetype _chatById(const QString &chatId);
    void _addLocalForward(const QString &chatId, const DemoMessage &message);
    qint64 chatUnreadCount() const;
    // The chat the room shows: its messages fill openChatMessages.
    Q_INVOKABLE void openChat(const QString &chatId);
    Q_INVOKABLE void startRefreshChats() { refreshChats(); }
    Q_INVOKABLE void startSendChatMessage(
        const QString &chatId, const QString &replyToId, const QString &text);
    Q_INVOKABLE void startForwardChatMessage(
        const QString &messageId, const QStringList &targetChatIds);
    Q_INVOKABLE void startCreateChat() { createChat(); }
    Q_INVOKABLE QVariant chatById(const QString &chatId) const;

    // Event channels: the user channel for the signed-in run, the chat channel
    // bound to the chat opened last.
    QCoro::Task<> _connectUserRealtime();
    QCoro::Task<> _closeUserRealtime(bool keepReconnectState = false);
    void _scheduleUserReconnect();
    void _startUserHeartbeat(QWebSocket *socket);
    QCoro::Task<> _resyncUserRealtime();
    void _handleUserRealtimeEvent(const QString &message);
    Q_INVOKABLE void listenToChat(const QString &chatId);
    QCoro::Task<> _connectChatRealtime(QString chatId);
    QCoro::Task<> _closeChatRealtime(bool keepChannel = false);
    void _scheduleChatReconnect(const QString &chatId);
    void _startChatHeartbeat(QWebSocket *socket, const QString &chatId);
    QCoro::Task<> _resyncChatRealtime(QString chatId);
    void _handleChatRealtimeEvent(const QString &message);
    std::chrono::milliseconds _realtimeReconnectDelay(int attempt) const;
    QCoro::Task<> refreshNotifications(bool silent = false);

    // Navigation
    Q_INVOKABLE void setTab(int index);
    // The badge of a destination: only "chats" has one.
    Q_INVOKABLE qint64 badgeCount(const QString &destinationId) const;
    Q_INVOKABLE static QString navBadgeText(qint64 count);

    // Appearance settings (none is persisted or sent anywhere)
    Q_INVOKABLE void playHaptic(const QString &kind = QStringLiteral("tap"));
    // An animation's base duration scaled by motionScale, in whole milliseconds.
    Q_INVOKABLE int scaledDuration(int baseMs) const;
    Q_INVOKABLE void setPalette(const Palette &value);
    Q_INVOKABLE void setWallpaperPreset(const WallpaperPreset &preset);
    QCoro::Task<> pickCustomWallpaper();
    Q_INVOKABLE void clearCustomWallpaper();
    Q_INVOKABLE void setChatWallpaperPreset(const WallpaperPreset &preset);
    QCoro::Task<> pickCustomChatWallpaper();
    Q_INVOKABLE void clearCustomChatWallpaper();
    Q_INVOKABLE void setChatWallpaperScope(const QString &scope);
    Q_INVOKABLE void setKeepPersonalChatWallpaper(bool value);
    Q_INVOKABLE void setMessageBubbleTheme(const MessageBubbleTheme &theme);
    Q_INVOKABLE void setHapticMode(const QString &mode);
    Q_INVOKABLE void setMotionScale(double value);
    Q_INVOKABLE void setNavPlacement(const QString &placement);
    Q_INVOKABLE void setRadius(double value);
    Q_INVOKABLE void setReplySwipe(const QString &direction);
    Q_INVOKABLE void setInputMode(const QString &mode);
    Q_INVOKABLE void moveTab(int from, int to);
    // A dragged row dropped into the gap before row `gap` (gap = count: the end).
    Q_INVOKABLE void dropTab(int from, int gap) { moveTab(from, from < gap ? gap - 1 : gap); }
    Q_INVOKABLE void startPickCustomWallpaper() { pickCustomWallpaper(); }
    Q_INVOKABLE void startPickCustomChatWallpaper() { pickCustomChatWallpaper(); }
    // The preset catalogues, for pickers.
    Q_INVOKABLE QList<Palette> palettePresets() const { return Palette::presets(); }
    Q_INVOKABLE QList<WallpaperPreset> wallpaperPresets() const
    {
        return WallpaperPreset::presets();
    }
    Q_INVOKABLE QList<MessageBubbleTheme> bubbleThemePresets() const
    {
        return MessageBubbleTheme::presets();
    }
    // True when path names a file that exists now (a deleted image falls back).
    Q_INVOKABLE static bool fileExists(const QString &path);

    void notifyListeners();

Q_SIGNALS:
    void changed();
    void viewChanged();
    // Every event whose type begins "call.", from either channel, for the calls feature.
    void realtimeCallEvent(const QJsonObject &event);

private:
    QVariant userValue() const { return user ? QVariant::fromValue(*user) : QVariant(); }
    RecordListModelBase *filesModel() { return &files; }
    RecordListModelBase *exchangeModel() { return &exchangeItems; }
    RecordListModelBase *booksModel() { return &books; }
    RecordListModelBase *forumCategoriesModel() { return &forumCategories; }
    RecordListModelBase *forumTopicsModel() { return &forumTopics; }
    RecordListModelBase *chatsModel() { return &chats; }
    RecordListModelBase *openChatMessagesModel() { return &openChatMessages; }
    // Appends to a chat and marks it read locally, with its new preview.
    void appendChatMessage(qsizetype row, const DemoMessage &message, const QString &preview);
    void replaceChatMessages(qsizetype row, QList<DemoMessage> messages);
    void syncOpenChatMessages();
    // A chat's id, title and counts without its messages.
    std::optional<DemoChat> chatWithoutHistory(const QString &chatId) const;
    std::optional<QString> currentUserId() const;

    QCoro::Task<> restoreSteps();
    QCoro::Task<> _completeSignIn();

    std::shared_ptr<VeluntPlatform> m_platform;
    QTimer m_viewNotifier;
    bool m_disposed = false;
};
