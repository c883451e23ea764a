#pragma once

#include "core/session.h"
#include "core/store.h"
#include "features/account/account_store.h"
#include "features/admin/admin_store.h"
#include "features/appearance/appearance_store.h"
#include "features/books/books_store.h"
#include "features/calls/call_store.h"
#include "features/chats/chat_store.h"
#include "features/exchange/exchange_store.h"
#include "features/files/files_store.h"
#include "features/forum/forum_store.h"
#include "features/notifications/notification_store.h"
#include "features/security/security_store.h"
#include "realtime/realtime_hub.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The one observable state of the application: the signed-in session and one
// store per area, the route the root view shows, start-up and session restore,
// and the primary refresh that spans the content areas.
//
// Each store notifies its own listeners (QML bindings re-evaluate only for the
// area they read); changed() here fires for any area's change, for C++
// listeners that watch the whole state.
class VeluntState : public VeluntStore
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VeluntSession *session READ session CONSTANT)
    Q_PROPERTY(AccountStore *account READ account CONSTANT)
    Q_PROPERTY(AppearanceStore *appearance READ appearance CONSTANT)
    Q_PROPERTY(ChatStore *chats READ chats CONSTANT)
    Q_PROPERTY(NotificationStore *notifications READ notifications CONSTANT)
    Q_PROPERTY(CallStore *calls READ calls CONSTANT)
    Q_PROPERTY(FilesStore *files READ files CONSTANT)
    Q_PROPERTY(ExchangeStore *exchange READ exchange CONSTANT)
    Q_PROPERTY(BooksStore *books READ books CONSTANT)
    Q_PROPERTY(ForumStore *forum READ forum CONSTANT)
    Q_PROPERTY(SecurityStore *security READ security CONSTANT)
    Q_PROPERTY(AdminStore *admin READ admin CONSTANT)

    Q_PROPERTY(QString route READ route NOTIFY viewChanged)
    Q_PROPERTY(bool restoringSession READ restoringSession NOTIFY viewChanged)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY viewChanged)
    Q_PROPERTY(bool primaryBusy READ primaryBusy NOTIFY viewChanged)
    Q_PROPERTY(QString primaryNotice READ primaryNotice NOTIFY viewChanged)
    Q_PROPERTY(QString offlineNotice READ offlineNotice NOTIFY viewChanged)

public:
    // The real platform: the configured server and the OS secret store.
    explicit VeluntState(QObject *parent = nullptr);
    explicit VeluntState(std::shared_ptr<VeluntPlatform> platform, QObject *parent = nullptr);
    ~VeluntState() override;

    VeluntSession *session() const { return m_session; }
    AccountStore *account() const { return m_account; }
    AppearanceStore *appearance() const { return m_appearance; }
    ChatStore *chats() const { return m_chats; }
    NotificationStore *notifications() const { return m_notifications; }
    CallStore *calls() const { return m_calls; }
    FilesStore *files() const { return m_files; }
    ExchangeStore *exchange() const { return m_exchange; }
    BooksStore *books() const { return m_books; }
    ForumStore *forum() const { return m_forum; }
    SecurityStore *security() const { return m_security; }
    AdminStore *admin() const { return m_admin; }
    RealtimeHub *realtime() const { return m_realtime; }

    // The home screen the root shows: "splash", "onboarding", "auth", "profileSetup", "shell".
    QString route() const;
    bool restoringSession() const { return m_restoringSession; }
    int selectedTab() const { return m_selectedTab; }
    bool primaryBusy() const { return m_primaryBusy; }
    QString primaryNotice() const { return m_primaryNotice; }
    // While the server cannot confirm the session (unreachable, or answering
    // 5xx) the session is kept and retried; this says so, and is empty otherwise.
    QString offlineNotice() const;

    // Start-up and session
    QCoro::Task<> restoreStoredSession();
    // The content areas' lists, fetched one after another and shown only when
    // all arrived.
    QCoro::Task<> refreshPrimaryData(bool silent = false);
    void dispose();
    // Ends this device's session on the server and forgets everything of the
    // user here: tokens (the device id stays), channels and every area's data.
    QCoro::Task<> signOut();
    Q_INVOKABLE void startSignOut() { signOut(); }
    // Starts an operation from QML; the operation never lets an error escape.
    Q_INVOKABLE void startPrimaryRefresh() { refreshPrimaryData(); }

    // Navigation
    Q_INVOKABLE void setTab(int index);
    // The badge of a destination: only "chats" has one.
    Q_INVOKABLE qint64 badgeCount(const QString &destinationId) const;
    Q_INVOKABLE static QString navBadgeText(qint64 count);

Q_SIGNALS:
    // A destination's badge may have changed (chats or notifications did).
    void badgesChanged();

private:
    QCoro::Task<> resumeStoredSession(StoredVeluntSession stored);
    // Shows the user kept with the session while the server cannot be asked.
    void showStoredUser(const std::optional<QJsonObject> &record);
    QCoro::Task<> _completeSignIn();
    // The session is over: tokens and user gone here, in the transport and in the store.
    // Drops the tokens and the user, here and in the transport, and clears the
    // secure store (the device id stays).
    QCoro::Task<> forgetSession();
    QCoro::Task<> _expireSession();
    // Asks the server again after the channels' reconnect delay.
    void scheduleSessionRetry();
    QCoro::Task<> retrySession();
    // Creates an area's store; the areas' hooks run in the order they were added.
    template <typename Store, typename... Arguments> Store *addArea(Arguments &&...arguments);
    void resetAreasToSignedOut();

    std::shared_ptr<VeluntPlatform> m_platform;
    VeluntSession *m_session = new VeluntSession(m_platform, this);
    RealtimeHub *m_realtime = new RealtimeHub(*m_session, this);
    // The areas, in the order a sign-in completes and their hooks run: the
    // primary content, then the chats, the security center and privacy, and
    // the notifications. A new area is one more line here.
    QList<VeluntStore *> m_areas;
    AccountStore *m_account = addArea<AccountStore>(*m_session);
    AppearanceStore *m_appearance = addArea<AppearanceStore>(m_platform);
    FilesStore *m_files = addArea<FilesStore>(*m_session);
    ExchangeStore *m_exchange = addArea<ExchangeStore>(*m_session, *m_files);
    BooksStore *m_books = addArea<BooksStore>(*m_session, *m_appearance, *m_exchange);
    ForumStore *m_forum = addArea<ForumStore>(*m_session);
    ChatStore *m_chats = addArea<ChatStore>(*m_session, *m_realtime);
    CallStore *m_calls = addArea<CallStore>(*m_session, *m_realtime, m_platform->rtcEngine,
        VeluntCallMediaController::PermissionRequest());
    SecurityStore *m_security = addArea<SecurityStore>(*m_session, *m_account);
    NotificationStore *m_notifications = addArea<NotificationStore>(*m_session, *m_realtime);
    AdminStore *m_admin = addArea<AdminStore>(*m_session, *m_account);

    bool m_restoringSession = true;
    int m_selectedTab = 2;
    bool m_primaryBusy = false;
    QString m_primaryNotice;
    bool m_offline = false;
    int m_sessionRetryAttempts = 0;
    QTimer m_sessionRetry;
    bool m_disposed = false;
};
