/*
 * Drives the call strip, the media preview and the video tile in live QML scenes and checks what
 * they show. The strip and preview tests sign in locally and, where they need a call, push one
 * into scene.state->calls() as JSON or start one there, then poll with waitUntil until the wanted
 * item appears and read it by object name. In that JSON u1 is the local user and u2 to u4 are the
 * others. The tile tests emit frames on a track and read pixels of the grabbed window. Where a
 * remote peer has joined, settled() has to hold before the scene is destroyed.
 */
#include "features/calls/views/rtc_video_view.h"
#include "support/qml_scene.h"
#include "support/qml_warning_guard.h"
#include "support/test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickStyle>
#include <QSGRendererInterface>
#include <QtTest>

namespace {

// The chat id is a root property, so a test can pass another one at creation or change it later.
// The strip alone is bound to it: the preview gets the call media and no chat, so switching chats
// here tests the strip.
const QByteArray callArea = R"(
import QtQuick
import Velunt.Core
import Velunt.Calls
Column {
    id: area
    required property VeluntState appState
    property string chatId: "chat-1"
    spacing: 8
    CallControlStrip {
        width: parent.width
        calls: area.appState.calls
        colors: area.appState.appearance.palette
        cornerRadius: area.appState.appearance.cornerRadius
        motionScale: area.appState.appearance.motionScale
        feedback: area.appState.appearance
        texts: area.appState.session.texts
        chatId: area.chatId
    }
    CallMediaPreview {
        width: parent.width
        media: area.appState.calls.callMedia
        colors: area.appState.appearance.palette
        cornerRadius: area.appState.appearance.cornerRadius
        motionScale: area.appState.appearance.motionScale
        texts: area.appState.session.texts
    }
}
)";

// Video is enabled for everyone; the joining state and the mute flag are what the tests vary.
QJsonObject participantJson(const QString &userId, const QString &state, bool muted = false)
{
    return { { QStringLiteral("user_id"), userId }, { QStringLiteral("state"), state },
        { QStringLiteral("audio_muted"), muted }, { QStringLiteral("video_enabled"), true } };
}

// The ids are fixed and must stay in step with the rest: chat-1 is the default chatId of callArea,
// and answerFromU2() names call-1 again. The call is flagged active even while its status is
// ringing.
QJsonObject callEvent(const QString &type, const QString &status, const QJsonArray &participants)
{
    return { { QStringLiteral("type"), type },
        { QStringLiteral("call"),
            QJsonObject { { QStringLiteral("id"), QStringLiteral("call-1") },
                { QStringLiteral("chat_id"), QStringLiteral("chat-1") },
                { QStringLiteral("owner_id"), QStringLiteral("u2") },
                { QStringLiteral("kind"), QStringLiteral("video") },
                { QStringLiteral("status"), status }, { QStringLiteral("active"), true },
                { QStringLiteral("participants"), participants } } } };
}

// A missing item reads as an empty text, so a comparison with the expected label fails with a
// message instead of crashing the run.
QString labelText(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// isVisible() takes hidden ancestors into account but not opacity, so an item that is still fading
// in counts as shown; drawnOpacity() is there for that. A name that is not found counts as hidden.
bool shown(QmlScene &scene, const char *name)
{
    QQuickItem *item = scene.find(name);
    return item && item->isVisible();
}

// An item a repeater made, which is its parent item's child only.
QQuickItem *made(QmlScene &scene, const char *name)
{
    return findItem(scene.root.get(), QLatin1String(name));
}

// True once the call media has no sync or offer in flight: the state must not
// go away under a suspended negotiation.
bool settled(QmlScene &scene)
{
    VeluntCallMediaController *media = scene.state->calls()->callMedia();
    // The peer list is read anew at each poll, so a peer added while waiting is checked too. The
    // state is settled when the controller is idle and no peer is making an offer; having no peers
    // at all also qualifies.
    return waitUntil([&] {
        if (media->busy())
            return false;
        for (const QString &id : media->peerIds()) {
            if (media->peer(id)->makingOffer)
                return false;
        }
        return true;
    });
}

// Saves the scene for review when VELUNT_SCREENSHOT_DIR names a folder.
void saveScreenshot(QmlScene &scene, const QString &name)
{
    const QString folder = qEnvironmentVariable("VELUNT_SCREENSHOT_DIR");
    // An unset variable reads as empty, so an ordinary run returns here without waiting, grabbing
    // or touching the disk.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Runs the event loop for a moment so that pending bindings and animations move on before the
    // window is grabbed.
    QTest::qWait(50);
    scene.view.grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The pixel checks depend on this size: the centre is (160, 90) and the last pixel (319, 179). It
// has the same 16:9 shape as the 64x36 test frames, so a frame is scaled by 5 and nothing of it is
// cut off.
const QByteArray lonelyTile = R"(
import QtQuick
import Velunt.Core
import Velunt.Calls
RtcTile {
    required property VeluntState appState
    cornerRadius: appState.appearance.cornerRadius
    width: 320
    height: 180
}
)";

// u2's answer to my offer, as the chat channel hands it over.
QJsonObject answerFromU2()
{
    // The answer is accepted as part of the pushed call because its ids repeat those of
    // callEvent(): call-1 in chat-1, sent by u2 and addressed to u1.
    return { { QStringLiteral("type"), QStringLiteral("call.signal") },
        { QStringLiteral("chat_id"), QStringLiteral("chat-1") },
        { QStringLiteral("signal"),
            QJsonObject { { QStringLiteral("id"), QStringLiteral("s1") },
                { QStringLiteral("call_id"), QStringLiteral("call-1") },
                { QStringLiteral("sender_id"), QStringLiteral("u2") },
                { QStringLiteral("signal_type"), QStringLiteral("answer") },
                { QStringLiteral("payload"),
                    QJsonObject { { QStringLiteral("type"), QStringLiteral("answer") },
                        { QStringLiteral("sdp"), QStringLiteral("v=0 answer") } } },
                { QStringLiteral("target_user_id"), QStringLiteral("u1") } } } };
}

// The server of a call I am in with u2: each signal is stored, the call stays.
CannedAnswer callServer(const RecordedRequest &request, const QJsonObject &call)
{
    // Requests are told apart by the end of their path. The active-call request gets the same call
    // that was pushed as an event, so asking the server does not contradict the event; whatever
    // else is asked gets an empty list. The last field of an answer is its delay, here none.
    const QList<QPair<QByteArray, QByteArray>> json { { "content-type", "application/json" } };
    if (request.path.endsWith(QLatin1String("/signal")))
        return { 200, R"({"id":"sent","call_id":"call-1","sender_id":"u1"})", json, 0 };
    if (request.path.endsWith(QLatin1String("/active")))
        return { 200, QJsonDocument(call).toJson(), json, 0 };
    return { 200, "[]", json, 0 };
}

// The state chip and the count chip both contain an item named callChipLabel, so the search has to
// start inside the chip that is meant.
QString chipLabel(QmlScene &scene)
{
    return labelText(findItem(scene.find("callStateChip"), QStringLiteral("callChipLabel")));
}

// The product of the item's and its ancestors' opacities: how faded it is drawn.
qreal drawnOpacity(QQuickItem *item)
{
    // Qt Quick multiplies opacity down the item tree: an item at 1.0 inside a parent at 0.5 is
    // drawn at 0.5 although its own property still says 1.0. A null item gives 1.
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

QColor spinnerColor(QQuickItem *spinner)
{
    // The colour sits on the control's content item, not on the control itself. The spinner must
    // not be null, so callers first wait until it is shown; a spinner without content gives an
    // invalid colour, which equals no palette colour.
    const auto *content = spinner->property("contentItem").value<QQuickItem *>();
    return content ? content->property("color").value<QColor>() : QColor();
}

QImage filled(QSize size, QColor color)
{
    // RGB32 has no transparency, so the grabbed pixel can be compared exactly with the fill
    // colour. A new QImage has undefined contents until it is filled.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    return picture;
}

} // namespace

// Each test builds its own QmlScene, so no sign-in, call or recorded request carries over to the
// next. The style is set in initTestCase(), which Qt Test runs before the other slots, because
// Quick Controls takes its style when the first QML using it is loaded.
class CallStripUiTest : public QObject
{
    Q_OBJECT

private slots:
    // The product's style: the spinners' colour is its accent.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void noCallOffersAudioAndVideo()
    {
        // The chat id has to be in place from the start: local-1 is a chat that the server does
        // not have, and the notice checked at the end is about that.
        QmlScene scene(
            callArea, { { QStringLiteral("chatId"), QStringLiteral("local-1") } }, { 640, 400 });
        signInLocally(*scene.state);
        QVERIFY(shown(scene, "audioCallButton") && shown(scene, "videoCallButton"));
        QVERIFY(!shown(scene, "joinCallButton") && !shown(scene, "leaveCallButton"));
        QCOMPARE(labelText(findItem(scene.find("callStateChip"), QStringLiteral("callChipLabel"))),
            scene.state->session()->t(QStringLiteral("call")));
        QVERIFY(!shown(scene, "callMediaPreview"));
        saveScreenshot(scene, QStringLiteral("call-strip-idle"));
        // Invokes the button's signal directly, so the test depends on the handler and not on
        // where the button lies.
        QMetaObject::invokeMethod(scene.find("audioCallButton"), "pressed");
        QVERIFY(waitUntil([&] { return shown(scene, "callNotice"); }));
        QCOMPARE(labelText(scene.find("callNotice")),
            scene.state->session()->t(QStringLiteral("callNeedsServerChat")));
        // The call was turned down on the device: no request went out, neither for the call nor
        // for anything before it in this scene.
        QCOMPARE(scene.server.requests.size(), 0);
    }

    // u2 has joined and u1 is only invited, which makes this an incoming call for the local user.
    void ringingCallOffersJoinAndLeave()
    {
        QmlScene scene(callArea, {}, { 640, 400 });
        signInLocally(*scene.state);
        scene.state->calls()->realtimeCallEvent(
            callEvent(QStringLiteral("call.invited"), QStringLiteral("ringing"),
                { participantJson(QStringLiteral("u2"), QStringLiteral("joined")),
                    participantJson(QStringLiteral("u1"), QStringLiteral("invited")) }));
        // Looks the text up at each call, so it follows the language that is current at that
        // moment.
        const auto t
            = [&](const char *key) { return scene.state->session()->t(QLatin1String(key)); };
        QVERIFY(waitUntil([&] { return shown(scene, "joinCallButton"); }));
        QCOMPARE(labelText(findItem(scene.find("callStateChip"), QStringLiteral("callChipLabel"))),
            t("call") + QStringLiteral(": ") + t("callRinging"));
        // One of the two participants has joined: u2 counts, the invited u1 does not.
        QCOMPARE(labelText(findItem(scene.find("callCountChip"), QStringLiteral("callChipLabel"))),
            QStringLiteral("1/2"));
        QVERIFY(shown(scene, "leaveCallButton"));
        // The microphone control belongs to a joined user, and the start buttons to a chat without
        // a call; a ringing call has neither.
        QVERIFY(!shown(scene, "callMicButton") && !shown(scene, "audioCallButton"));
        QCOMPARE(labelText(scene.find("callNotice")), t("incomingCall"));
        saveScreenshot(scene, QStringLiteral("call-strip-ringing"));
        // The strip follows a language chosen while the call rings.
        scene.state->session()->setLanguage(QStringLiteral("en"));
        // There is no waiting here, so the label has to change within setLanguage() itself. The
        // expected text is spelled out because comparing with t() would also pass if both stayed
        // in the old language.
        QCOMPARE(labelText(findItem(scene.find("callStateChip"), QStringLiteral("callChipLabel"))),
            QStringLiteral("Call: ringing"));
        QCOMPARE(
            scene.find("leaveCallButton")->property("tooltip").toString(), QStringLiteral("Leave"));
        // Another chat's strip does not claim the invitation.
        scene.root->setProperty("chatId", QStringLiteral("chat-2"));
        // For chat-2 the strip is back to offering a new call, although the invitation for chat-1
        // is still there.
        QVERIFY(waitUntil([&] { return shown(scene, "audioCallButton"); }));
        QVERIFY(!shown(scene, "callNotice"));
    }

    void joinedMutedUserSeesUnmute()
    {
        QmlScene scene(callArea, {}, { 640, 400 });
        signInLocally(*scene.state);
        scene.state->calls()->realtimeCallEvent(
            callEvent(QStringLiteral("call.updated"), QStringLiteral("active"),
                { participantJson(QStringLiteral("u2"), QStringLiteral("joined")),
                    participantJson(QStringLiteral("u1"), QStringLiteral("joined"), true) }));
        QVERIFY(waitUntil([&] { return shown(scene, "callMicButton"); }));
        QQuickItem *mic = scene.find("callMicButton");
        // The icon shows the present state, muted, while the tooltip names what a press will do,
        // unmute. Changing one to match the other would break this pair.
        QCOMPARE(mic->property("icon").toString(), QStringLiteral("mic_off"));
        QCOMPARE(mic->property("tooltip").toString(),
            scene.state->session()->t(QStringLiteral("unmute")));
        QVERIFY(shown(scene, "callCameraButton") && shown(scene, "callScreenButton")
            && shown(scene, "leaveCallButton"));
        // The joined user's media started on the fake engine: one remote peer.
        QVERIFY(waitUntil(
            [&] { return scene.state->calls()->callMedia()->remoteViews().size() == 1; }));
        saveScreenshot(scene, QStringLiteral("call-strip-joined-one-remote"));
        // One remote peer means an offer may still be on its way, so the scene must not be torn
        // down before it is done.
        QVERIFY(settled(scene));
    }

    // Four joined participants less the local u1 leave three remote views. Next to remote tiles
    // the local one takes a fixed width of 150, unlike the lone preview in
    // aLonePreviewIsCentred().
    void previewShowsThreeRemoteTilesInTwoColumns()
    {
        QmlScene scene(callArea, {}, { 900, 700 });
        signInLocally(*scene.state);
        scene.state->calls()->realtimeCallEvent(
            callEvent(QStringLiteral("call.updated"), QStringLiteral("active"),
                { participantJson(QStringLiteral("u1"), QStringLiteral("joined")),
                    participantJson(QStringLiteral("u2"), QStringLiteral("joined")),
                    participantJson(QStringLiteral("u3"), QStringLiteral("joined")),
                    participantJson(QStringLiteral("u4"), QStringLiteral("joined")) }));
        QVERIFY(waitUntil(
            [&] { return scene.state->calls()->callMedia()->remoteViews().size() == 3; }));
        QVERIFY(waitUntil([&] { return shown(scene, "localTile"); }));
        QQuickItem *local = scene.find("localTile");
        QCOMPARE(local->width(), 150.0);
        saveScreenshot(scene, QStringLiteral("call-preview-three-remotes"));
        QVERIFY(settled(scene));
    }

    void aTileShowsTheNewestPictureOfItsRenderer()
    {
        // The renderer is declared before the scene, and so destroyed after it, because the tile
        // is given a bare pointer to it.
        RtcVideoRenderer renderer;
        auto stream = std::make_shared<RtcMediaStream>(QStringLiteral("stream"));
        auto track
            = std::make_shared<RtcMediaStreamTrack>(QStringLiteral("video"), QStringLiteral("v"));
        stream->addTrack(track);
        // The renderer gets its stream before the tile exists, so the tile has to pick up a source
        // that was already set as well as the frames that come later.
        renderer.setSrcObject(stream);
        QmlScene scene(lonelyTile,
            { { QStringLiteral("renderer"), QVariant::fromValue(&renderer) } }, { 320, 180 });
        // Nothing is drawn for a window that is not exposed, so the pixel checks have to wait for
        // this.
        QVERIFY(QTest::qWaitForWindowExposed(&scene.view));

        Q_EMIT track->frame(filled({ 64, 36 }, Qt::red));
        // The frame is emitted at once but drawn by a later pass of the scene graph, hence the
        // retry with a new grab each time.
        QTRY_COMPARE(scene.view.grabWindow().pixelColor(160, 90), QColor(Qt::red));
        Q_EMIT track->frame(filled({ 64, 36 }, Qt::blue));
        QTRY_COMPARE(scene.view.grabWindow().pixelColor(160, 90), QColor(Qt::blue));

        // Without video the tile's own dark face shows again.
        renderer.setSrcObject(nullptr);
        // Checks for darkness, not for one exact colour. A leftover blue or red picture would
        // fail, as both have a lightness of about 127.
        QTRY_VERIFY(scene.view.grabWindow().pixelColor(160, 90).lightness() < 60);
    }

    // The source is the part of the picture that fills the area without distortion: the picture is
    // cut to the area's shape around its centre.
    void videoCoversItsTile_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<QRectF>("source");
        QTest::newRow("same shape")
            << QSizeF(640, 360) << QSizeF(320, 180) << QRectF(0, 0, 640, 360);
        // A square area takes a square part: the full height of 360 and a width of 360, which
        // leaves 640 - 360 = 280, or 140 on each side.
        QTest::newRow("wider picture: its sides are cut")
            << QSizeF(640, 360) << QSizeF(180, 180) << QRectF(140, 0, 360, 360);
        // The full width of 360 is kept, so the height is 360 * 180 / 320 = 202.5, and the cut
        // above and below is (640 - 202.5) / 2 = 218.75.
        QTest::newRow("taller picture: top and bottom are cut")
            << QSizeF(360, 640) << QSizeF(320, 180) << QRectF(0, 218.75, 360, 202.5);
        // A default QSizeF is invalid, with -1 for both sides. It has to give an empty rectangle
        // and not a ratio computed from those values.
        QTest::newRow("nothing to show") << QSizeF() << QSizeF(320, 180) << QRectF();
    }

    void videoCoversItsTile()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, area);
        QFETCH(QRectF, source);
        QCOMPARE(RtcVideoView::coverSource(picture, area), source);
    }

    // u2 is only invited, so there is no remote tile and the local one has the preview to itself.
    void aLonePreviewIsCentred()
    {
        QmlScene scene(callArea, {}, { 900, 700 });
        signInLocally(*scene.state);
        scene.state->calls()->realtimeCallEvent(
            callEvent(QStringLiteral("call.updated"), QStringLiteral("active"),
                { participantJson(QStringLiteral("u2"), QStringLiteral("invited")),
                    participantJson(QStringLiteral("u1"), QStringLiteral("joined")) }));
        QVERIFY(waitUntil([&] { return shown(scene, "localTile"); }));
        QQuickItem *local = scene.find("localTile");
        QVERIFY(local->width() > 150);
        // Both sides are in the parent's coordinates, so this holds at whatever width the layout
        // gives the tile.
        QCOMPARE(local->x() + local->width() / 2, local->parentItem()->width() / 2);
    }

    void busyShowsOnlyChipsAndSpinner()
    {
        QmlScene scene(callArea, {}, { 640, 400 });
        signInLocally(*scene.state);
        // The server answers slowly, so the strip stays busy a while.
        scene.server.handler = [](const RecordedRequest &) {
            return CannedAnswer { 200, "{}", {}, 1500 };
        };
        // The busy state starts with this call and lasts until the delayed answer arrives, which
        // is the time the checks below have.
        scene.state->calls()->startCall(QStringLiteral("chat-1"), true);
        QVERIFY(waitUntil([&] { return shown(scene, "callSpinner"); }));
        QVERIFY(!shown(scene, "audioCallButton") && !shown(scene, "videoCallButton"));
        QCOMPARE(spinnerColor(scene.find("callSpinner")),
            QColor(scene.state->appearance()->palette().primary));
        saveScreenshot(scene, QStringLiteral("call-strip-busy"));
        // Lets the delayed answer arrive while the scene still exists.
        QVERIFY(waitUntil([&] { return !scene.state->calls()->callBusy(); }));
    }

    // Until the media gets through, the strip and the remote tile say it is
    // connecting; when ICE finds no path, they say so instead of showing a
    // live call of black tiles.
    void theMediaConnectionShowsInTheStripAndTiles_data()
    {
        // An empty tile text stands for a status that is not visible. The Russian columns come
        // first because the scene starts in Russian and the test switches to English halfway.
        QTest::addColumn<bool>("iceFails");
        QTest::addColumn<QString>("russianChip");
        QTest::addColumn<QString>("russianTile");
        QTest::addColumn<QString>("englishChip");
        QTest::addColumn<QString>("englishTile");
        QTest::newRow("a path is found") << false << QStringLiteral("Звонок: идёт") << QString()
                                         << QStringLiteral("Call: active") << QString();
        QTest::newRow("no path is found")
            << true << QStringLiteral("Звонок: нет связи")
            << QStringLiteral("Не удалось соединиться") << QStringLiteral("Call: no connection")
            << QStringLiteral("Could not connect");
    }

    void theMediaConnectionShowsInTheStripAndTiles()
    {
        QFETCH(bool, iceFails);
        QFETCH(QString, russianChip);
        QFETCH(QString, russianTile);
        QFETCH(QString, englishChip);
        QFETCH(QString, englishTile);
        // Created before the scene so that warnings given while the QML loads are caught as well.
        QmlWarningGuard guard;
        QmlScene scene(callArea, {}, { 640, 500 });
        const QJsonObject call = callEvent(QStringLiteral("call.updated"), QStringLiteral("active"),
            { participantJson(QStringLiteral("u1"), QStringLiteral("joined")),
                participantJson(QStringLiteral("u2"), QStringLiteral("joined")) });
        // The handler keeps its own copy of the call, so it does not depend on the local variable
        // for as long as the server may ask.
        scene.server.handler = [call](const RecordedRequest &request) {
            return callServer(request, call.value(QStringLiteral("call")).toObject());
        };
        // Has to be set before the call event, which starts the media on the fake engine.
        scene.platform.rtcEngine->iceFails = iceFails;
        signInLocally(*scene.state);
        scene.state->calls()->realtimeCallEvent(call);
        // Gives an empty text for a hidden status, which is how the data rows describe a connected
        // tile.
        const auto tileStatus = [&] {
            QQuickItem *status = findItem(made(scene, "remoteTile"), QStringLiteral("tileStatus"));
            return status && status->isVisible()
                ? labelText(findItem(status, QStringLiteral("tileStatusText")))
                : QString();
        };
        // My offer is out; u2 has not answered.
        QVERIFY(waitUntil([&] { return made(scene, "remoteTile") && settled(scene); }));
        // With the offer sent and no answer yet, connecting is a stable state, so plain
        // comparisons will do here.
        QCOMPARE(chipLabel(scene), QStringLiteral("Звонок: соединяется"));
        QCOMPARE(tileStatus(), QStringLiteral("Соединение…"));
        saveScreenshot(scene, QStringLiteral("call-media-connecting"));

        scene.state->calls()->realtimeCallEvent(answerFromU2());
        // The answer sets off the outcome chosen by iceFails. Chip and tile are polled together,
        // as neither is sure to change first.
        QVERIFY(waitUntil(
            [&] { return chipLabel(scene) == russianChip && tileStatus() == russianTile; }));
        QCOMPARE(scene.state->calls()
                     ->callView(QStringLiteral("chat-1"))
                     .value(QStringLiteral("mediaState")),
            iceFails ? QStringLiteral("failed") : QStringLiteral("connected"));
        // The media state does not change any more, so a new text here can come only from the
        // language.
        scene.state->session()->setLanguage(QStringLiteral("en"));
        QVERIFY(waitUntil(
            [&] { return chipLabel(scene) == englishChip && tileStatus() == englishTile; }));
        saveScreenshot(scene,
            iceFails ? QStringLiteral("call-media-failed")
                     : QStringLiteral("call-media-connected"));
        QVERIFY(guard.warnings().isEmpty());
    }

    // The strip and the preview are soft cards whose see-through backdrop
    // leaves their chips, buttons and tiles at full strength; the local tile
    // floats over the remote ones on a shadow; the preview's spinner is primary.
    void callViewsAreSoftCards()
    {
        QmlWarningGuard guard;
        QmlScene scene(callArea, {}, { 900, 700 });
        signInLocally(*scene.state);
        QVERIFY(qFuzzyCompare(drawnOpacity(scene.find("audioCallButton")), 1.0));
        // The gate holds back the capture, which keeps the preview's spinner up long enough to be
        // read. It must be in place before the event that starts the media, and finish() must
        // follow, or the local tile would not appear.
        scene.platform.rtcEngine->holdCaptures = std::make_shared<TaskGate>();
        scene.state->calls()->realtimeCallEvent(
            callEvent(QStringLiteral("call.updated"), QStringLiteral("active"),
                { participantJson(QStringLiteral("u1"), QStringLiteral("joined")),
                    participantJson(QStringLiteral("u2"), QStringLiteral("joined")) }));
        QVERIFY(waitUntil([&] { return shown(scene, "callMediaSpinner"); }));
        const QColor primary = scene.state->appearance()->palette().primary;
        QCOMPARE(spinnerColor(scene.find("callMediaSpinner")), primary);
        scene.platform.rtcEngine->holdCaptures->finish();
        QVERIFY(waitUntil([&] { return made(scene, "remoteTile") && shown(scene, "localTile"); }));
        QVERIFY(settled(scene));

        // Once the strip's cross-fade after the join is over.
        for (const char *name : { "leaveCallButton", "callStateChip", "remoteTile", "localTile" }) {
            // Uses made() because the remote tile comes from a repeater and find() would miss it.
            // The name is passed on as the failure message, since the loop would not otherwise
            // tell which item stayed faded.
            QVERIFY2(waitUntil([&] { return qFuzzyCompare(drawnOpacity(made(scene, name)), 1.0); }),
                name);
        }
        QQuickItem *strip = scene.find("callStripDecoration");
        QVERIFY(strip);
        QCOMPARE(strip->property("color").value<QColor>(), primary);
        // The see-through look lies in the decoration's own properties. Fading the card itself
        // would fade its buttons too, which the opacity loop above rules out.
        QCOMPARE(strip->property("fillOpacity").toReal(), 0.13);
        QCOMPARE(strip->property("decorationOpacity").toReal(), 0.9);
        QQuickItem *preview = scene.find("callPreviewDecoration");
        QVERIFY(preview);
        QCOMPARE(preview->property("color").value<QColor>(),
            QColor(scene.state->appearance()->palette().surface));
        QCOMPARE(preview->property("fillOpacity").toReal(), 0.9);
        QCOMPARE(preview->property("decorationOpacity").toReal(), 0.92);

        QQuickItem *local = scene.find("localTile");
        QQuickItem *shadow = scene.find("localTileShadow");
        QVERIFY(shadow && shadow->isVisible());
        QCOMPARE(shadow->property("color").value<QColor>(), QColor::fromRgbF(0, 0, 0, 0.22));
        // The shadow has the tile's size and lies 8 lower. Positions are relative to the parent,
        // so the comparison relies on both items sharing an origin.
        QCOMPARE(shadow->position(), local->position() + QPointF(0, 8));
        QCOMPARE(shadow->size(), local->size());
        QCOMPARE(shadow->property("glowRadius").toReal(), 9.0);
        QVERIFY(guard.warnings().isEmpty());
    }

    // A picture fills its tile up to the rounded edge and not beyond: the
    // corners show what lies under the tile. Only a renderer with shaders
    // rounds it (the product's); the software one keeps square corners.
    void aTilesPictureIsCutToItsRoundedCorners()
    {
        RtcVideoRenderer renderer;
        auto stream = std::make_shared<RtcMediaStream>(QStringLiteral("stream"));
        auto track
            = std::make_shared<RtcMediaStreamTrack>(QStringLiteral("video"), QStringLiteral("v"));
        stream->addTrack(track);
        renderer.setSrcObject(stream);
        QmlScene scene(lonelyTile,
            { { QStringLiteral("renderer"), QVariant::fromValue(&renderer) } }, { 320, 180 });
        QVERIFY(QTest::qWaitForWindowExposed(&scene.view));
        // Asked after the window is exposed, when the scene graph has chosen its backend.
        if (scene.view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
            QSKIP("the software renderer draws pictures with square corners");
        Q_EMIT track->frame(filled({ 64, 36 }, Qt::red));
        QTRY_COMPARE(scene.view.grabWindow().pixelColor(160, 90), QColor(Qt::red));
        // One grab serves all the checks below, so corners and edges come from the same frame, and
        // the wait before it makes sure that the frame holds the picture.
        const QImage drawn = scene.view.grabWindow();
        // White is the default background of a Quick window, so it shows where the tile draws
        // nothing. The second point mirrors the first: 319 - 2 = 317 and 179 - 2 = 177.
        QCOMPARE(drawn.pixelColor(2, 2), QColor(Qt::white));
        QCOMPARE(drawn.pixelColor(317, 177), QColor(Qt::white));
        // Along the straight edges the picture reaches the border.
        QCOMPARE(drawn.pixelColor(160, 1), QColor(Qt::red));
        QCOMPARE(drawn.pixelColor(1, 90), QColor(Qt::red));
    }
};

QTEST_MAIN(CallStripUiTest)
#include "tst_call_strip_ui.moc"
