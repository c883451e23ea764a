// Renders the app for review: every scene at every navigation placement (once
// where the placement does not matter), in a light and a dark palette, at
// phone, tablet and desktop window sizes, saved as
// <scene>-<placement>-<palette>-<size>.png in the folder given on the command
// line. The state is signed in (or out) by hand and its session store is
// empty; the only server is the tool's own, which asks sign-ins for a second
// factor, sends the start of a download that never ends and takes an exchange
// upload without ever answering it.
#include "admin_samples.h"
#include "app/velunt_state.h"
#include "app/views/fonts.h"
#include "app/views/qml_modules.h"
#include "features/chats/views/chat_composer.h"
#include "features/chats/views/spoiler_reveals.h"
#include "services/gst_rtc_engine.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QPointer>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// A scene puts the signed-in state where the screenshot should show it.
struct Scene
{
    // Goes into the file name and is what the command line prefix is matched against. Two scenes
    // of one name would write over each other's pictures, so names must differ.
    QString name;
    // Runs on a fresh signed-in state before the window exists, so it can change the state but not
    // find any QML object. Work on the view belongs in shown.
    std::function<void(VeluntState &)> setUp;
    // Runs once the window shows, e.g. to turn a page or open a sheet.
    std::function<void(QQuickView &)> shown = {};
    // The module file shown: the whole app, or one view on its own.
    QString source = QStringLiteral("VeluntApp.qml");
    // Entry screens and views on their own look the same at every bar placement.
    bool placementFree = false;
    // Window sizes of its own, for a view taller than a window.
    QList<QPair<QString, QSize>> sizes = {};
};

// The item or object of that name in the window, made by a repeater or not.
QObject *find(QQuickItem *root, const QString &name)
{
    // A null root ends the search, so callers need not check the item they start from.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    // Looks at direct QObject children, which also catches objects that are not items, such as a
    // popup. Deeper levels are left to the recursion below, so the search goes down through items
    // and not through the children of other objects.
    if (QObject *child = root->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return child;
    // Delegates made by a repeater hang in the visual tree without being QObject children of the
    // item that shows them, so a plain findChild would miss them. The walk is depth first and the
    // first match wins, so a name used twice gives the earlier item.
    for (QQuickItem *item : root->childItems())
        if (QObject *found = find(item, name))
            return found;
    return nullptr;
}
QObject *find(QQuickView &view, const QString &name)
{
    // Starts at the window's content item and not at the root object, which also covers items the
    // window holds beside the root, such as the overlay that open popups live in.
    return find(view.contentItem(), name);
}
// Sets one property on the named object. A name that is not found is skipped silently and the
// picture is still taken, so after renaming an object in QML the names used here have to follow.
void set(QQuickView &view, const QString &name, const char *property, const QVariant &value)
{
    // The property is named by a plain string as well: setProperty with a name the object does not
    // declare adds a dynamic property and changes nothing on screen.
    if (QObject *object = find(view, name))
        object->setProperty(property, value);
}
// Calls a QML function that takes no arguments on the named object. Like set, it does nothing when
// the name is not found. Functions with arguments are invoked directly by their scenes, with each
// argument wrapped in a QVariant.
void call(QQuickView &view, const QString &name, const char *function)
{
    if (QObject *object = find(view, name))
        QMetaObject::invokeMethod(object, function);
}

// Undoes the sign-in that signedInState made. The flag then picks the entry screen: false is used
// by the onboarding scenes, true by the sign-in, register and recovery scenes.
void signedOut(VeluntState &state, bool onboardingDone)
{
    state.session()->setTokens(std::nullopt);
    state.session()->setUser(std::nullopt);
    state.account()->setOnboardingDone(onboardingDone);
}
// Fills the two fields without submitting. The register scene stops here, while the second factor
// scene calls submit afterwards.
void fillSignIn(QQuickView &view)
{
    set(view, QStringLiteral("emailField"), "text", QStringLiteral("ann@velunt.app"));
    set(view, QStringLiteral("passwordField"), "text", QStringLiteral("secret-pass"));
}
// Builds the scene for one onboarding page, counted from 0: onboarding(2) is named "onboarding-2"
// and moves the pages to index 2 once the window shows. The page is captured by value because the
// hook runs long after this function has returned.
Scene onboarding(int page)
{
    return { QStringLiteral("onboarding-%1").arg(page),
        [](VeluntState &state) { signedOut(state, false); },
        [page](QQuickView &view) {
            set(view, QStringLiteral("onboardingPages"), "currentIndex", page);
        },
        QStringLiteral("VeluntApp.qml"), true };
}
// Shows one tab of the customization hub without the app around it. The hub file is itself the
// root object, so currentIndex is set there directly and needs no search by name.
Scene hubTab(int index, const QString &name)
{
    return { QStringLiteral("customize-") + name, [](VeluntState &) {},
        [index](QQuickView &view) { view.rootObject()->setProperty("currentIndex", index); },
        QStringLiteral("Appearance/CustomizationHub.qml"), true };
}

// Fills the three fields the samples share and leaves the rest at their defaults; callers add
// replies, spoilers or a delivery state to the returned message.
DemoMessage message(const QString &id, const QString &author, const QString &text)
{
    DemoMessage made;
    made.id = id;
    made.author = author;
    made.text = text;
    return made;
}

// Chats held on this device only ("local-" ids), so the room opens no channel.
void chatSamples(VeluntState &state)
{
    // The tab is chosen here, before the window exists, so scenes built on these samples open on
    // it without a hook of their own.
    state.setTab(3);
    DemoMessage spoiler = message(QStringLiteral("m2"), QStringLiteral("me"),
        QStringLiteral("Finished the book. The ending: the cloud was home all along"));
    // Marks the part of the text to hide by character offsets. "Finished the book. The ending: "
    // is 31 characters long, so the range runs from 31, the start of "the cloud", to 59, the
    // length of the text. A change of the text before the spoiler must move the start too.
    DemoRichRange range;
    range.type = QStringLiteral("spoiler");
    range.start = 31;
    range.end = spoiler.text.size();
    spoiler.ranges = { range };
    DemoMessage reply = message(
        QStringLiteral("m3"), QStringLiteral("anna"), QStringLiteral("No spoilers, please!"));
    // The id has to be that of a message in the same chat: m2 is the spoiler message above, so the
    // reply's quote points at hidden text.
    reply.replyToId = QStringLiteral("m2");
    DemoMessage forwarded = message(
        QStringLiteral("m4"), QStringLiteral("me"), QStringLiteral("Roadmap draft is in Files"));
    // Both fields carry the same id, and x1 belongs to none of the sample messages, so the
    // original cannot be found in this chat.
    forwarded.forwardedFromId = QStringLiteral("x1");
    forwarded.replyToId = QStringLiteral("x1");
    DemoChat team { QStringLiteral("local-team"), QStringLiteral("Velunt Core"), true,
        { message(QStringLiteral("m1"), QStringLiteral("anna"),
              QStringLiteral("Uploaded the reader pack to the cloud.")),
            spoiler, reply, forwarded },
        3, QString() };
    // This chat is second in the list, which the forward sheet scene relies on when it ticks row
    // 1.
    DemoChat anna { QStringLiteral("local-anna"), QStringLiteral("Anna"), false,
        { message(QStringLiteral("a1"), QStringLiteral("anna"),
            QStringLiteral("See you at the release call")) },
        120, QString() };
    // A chat without messages, so the list also has a row with no last message to show.
    DemoChat notes { QStringLiteral("local-notes"), QStringLiteral("Velunt Notes"), true, {}, 0,
        QString() };
    // Replaces the whole list, so the order here is the order by index: the team chat is 0, Anna 1
    // and the notes 2. Other helpers count on the team chat being first.
    state.chats()->mutableChats().replaceAll({ team, anna, notes });
}

// The samples with two of the user's messages the server does not have: one
// waiting for the server, one the server refused.
void unsentSamples(VeluntState &state)
{
    // Must come first: the chat changed below is found by its index, and chatSamples is what puts
    // the team chat there.
    chatSamples(state);
    DemoMessage waiting = message(QStringLiteral("local-message-1"), QStringLiteral("me"),
        QStringLiteral("Sending this from the train"));
    waiting.delivery = DemoMessage::Delivery::Waiting;
    DemoMessage refused = message(QStringLiteral("local-message-2"), QStringLiteral("me"),
        QStringLiteral("The whole chapter pasted here"));
    refused.delivery = DemoMessage::Delivery::Refused;
    // An error code and not a sentence for the user; it goes with the Refused state, while the
    // waiting message has no error.
    refused.sendError = QStringLiteral("message_too_long");
    // Index 0 is the team chat. The two messages are appended, so they stand after m1 to m4 at the
    // end of the conversation.
    state.chats()->mutableChats().update(0, [&](DemoChat &chat) {
        chat.messages.append(waiting);
        chat.messages.append(refused);
    });
}

// Null when no chat room is in the window, so callers check the result before they ask it for a
// property or a child.
QObject *chatRoom(QQuickView &view)
{
    return find(view, QStringLiteral("chatRoom"));
}

// The forward sheet for the spoiler message, with the second chat ticked.
void openForwardSheet(QQuickView &view)
{
    // The sheet is looked up by type and not by object name, so the whole object tree below the
    // root is listed and searched.
    const QList<QObject *> objects = view.rootObject()->findChildren<QObject *>();
    for (QObject *object : objects) {
        // A type defined in QML gets a generated class name with a suffix after the type's own
        // name, so the comparison is on the start of the name and not on the whole of it.
        if (!QString::fromLatin1(object->metaObject()->className())
                 .startsWith(QLatin1String("ForwardSheet")))
            continue;
        // The id is that of the spoiler message in chatSamples. The sheet is opened before a row
        // is toggled, and the row number counts from 0.
        QMetaObject::invokeMethod(object, "openFor", Q_ARG(QVariant, QStringLiteral("m2")));
        QMetaObject::invokeMethod(object, "toggleRow", Q_ARG(QVariant, 1));
        return;
    }
}

// The team chat with a video call of that many others in it; the user has
// joined it or has only been invited.
QJsonObject callSession(int others, bool joined)
{
    // One participant as the server would write it in JSON. Each has video on, so the tiles are
    // video tiles whether the person has joined or not.
    const auto participant = [](const QString &id, bool in) {
        return QJsonObject { { QStringLiteral("user_id"), id },
            { QStringLiteral("state"), in ? QStringLiteral("joined") : QStringLiteral("invited") },
            { QStringLiteral("video_enabled"), true } };
    };
    // The id has to equal the user id set in signedInState; otherwise the app would take this
    // entry for another person and not find the user in the call.
    QJsonArray participants { participant(QStringLiteral("review"), joined) };
    // The others are numbered from 1 and have joined already. With others at 3 the array holds
    // four entries: review, peer1, peer2 and peer3.
    for (int index = 1; index <= others; ++index)
        participants.append(participant(QStringLiteral("peer%1").arg(index), true));
    // The chat id must be that of the team chat in chatSamples, and the owner is peer1, so a call
    // needs at least one other participant. The status follows joined: "active" when the user is
    // in, "ringing" when only invited.
    return { { QStringLiteral("id"), QStringLiteral("call-review") },
        { QStringLiteral("chat_id"), QStringLiteral("local-team") },
        { QStringLiteral("owner_id"), QStringLiteral("peer1") },
        { QStringLiteral("kind"), QStringLiteral("video") },
        { QStringLiteral("status"), joined ? QStringLiteral("active") : QStringLiteral("ringing") },
        { QStringLiteral("active"), true }, { QStringLiteral("participants"), participants } };
}

// A ringing call the user was invited to.
void ringingCall(VeluntState &state)
{
    // The call names the team chat, so the chats are put in place before the event arrives.
    chatSamples(state);
    // Feeds the call in as a realtime event, the form in which the server would announce it, so
    // the state changes by the app's own handling and not by fields set from here.
    state.calls()->_applyRealtimeCallEvent(
        { { QStringLiteral("type"), QStringLiteral("call.invited") },
            { QStringLiteral("call"), callSession(1, false) } });
}

// The media of a joined call without a server: the controller serves the call
// (its offers go nowhere) and each remote tile shows a test pattern of its own.
QCoro::Task<> serveCallMedia(QPointer<VeluntState> state, VeluntCallSession call)
{
    // The coroutine may still be running after the picture is taken, when shoot destroys the
    // state. That is why the state comes in as a QPointer, which turns null then, and the call is
    // passed by value.
    VeluntCallMediaController *media = state->calls()->callMedia();
    // Takes the place of sending signals to a server: it drops what it is given and finishes at
    // once. It captures nothing, so its coroutine depends on no variable of this function.
    const VeluntCallMediaController::SendSignal nowhere
        = [](QString, QString, QJsonObject) -> QCoro::Task<> { co_return; };
    // Has to finish before the loop below, which goes over the remote views the controller has for
    // the call. The user id is again the one from signedInState.
    co_await media->syncCall(call, QStringLiteral("review"), {}, true, false, nowhere);
    const QStringList patterns
        = { QStringLiteral("smpte"), QStringLiteral("pinwheel"), QStringLiteral("gamut") };
    qsizetype index = 0;
    for (RtcVideoRenderer *view : media->remoteViews()) {
        GstCaptureSources sources = GstCaptureSources::testSources();
        // Patterns are handed out in turn and start over after the last. Three remotes get smpte,
        // pinwheel and gamut; a fourth would get smpte again.
        sources.video = QStringLiteral("videotestsrc is-live=true pattern=")
            + patterns.at(index++ % patterns.size());
        // The sources are given to an engine when it is made, so each view gets an engine of its
        // own to have its own pattern.
        GstRtcEngine engine(sources);
        // Asks for video alone, with the same camera constraints the app's own calls use, so the
        // test frames match what a real camera would be asked for.
        const QJsonObject video { { QStringLiteral("audio"), false },
            { QStringLiteral("video"), VeluntCallMediaController::cameraConstraints() } };
        const RtcStreamPtr stream = co_await engine.getUserMedia(video);
        // The state can be gone by the time the stream arrives; the stream is then dropped and no
        // further view is touched.
        if (!state)
            co_return;
        view->setSrcObject(stream);
    }
}

// Returns a setUp hook for a call the user has joined with that many others, so one function
// serves both the scene with one remote tile and the scene with three.
std::function<void(VeluntState &)> joinedCall(int others)
{
    return [others](VeluntState &state) {
        chatSamples(state);
        // The same JSON feeds the realtime event and the media session below, so both describe one
        // call with the same participants.
        const QJsonObject call = callSession(others, true);
        state.calls()->_applyRealtimeCallEvent(
            { { QStringLiteral("type"), QStringLiteral("call.updated") },
                { QStringLiteral("call"), call } });
        // Started and not awaited: setUp has to return before shoot can make the view. What is
        // left after the first suspension goes on while shoot waits in its event loops.
        serveCallMedia(&state, VeluntCallSession::fromJson(call));
    };
}

// Add a screen here, one line each.
// The profile of a user of that staff level, with both badges on.
// The staff member's level, as the account has it from the user record.
std::function<void(VeluntState &)> staffOf(qint64 level)
{
    // The hook needs a signed-in user, because it dereferences the optional user. signedInState
    // sets one before a scene's setUp runs.
    return [level](VeluntState &state) {
        VeluntUser user = *state.session()->user();
        user.adminLevel = level;
        // The changed copy has to be put back into the session before _syncUserFlags, since the
        // flags are to be taken from the new record and not from the old one.
        state.session()->setUser(user);
        state.account()->_syncUserFlags();
    };
}
// The administration panel whole: taller than any window.
Scene adminPanel(qint64 level)
{
    // The sizes replace the standard windows and are set to the height of the content: below level
    // 2 the panel gets 300 pixels, from level 2 up 2600 at phone width and 2100 at desktop width.
    // A section added to the panel needs more height here, or the picture cuts it off.
    return { QStringLiteral("admin-level%1").arg(level), staffOf(level), {},
        QStringLiteral("Admin/AdminPanel.qml"), true,
        { { QStringLiteral("phone"), { 400, level < 2 ? 300 : 2600 } },
            { QStringLiteral("desktop"), { 900, level < 2 ? 300 : 2100 } } } };
}

// Returns a hook that changes a copy of the signed-in user, stores it, syncs the account's flags
// and then switches to the profile tab. Both prefix flags are on at each level, so the level 0 and
// level 3 pictures differ by the staff level alone.
std::function<void(VeluntState &)> profileOf(qint64 level)
{
    return [level](VeluntState &state) {
        VeluntUser user = *state.session()->user();
        user.adminLevel = level;
        user.adminPrefixVisible = true;
        user.subscriptionTier = QStringLiteral("pro");
        user.subscriptionPrefixVisible = true;
        state.session()->setUser(user);
        state.account()->_syncUserFlags();
        // The tab's number depends on the order of the navigation, so it is found by id. If no tab
        // has the id, the current one stays.
        const QList<NavDestinationSpec> order = state.appearance()->tabOrder();
        for (qsizetype index = 0; index < order.size(); ++index) {
            if (order[index].id == QLatin1String("profile"))
                state.setTab(int(index));
        }
    };
}

// Builds one row of the device list. The user agent and the time are fixed, so pictures from
// different runs can be compared.
VeluntDeviceSession device(const QString &id, const QString &risk, bool current, bool revoked)
{
    VeluntDeviceSession session;
    session.id = id;
    session.riskLevel = risk;
    session.current = current;
    session.revoked = revoked;
    // The last number of the address comes from the length of the id: "this" gives 4 * 7 = 28 and
    // "old-phone" 9 * 7 = 63. Ids of different lengths thus get different addresses, and an id may
    // have up to 36 characters before the number passes 255.
    session.ipAddress = QStringLiteral("192.0.2.%1").arg(id.size() * 7);
    session.userAgent = QStringLiteral("Velunt Desktop/1.0 (Windows NT 10.0; Win64; x64) Qt/6.4");
    session.lastSeenAt = QStringLiteral("2026-03-05T07:04:00Z");
    // Any level but "normal" gets two reasons, so the laptop and the tablet show them and the
    // other devices have none.
    if (risk != QLatin1String("normal"))
        session.riskReasons = { QStringLiteral("new_ip_prefix"), QStringLiteral("new_device") };
    return session;
}

// Builds one security event, with the type serving as its id as well. Events in one list therefore
// need different types to have different ids.
VeluntSecurityEvent event(const QString &type, const QString &severity, bool acknowledged)
{
    VeluntSecurityEvent made;
    made.id = type;
    made.eventType = type;
    made.severity = severity;
    made.ipPrefix = QStringLiteral("192.0.2.0/24");
    made.acknowledged = acknowledged;
    made.createdAt = QStringLiteral("2026-03-05T07:04:00Z");
    return made;
}

void securitySamples(VeluntState &state)
{
    // The summary is written by hand and not counted from the lists, so the two must be kept in
    // step. The four active sessions are this, laptop, tablet-1 and kiosk, the revoked one is
    // old-phone, and the unacknowledged critical event is suspicious_sign_in.
    VeluntSecuritySummary summary;
    summary.activeSessions = 4;
    summary.revokedSessions = 1;
    summary.riskySessions = 1;
    summary.unacknowledgedCritical = 1;
    summary.highestRisk = QStringLiteral("high");
    state.security()->showSecurity(summary,
        { device(QStringLiteral("this"), QStringLiteral("normal"), true, false),
            device(QStringLiteral("laptop"), QStringLiteral("high"), false, false),
            device(QStringLiteral("tablet-1"), QStringLiteral("elevated"), false, false),
            device(QStringLiteral("old-phone"), QStringLiteral("normal"), false, true),
            device(QStringLiteral("kiosk"), QStringLiteral("normal"), false, false) },
        { event(QStringLiteral("suspicious_sign_in"), QStringLiteral("critical"), false),
            event(QStringLiteral("new_device"), QStringLiteral("warning"), false),
            event(QStringLiteral("sign_in"), QStringLiteral("info"), true) });
}

void privacySamples(VeluntState &state)
{
    // Starts from the default settings and changes the message mode and two lists of user ids. One
    // id is much shorter than the others, so the panel is seen with both lengths.
    VeluntPrivacySettings settings;
    settings.messageMode = QStringLiteral("denylist");
    settings.messageDenyUserIds = { QStringLiteral("0123456789abcdef"), QStringLiteral("u7") };
    settings.lastSeenAllowUserIds = { QStringLiteral("a1b2c3d4e5f60718") };
    state.account()->setPrivacySettings(settings);
}

// Goes through the API's asset type and fromApi, so a sample gets its derived fields by the same
// conversion as a file the server sent. The size is in bytes: the 734 MiB video is 769,654,784.
DemoFile cloudFile(const QString &id, const QString &name, const QString &type, qint64 size)
{
    VeluntFileAsset asset;
    asset.id = id;
    asset.originalName = name;
    asset.fileType = type;
    asset.sizeBytes = size;
    return DemoFile::fromApi(asset);
}

void cloudSamples(VeluntState &state)
{
    // The id f2 and the name of the video are used again by the download and the delete scene, so
    // a change here has to be made there too. Each file type but the book appears once; the filter
    // scene then leaves the two books.
    state.files()->showFiles({ cloudFile(QStringLiteral("f1"), QStringLiteral("Reader pack.epub"),
                                   QStringLiteral("book"), 3 * 1024 * 1024),
        cloudFile(QStringLiteral("f2"), QStringLiteral("Aurora timelapse.mp4"),
            QStringLiteral("video"), 734LL * 1024 * 1024),
        cloudFile(QStringLiteral("f3"), QStringLiteral("Field notes 2026.pdf"),
            QStringLiteral("book"), 912 * 1024),
        cloudFile(QStringLiteral("f4"), QStringLiteral("Soft cloud.flac"), QStringLiteral("music"),
            41 * 1024 * 1024),
        cloudFile(QStringLiteral("f5"), QStringLiteral("Beach.jpg"), QStringLiteral("photo"),
            2 * 1024 * 1024) });
}

// The tool's server sends part of the file and then waits: the tile shows its ring.
void cloudDownloading(VeluntState &state)
{
    // The files must be in place before the download starts, because it is asked for by the id of
    // one of them.
    cloudSamples(state);
    state.files()->startDownload(QStringLiteral("f2"));
}

void confirmCloudDelete(QQuickView &view)
{
    // The tile's object name is built from the file's name, so it has to match the video in
    // cloudSamples letter for letter.
    call(view, QStringLiteral("fileTile_Aurora timelapse.mp4"), "confirmDelete");
}

// Builds a topic with a single kind of reaction. The author and the other fields stay at their
// defaults.
ForumTopicItem forumTopic(const QString &id, const QString &category, const QString &title,
    const QString &body, const QStringList &tags, qint64 replies, qint64 useful)
{
    ForumTopicItem topic;
    topic.id = id;
    topic.category = category;
    topic.title = title;
    topic.body = body;
    topic.tags = tags;
    topic.postCount = replies;
    topic.reactionCounts = { { QStringLiteral("useful"), useful } };
    return topic;
}

// The titles come as plain char strings and are read as UTF-8, which the Russian ones need; the id
// is plain ASCII, so Latin-1 is enough. The title is a map from language code to text.
ForumCategoryItem forumCategory(const char *id, const char *en, const char *ru, qint64 count)
{
    ForumCategoryItem category;
    category.id = QString::fromLatin1(id);
    category.title = { { QStringLiteral("en"), QString::fromUtf8(en) },
        { QStringLiteral("ru"), QString::fromUtf8(ru) } };
    category.topicCount = count;
    return category;
}

void forumSamples(VeluntState &state)
{
    // The category counts match the topics below: help has f1 and f7, books f2 and f3, exchange
    // f4, general f5 and f6, seven in all. Adding a topic means raising its category's count.
    state.forum()->showForum(
        { forumCategory("general", "General", "Общее", 2),
            forumCategory("help", "Help", "Помощь", 2), forumCategory("books", "Books", "Книги", 2),
            forumCategory("exchange", "Exchange", "Обмен", 1) },
        { forumTopic(QStringLiteral("f1"), QStringLiteral("help"),
              QStringLiteral("Welcome to the Velunt forum"),
              QStringLiteral("Ask questions, share finds from the exchange and tell us what to "
                             "build next. Be kind: reports reach the moderators."),
              { QStringLiteral("welcome"), QStringLiteral("rules") }, 2, 14),
            forumTopic(QStringLiteral("f2"), QStringLiteral("books"),
                QStringLiteral("Public-domain classics worth reading offline"),
                QStringLiteral("Share your favourites from Project Gutenberg."),
                { QStringLiteral("books"), QStringLiteral("classics"), QStringLiteral("offline"),
                    QStringLiteral("epub") },
                5, 8),
            forumTopic(QStringLiteral("f3"), QStringLiteral("books"),
                QStringLiteral("Читалка: какой размер шрифта вы используете?"),
                QStringLiteral("Мне удобно 18 на телефоне и 16 на ноутбуке."),
                { QStringLiteral("чтение") }, 1, 3),
            forumTopic(QStringLiteral("f4"), QStringLiteral("exchange"),
                QStringLiteral("Free sound effects pack: feedback welcome"), QString(),
                { QStringLiteral("sound"), QStringLiteral("cc0") }, 0, 2),
            forumTopic(QStringLiteral("f5"), QStringLiteral("general"),
                QStringLiteral("How do I share a file from my cloud?"),
                QStringLiteral("I uploaded a PDF to Files. Can I publish it on the exchange?"), {},
                2, 0),
            forumTopic(QStringLiteral("f6"), QStringLiteral("general"),
                QStringLiteral("Dark theme on the desktop"),
                QStringLiteral("Which palette do you use at night?"), {}, 0, 1),
            forumTopic(QStringLiteral("f7"), QStringLiteral("help"),
                QStringLiteral("Not shown: the panel lists six"), QString(), {}, 0, 0) });
}

void openCreateTopic(QQuickView &view)
{
    // Opens the popup before filling it. The fields are found through the visual tree, and the
    // content of a Qt Quick popup joins that tree when it opens.
    call(view, QStringLiteral("createTopicPopup"), "openFresh");
    set(view, QStringLiteral("topicTitleField"), "text", QStringLiteral("Offline maps for hikers"));
    set(view, QStringLiteral("topicBodyField"), "text",
        QStringLiteral("Which formats does the reader open? I have a few GPX tracks and scanned "
                       "maps to share on the exchange."));
    set(view, QStringLiteral("topicTagsField"), "text", QStringLiteral("maps, hiking, gpx"));
}

// The first topic's sheet; its replies come from the tool's server.
void openTopicSheet(QQuickView &view)
{
    // Reads the state back from the property shoot set on the root object. The sheet is given a
    // real topic from the store, so forumSamples must have run and left at least one topic there.
    const auto *state = view.rootObject()->property("appState").value<VeluntState *>();
    if (QObject *sheet = find(view, QStringLiteral("topicPopup")); sheet && state)
        QMetaObject::invokeMethod(sheet, "openFor",
            Q_ARG(QVariant, QVariant::fromValue(state->forum()->forumTopics().at(0))));
}

// Switches to a tab by its id, since its number depends on the navigation order. An id that is not
// in the order leaves the tab as it is.
void showTab(VeluntState &state, const QString &id)
{
    const QList<NavDestinationSpec> order = state.appearance()->tabOrder();
    for (qsizetype index = 0; index < order.size(); ++index) {
        if (order[index].id == id)
            state.setTab(int(index));
    }
}

// Builds the post as the API would deliver it and converts it with fromApi, so cards look as they
// would with posts from a server.
ExchangeItem exchangeCard(const QString &id, const QString &title, const QString &description,
    const QString &type, qint64 views, qint64 likes, qint64 dislikes, const QStringList &tags)
{
    VeluntExchangePost post;
    post.id = id;
    post.title = title;
    post.description = description;
    post.fileType = type;
    post.views = views;
    post.likes = likes;
    post.dislikes = dislikes;
    post.tags = tags;
    return ExchangeItem::fromApi(post);
}

void exchangeSamples(VeluntState &state)
{
    // Selects the tab before the feed is filled. booksSamples also calls this function for its
    // feed and then moves on to its own tab.
    showTab(state, QStringLiteral("exchange"));
    // The cards cover uneven content: a long title with five tags and large counts, cards without
    // a description, and one with almost no views. They show how the layout wraps and what it
    // leaves out.
    state.exchange()->showFeed({
        exchangeCard(QStringLiteral("e1"), QStringLiteral("Three Fables of Aesop"),
            QStringLiteral("The Fox and the Grapes, the Hare and the Tortoise, the North Wind and "
                           "the Sun."),
            QStringLiteral("book"), 1280, 96, 3,
            { QStringLiteral("books"), QStringLiteral("public domain") }),
        exchangeCard(QStringLiteral("e2"), QStringLiteral("Dawn gradient"),
            QStringLiteral("A soft wallpaper in the colours of the morning sky."),
            QStringLiteral("photo"), 412, 57, 0,
            { QStringLiteral("wallpaper"), QStringLiteral("ui"), QStringLiteral("4k") }),
        exchangeCard(QStringLiteral("e3"), QStringLiteral("Soft chime"), QString(),
            QStringLiteral("music"), 77, 12, 0, { QStringLiteral("sound") }),
        exchangeCard(QStringLiteral("e4"),
            QStringLiteral("Field recordings from a very long walk along the northern coast"),
            QStringLiteral("Waves, gulls and the wind in the dunes, recorded at dawn over three "
                           "mornings and cut into loops."),
            QStringLiteral("music"), 5120, 431, 17,
            { QStringLiteral("ambient"), QStringLiteral("field"), QStringLiteral("loops"),
                QStringLiteral("sea"), QStringLiteral("2026") }),
        exchangeCard(QStringLiteral("e5"), QStringLiteral("Untitled"), QString(),
            QStringLiteral("archive"), 3, 0, 0, { QStringLiteral("5") }),
    });
}

// A file to publish, larger than the socket takes at once.
QString publishableFile()
{
    // Static, so the folder stays for the whole run and is removed at exit. An upload still being
    // read when this function returns finds its file in place.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Field recordings.flac"));
    QFile file(path);
    // The 24 MiB are written on the first call, and later pictures reuse the file. The QFile goes
    // out of scope on return, which flushes and closes it before the caller opens the path.
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write(QByteArray(24 * 1024 * 1024, 'f'));
    return path;
}

void openPublishSheet(QQuickView &view)
{
    // The function is on the page and takes the file path and a title, so it is invoked here
    // directly; call passes no arguments.
    if (QObject *page = find(view, QStringLiteral("page_exchange")))
        QMetaObject::invokeMethod(page, "openPublishSheet", Q_ARG(QVariant, publishableFile()),
            Q_ARG(QVariant, QStringLiteral("Field recordings")));
}

// The tool's server takes the upload's bytes and never answers: the
// publication stays at its upload stage.
void exchangePublishing(VeluntState &state)
{
    exchangeSamples(state);
    // Starts the upload before the window exists. The request itself moves on once shoot's event
    // loops run, and the local server is served by those same loops.
    state.exchange()->startPublish(QStringLiteral("Waves and gulls"), publishableFile(),
        { QStringLiteral("sea") }, QStringLiteral("Field recordings"));
}

// Builds a library row through the API type. The last position is written from the progress: 40
// becomes "progress:40", while a book at 0 gets an empty position, as one that was not opened yet.
BookItem libraryBook(const QString &id, const QString &title, const QString &author,
    const QString &language, qint64 progress, bool offline = false)
{
    VeluntBook book;
    book.id = id;
    book.title = title;
    book.author = author;
    book.language = language;
    book.progressPercent = progress;
    book.lastPosition = progress > 0 ? QStringLiteral("progress:%1").arg(progress) : QString();
    book.offlineAvailable = offline;
    return BookItem::fromApi(book);
}

// The tool's server refuses the search, so the panel shows its local rows:
// the library and the exchange's books, or the web sources.
void booksSamples(VeluntState &state)
{
    // The order matters: exchangeSamples fills the feed that the search panel also draws on, but
    // leaves the exchange tab selected, so the books tab has to be chosen after it.
    exchangeSamples(state);
    showTab(state, QStringLiteral("books"));
    // One book is begun and kept offline, one not started and without an author, and one finished,
    // so the rows show 40, 0 and 100 percent.
    state.books()->showLibrary({
        libraryBook(QStringLiteral("b1"), QStringLiteral("Pride and Prejudice"),
            QStringLiteral("Jane Austen"), QStringLiteral("en"), 40, true),
        libraryBook(QStringLiteral("b2"), QStringLiteral("Анна Каренина"), QString(),
            QStringLiteral("ru"), 0),
        libraryBook(QStringLiteral("b3"), QStringLiteral("The Time Machine"),
            QStringLiteral("H. G. Wells"), QStringLiteral("en"), 100),
    });
}

void booksReaderNight(VeluntState &state)
{
    booksSamples(state);
    // Both settings go to the state of this one picture. shoot makes a new state for the next, so
    // the font and the night theme do not carry over.
    state.books()->setReaderFont(QStringLiteral("Merriweather"));
    state.books()->setReaderTheme(QStringLiteral("night"));
}

void searchTheInternet(QQuickView &view)
{
    QObject *panel = find(view, QStringLiteral("bookSearchPanel"));
    // The search object is a property of the panel and not a named item, so it is reached through
    // the panel. Without a panel the pointer is null and the scope is left alone.
    QObject *search = panel ? panel->property("search").value<QObject *>() : nullptr;
    set(view, QStringLiteral("bookSearchFieldInput"), "text", QStringLiteral("Dune"));
    // Comes after the text is set, so the search in the new scope has a query to work with.
    if (search)
        QMetaObject::invokeMethod(search, "chooseScope", Q_ARG(bool, true));
}

void confirmBookRemoval(QQuickView &view)
{
    // The page's function takes a whole book, so one is built here with the id, title and author
    // of the first row in booksSamples. Those must stay the same for the dialog to speak of a book
    // in the library.
    if (QObject *page = find(view, QStringLiteral("page_books")))
        QMetaObject::invokeMethod(page, "_confirmRemove",
            Q_ARG(QVariant,
                QVariant::fromValue(
                    libraryBook(QStringLiteral("b1"), QStringLiteral("Pride and Prejudice"),
                        QStringLiteral("Jane Austen"), QStringLiteral("en"), 40))));
}

// The list is built before main runs and so before QApplication exists. An entry may hold names,
// sizes and functions; anything that needs the application, the state or a window belongs in its
// hooks. Pictures are made in the order of the list.
const QList<Scene> scenes = {
    // What shows while a stored session is restored.
    { QStringLiteral("splash"), [](VeluntState &) {}, {}, QStringLiteral("BootSplash.qml"), true },
    // Unread chat messages, so the navigation badge shows.
    { QStringLiteral("shell"),
        [](VeluntState &state) { state.notifications()->setUnreadNotifications(12); } },
    onboarding(0),
    onboarding(1),
    onboarding(2),
    onboarding(3),
    { QStringLiteral("signin-register"), [](VeluntState &state) { signedOut(state, true); },
        fillSignIn, QStringLiteral("VeluntApp.qml"), true },
    // Sent to the tool's server, which asks for a second factor.
    { QStringLiteral("signin-second-factor"), [](VeluntState &state) { signedOut(state, true); },
        [](QQuickView &view) {
            set(view, QStringLiteral("authForm"), "mode", QStringLiteral("login"));
            // The form is switched to login first, then filled, then submitted. The answer arrives
            // during the wait that shoot makes after the hook.
            fillSignIn(view);
            call(view, QStringLiteral("authFlow"), "submit");
        },
        QStringLiteral("VeluntApp.qml"), true },
    // A blank username, so the screen shows its message.
    { QStringLiteral("profile-setup"),
        [](VeluntState &state) {
            // Works on a copy and stores it back. With the username gone the app shows the setup
            // screen instead of its tabs, which is why signedInState gives the user a name.
            VeluntUser user = *state.session()->user();
            user.username.reset();
            state.session()->setUser(user);
        },
        [](QQuickView &view) { call(view, QStringLiteral("profileSetupFlow"), "save"); },
        QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("recovery-sheet"), [](VeluntState &state) { signedOut(state, true); },
        [](QQuickView &view) { call(view, QStringLiteral("authFlow"), "openPasswordReset"); },
        QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("chats"), chatSamples, {}, QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("chats-spoiler-revealed"), chatSamples,
        [](QQuickView &view) {
            // The reveals object is found by its C++ type inside the room. The id m2 is the one
            // sample message with a spoiler range.
            if (QObject *room = chatRoom(view))
                if (auto *reveals = room->findChild<SpoilerReveals *>())
                    reveals->toggle(QStringLiteral("m2"), 0);
        },
        QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("chats-reply-preview"), chatSamples,
        [](QQuickView &view) {
            // The composer is reached through a property of the room. The id and the text repeat
            // message m3 of chatSamples, so the preview quotes a message that is in the chat.
            if (QObject *room = chatRoom(view))
                if (auto *composer = room->property("composer").value<ChatComposer *>())
                    composer->replyTo(
                        QStringLiteral("m3"), QStringLiteral("No spoilers, please!"), QVariant());
        },
        QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("chats-forward-sheet"), chatSamples, openForwardSheet,
        QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("chats-not-sent"), unsentSamples, {}, QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("profile-level0"), profileOf(0), {}, QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("profile-level3"), profileOf(3), {}, QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("security-panel"), securitySamples, {},
        QStringLiteral("Security/SecurityPanel.qml"), true },
    { QStringLiteral("privacy-panel"), privacySamples, {},
        QStringLiteral("Security/PrivacyPanel.qml"), true },
    { QStringLiteral("password-change-dialog"), securitySamples,
        [](QQuickView &view) {
            call(view, QStringLiteral("credentialControls"), "showPasswordChangeDialog");
        },
        QStringLiteral("Security/SecurityPanel.qml"), true },
    { QStringLiteral("email-change-dialog"), securitySamples,
        [](QQuickView &view) {
            call(view, QStringLiteral("credentialControls"), "showEmailChangeDialog");
        },
        QStringLiteral("Security/SecurityPanel.qml"), true },
    { QStringLiteral("call-ringing"), ringingCall, {}, QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("call-one-remote"), joinedCall(1), {}, QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("call-three-remotes"), joinedCall(3), {}, QStringLiteral("VeluntApp.qml"),
        true },
    { QStringLiteral("files-filter-book"), cloudSamples,
        [](QQuickView &view) {
            set(view, QStringLiteral("page_cloud"), "filter", QStringLiteral("book"));
        },
        QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("files-downloading"), cloudDownloading, {}, QStringLiteral("VeluntApp.qml"),
        true },
    { QStringLiteral("files-delete-dialog"), cloudSamples, confirmCloudDelete,
        QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("exchange-feed"), exchangeSamples, {}, QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("exchange-publish-sheet"), exchangeSamples, openPublishSheet,
        QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("exchange-publishing"), exchangePublishing, {},
        QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("books-search-velunt"), booksSamples, {}, QStringLiteral("VeluntApp.qml"),
        true },
    { QStringLiteral("books-search-internet"), booksSamples, searchTheInternet,
        QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("books-reader-night"), booksReaderNight, {}, QStringLiteral("VeluntApp.qml"),
        true },
    { QStringLiteral("books-remove-dialog"), booksSamples, confirmBookRemoval,
        QStringLiteral("VeluntApp.qml"), true },
    { QStringLiteral("forum-panel"), forumSamples, {}, QStringLiteral("Forum/ForumPanel.qml"),
        true },
    { QStringLiteral("forum-create-topic"), forumSamples, openCreateTopic,
        QStringLiteral("Forum/ForumPanel.qml"), true },
    { QStringLiteral("forum-topic-replies"), forumSamples, openTopicSheet,
        QStringLiteral("Forum/ForumPanel.qml"), true },
    adminPanel(1),
    adminPanel(2),
    adminPanel(3),
    { QStringLiteral("admin-bundle-dialog"), staffOf(3),
        [](QQuickView &view) {
            call(view, QStringLiteral("incidentPanel"), "showIncidentBundleDialog");
        },
        QStringLiteral("Admin/IncidentStatusPanel.qml"), true },
    { QStringLiteral("admin-diagnostics-sheet"), staffOf(2),
        [](QQuickView &view) {
            call(view, QStringLiteral("workerPanel"), "showWorkerDiagnosticsSheet");
        },
        QStringLiteral("Admin/WorkerOpsPanel.qml"), true },
    hubTab(0, QStringLiteral("look")),
    hubTab(1, QStringLiteral("chat")),
    hubTab(2, QStringLiteral("feel")),
    hubTab(3, QStringLiteral("nav")),
    hubTab(4, QStringLiteral("legal")),
};

// A window to render in; the name ends the picture's file name, so it must be unique within one
// list of sizes.
struct WindowSize
{
    QString name;
    QSize size;
};

// Used for scenes that bring no sizes of their own. A size added here adds a picture for each
// palette and placement of those scenes.
const QList<WindowSize> windowSizes = {
    { QStringLiteral("phone"), { 400, 820 } },
    { QStringLiteral("tablet"), { 900, 1100 } },
    { QStringLiteral("desktop"), { 1440, 900 } },
};

// The first entry has a second use: scenes marked placementFree are rendered with it alone, so
// their files carry "bottom" in the name.
const QStringList placements = { QStringLiteral("bottom"), QStringLiteral("split"),
    QStringLiteral("top"), QStringLiteral("left"), QStringLiteral("right") };

// A secure store that holds nothing, so no stored session is restored.
class EmptySecureStore : public SecureStore
{
public:
    // Answers that nothing is stored for whatever key is asked, and the writes below are dropped.
    // Each picture thus starts from the same state, whatever was rendered before it.
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<> write(QString, QString) override { co_return; }
    QCoro::Task<> remove(QString) override { co_return; }
};

// The replies every topic sheet shows.
QByteArray forumRepliesAnswer()
{
    // Encoded to UTF-8 before its size is taken: Content-Length counts bytes, and a Cyrillic
    // letter takes two, so the length of the QString would be too small and cut the reply short.
    const QByteArray body
        = QStringLiteral(R"([{"id":"r1","body":"Hello everyone! Glad the forum is here."},)"
                         R"({"id":"r2","body":"Всем привет! Жду раздел про книги."},)"
                         R"({"id":"r3","body":"Is there a way to follow a whole category?"}])")
              .toUtf8();
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The tool's only server: it asks every sign-in for a second factor, so that
// scene can show the row and answers the replies of forum topics; a cloud
// download and an exchange upload stay under way; any other request finds the
// connection closed.
class SecondFactorServer
{
public:
    SecondFactorServer()
    {
        // No port is given, so the system picks a free one and two runs can go side by side. The
        // server listens on the local machine alone.
        m_server.listen(QHostAddress::LocalHost);
        // The server lives on the same thread as the window, so it accepts and answers only while
        // an event loop runs, such as the one in wait.
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
    }
    QString baseUrl() const
    {
        // Reads the port the system chose, so it is right only after listen in the constructor.
        // The path ends in /api, which the request heads compared below start with.
        return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort());
    }

private:
    void accept()
    {
        // One signal can stand for several waiting connections, so the loop takes them until none
        // is left.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // The socket is a child of the server and would otherwise stay until the end of the
            // run; this frees it once the client has gone.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // Set on a connection that carries an upload. From then on incoming bytes are
                // thrown away unread, so the client can go on sending and file content is not
                // searched for a request head.
                if (socket->property("draining").toBool()) {
                    socket->readAll();
                    return;
                }
                // Peeks instead of reading, because a head can arrive in pieces. Until its blank
                // line is there the bytes stay in the socket, and the next readyRead sees them
                // together with the new ones.
                const QByteArray head = socket->peek(socket->bytesAvailable());
                if (!head.contains("\r\n\r\n"))
                    return;
                // Asked before the other routes. An empty answer means the request is not one of
                // the consoles' loads, and the checks below go on.
                if (const QByteArray admin = adminSampleResponse(head); !admin.isEmpty()) {
                    socket->readAll();
                    socket->write(admin);
                    return;
                }
                if (head.startsWith("GET /api/forum/topics/")) {
                    socket->readAll();
                    socket->write(forumRepliesAnswer());
                    return;
                }
                if (head.startsWith("POST /api/exchange/upload ")) {
                    // The mark must be set on the socket before the handler returns, since the
                    // next piece of the upload comes in through this same handler. No answer is
                    // written and the connection stays open.
                    socket->setProperty("draining", true);
                    socket->readAll();
                    return;
                }
                if (head.startsWith("GET /api/cloud/files/")) {
                    socket->readAll();
                    // Promises 1,000,000 bytes and sends 420,000, so the client holds 42 percent
                    // and goes on waiting for the other 580,000. The length has nothing to do with
                    // the size the sample file shows.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n"
                        + QByteArray(420000, 'v'));
                    return;
                }
                // The space after the path ends the match at exactly this address. Anything else
                // is cut off at once, so the app sees a failed request without waiting for a
                // timeout; the book search falls back to its local rows that way.
                if (!head.startsWith("POST /api/auth/login ")) {
                    socket->abort();
                    return;
                }
                // The status is 401 as for a refused sign-in; the detail code is what tells the
                // app to ask for a second factor.
                const QByteArray body = R"({"detail":"two_factor_required"})";
                socket->readAll();
                socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\n"
                              "Connection: close\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                // Unlike abort above, this closes the socket after the written answer has been
                // sent.
                socket->disconnectFromHost();
            });
        }
    }

    // Owns the accepted sockets as their parent, so connections still open at the end, such as the
    // unfinished download, go with it.
    QTcpServer m_server;
};

// Lets the given time pass while events go on being handled. A plain sleep would stop the
// animations, the timers and the local server, which all run on this thread.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Every folder dialog chooses a throw-away folder; no file dialog chooses anything.
class ScratchFolderDialogs : public FileDialogs
{
public:
    // The empty list here and the empty optionals below mean that no file was picked. The tasks
    // finish at once, so no native dialog opens and blocks the run.
    QCoro::Task<QStringList> openFiles(QString) override { co_return QStringList(); }
    QCoro::Task<std::optional<QString>> openFile(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> openImage(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> chooseFolder(QString) override
    {
        co_return m_folder.path();
    }

private:
    // Exists as long as the dialogs object, which the platform shares with the state, and is
    // deleted from disk with it.
    QTemporaryDir m_folder;
};

// Makes a new state for one picture, so nothing a scene changes reaches the next. The platform is
// filled in completely before the state is built from it, and onboarding, tokens and user are set
// after.
std::unique_ptr<VeluntState> signedInState(const QString &serverBaseUrl)
{
    auto platform = std::make_shared<VeluntPlatform>();
    platform->serverBaseUrl = serverBaseUrl;
    platform->secureStore = std::make_shared<EmptySecureStore>();
    // Calls show test patterns: a review machine has no camera to show.
    platform->rtcEngine = std::make_shared<GstRtcEngine>(GstCaptureSources::testSources());
    platform->dialogs = std::make_shared<ScratchFolderDialogs>();
    auto state = std::make_unique<VeluntState>(platform);
    state->account()->setOnboardingDone(true);
    // Placeholder values: the local server does not look at tokens, and they only have to be there
    // for the state to count as signed in.
    state->session()->setTokens(TokenPair { QStringLiteral("review"), QStringLiteral("review") });
    VeluntUser user;
    // The call samples name the user by this id, so the two must be changed together.
    user.id = QStringLiteral("review");
    user.email = QStringLiteral("review@velunt.local");
    user.username = QStringLiteral("review");
    state->session()->setUser(user);
    return state;
}

// Makes a palette's name fit for a file name: "Cloud Day" would become "cloud-day".
QString slug(const QString &name)
{
    return name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// Renders one picture; false when the window could not be shown or saved.
bool shoot(const Scene &scene, const QString &placement, const Palette &palette,
    const WindowSize &windowSize, const QDir &folder, const QString &serverBaseUrl)
{
    // Declared before the view, so it is destroyed after it: the QML objects hold a pointer to the
    // state and must be gone first.
    std::unique_ptr<VeluntState> state = signedInState(serverBaseUrl);
    state->appearance()->setNavPlacement(placement);
    state->appearance()->setPalette(palette);
    // Runs after the placement and the palette are set, so a scene that looks up a tab's number
    // sees the order for this placement.
    scene.setUp(*state);
    // Tells the listeners of each store once the samples are complete and before the view loads,
    // so values derived from a store are up to date when QML first reads them.
    for (VeluntStore *store : state->findChildren<VeluntStore *>())
        store->notifyListeners();

    QQuickView view;
    // The modules have to be known to the engine before setSource, which resolves the imports of
    // the scene's file.
    useVeluntModules(*view.engine());
    view.setColor(palette.background);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Initial properties count only for a source set afterwards, so this must come before
    // setSource. The hooks find the state again under this name.
    view.setInitialProperties({ { QStringLiteral("appState"), QVariant::fromValue(state.get()) } });
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velunt/") + scene.source));
    // With a file from the resources loading is finished here, so any status but Ready means a QML
    // error. The picture counts as failed and the run goes on.
    if (view.status() != QQuickView::Ready)
        return false;
    view.resize(windowSize.size);
    view.show();
    // The hook gets 300 ms first, for the window to show and load its items, because find can only
    // reach objects that exist. A scene with a hook takes about 1.2 s per picture, one without
    // about 0.9 s.
    if (scene.shown) {
        wait(300);
        scene.shown(view);
    }
    // Long enough for the page to load and every colour animation to finish.
    wait(900);
    const QImage image = view.grabWindow();
    // The four values are put in by one call to arg, so a percent sign in one of them is not taken
    // for a place to fill. An example is splash-bottom-<palette>-phone.png.
    const QString file
        = folder.filePath(QStringLiteral("%1-%2-%3-%4.png")
                              .arg(scene.name, placement, slug(palette.name), windowSize.name));
    // A null image means the window could not be grabbed; it is checked first so that no attempt
    // is made to save it.
    return !image.isNull() && image.save(file);
}

// A scene's own sizes take the place of the standard ones and are not added to them. The
// administration panel is therefore rendered at phone and desktop width and has no tablet picture.
QList<WindowSize> sizesOf(const Scene &scene)
{
    if (scene.sizes.isEmpty())
        return windowSizes;
    QList<WindowSize> sizes;
    for (const auto &[name, size] : scene.sizes)
        sizes.append({ name, size });
    return sizes;
}

bool anySceneStartsWith(const QString &prefix)
{
    // The match is case-sensitive and on the start of the name: "chats" picks all five chat
    // scenes, "chats-f" the forward sheet alone. An empty prefix matches each scene.
    return std::any_of(scenes.cbegin(), scenes.cend(),
        [&](const Scene &scene) { return scene.name.startsWith(prefix); });
}

// Rendering nothing would look like success, so a prefix no scene has is
// refused with the names there are; a folder is the old way of calling.
void reportNoScene(const QString &prefix, const char *outputFolder)
{
    QStringList names;
    for (const Scene &scene : scenes)
        names.append(scene.name);
    std::fprintf(
        stderr, "velunt-screenshots: no scene name starts with \"%s\"\n", qPrintable(prefix));
    // A slash or an existing folder suggests that the argument was meant as a path, so a hint says
    // what the two arguments are for. The list of names is printed in either case.
    if (prefix.contains(QLatin1Char('/')) || QFileInfo(prefix).isDir())
        std::fprintf(stderr,
            "the argument picks scenes by the start of their name; the screenshots go into %s\n",
            outputFolder);
    std::fprintf(stderr, "scenes: %s\n", qPrintable(names.join(QLatin1Char(' '))));
}

} // namespace

int main(int argc, char **argv)
{
    // Created before the arguments are counted, because Qt takes its own options, such as
    // -platform, out of argc and argv. What remains are the tool's arguments.
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: velunt-screenshots <output folder> [scene name prefix]\n");
        return 2;
    }
    // Without a second argument the prefix is empty and the whole list is rendered.
    const QString only = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Checked before the folder is made, so a mistyped prefix leaves nothing on disk. Exit code 2
    // stands for wrong arguments, 1 for a folder or pictures that failed.
    if (!anySceneStartsWith(only)) {
        reportNoScene(only, argv[1]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // Fonts and style are set once, before the first view loads: Qt Quick Controls picks its style
    // when QML first imports it, and a later call would have no effect.
    loadVeluntFonts();
    QQuickStyle::setStyle(QStringLiteral("Material"));

    // One server for the whole run. It is declared outside the loop, so it outlives each state
    // that sends requests to it.
    SecondFactorServer server;
    int failures = 0;
    for (const Scene &scene : scenes) {
        if (!scene.name.startsWith(only))
            continue;
        // At the standard sizes a scene free of placement gives 1 * 2 * 3 = 6 pictures and one
        // that is not 5 * 2 * 3 = 30. An administration panel, with two sizes, gives 1 * 2 * 2 =
        // 4.
        for (const QString &placement : scene.placementFree ? placements.mid(0, 1) : placements)
            for (const Palette &palette : { Palette::cloudDay(), Palette::moon() })
                for (const WindowSize &windowSize : sizesOf(scene))
                    failures
                        += shoot(scene, placement, palette, windowSize, folder, server.baseUrl())
                        ? 0
                        : 1;
    }
    // A failed picture does not stop the others; the failures are counted and reported at the end,
    // and the exit code tells a script that the set is incomplete.
    if (failures > 0)
        std::fprintf(stderr, "%d screenshots failed\n", failures);
    return failures == 0 ? 0 : 1;
}
