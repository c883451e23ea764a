import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velunt.Core
import Velunt.Controls

// The chat's call: its state, who is in it, and the buttons that start, join,
// switch and leave it. The switches show the server's view of this user.
// Without a live call, a running action or a notice the strip is compact: one
// slim pill that a room can seat beside other captions. Each switch plays its
// feedback through the appearance before it acts.
Item {
    id: strip

    objectName: "callControlStrip"

    required property CallStore calls
    required property palette colors
    required property real cornerRadius
    required property real motionScale
    required property AppearanceStore feedback
    required property var texts
    property string chatId

    readonly property var call: calls.callViews[chatId] || ({})
    readonly property bool active: call.active === true
    readonly property bool joined: active && call.joined === true
    // While I am in the call: whether its media gets through to the others.
    readonly property string mediaState: joined ? (call.mediaState || "") : ""
    readonly property string statusText: mediaState === "connecting" ? texts.callConnecting
        : mediaState === "failed" ? texts.callNoConnection
        : call.status === "ringing" ? texts.callRinging : texts.callActive
    readonly property string identity: active ? "call-" + call.id + "-" + (joined ? "joined" : "other") : "call-idle"
    // A notice about another chat's call (an invitation, say) is not shown here.
    readonly property bool noticeHere: calls.callNotice !== "" && (calls.callNoticeChatId === "" || calls.callNoticeChatId === chatId)
    readonly property bool compact: !active && !calls.callBusy && !noticeHere
    readonly property real padding: compact ? 4 : 12
    readonly property real buttonSize: compact ? 34 : 44

    implicitHeight: box.implicitHeight
    implicitWidth: compact ? stateChip.implicitWidth + 2 * buttonSize + 2 * flow.spacing + 2 * padding : box.implicitWidth

    onIdentityChanged: fade.restart()

    SequentialAnimation {
        id: fade

        NumberAnimation { target: box; property: "opacity"; to: 0.4; duration: Math.round(strip.motionScale * 120) }
        NumberAnimation { target: box; property: "opacity"; to: 1; duration: Math.round(strip.motionScale * 120) }
    }

    Item {
        id: box

        width: parent.width
        implicitHeight: flow.implicitHeight + 2 * strip.padding
        height: implicitHeight

        // Only the backdrop is see-through: the chips and buttons keep their colours.
        SoftDecoration {
            objectName: "callStripDecoration"
            anchors.fill: parent
            colors: strip.colors
            cornerRadius: strip.compact ? height / 2 : Math.max(14, strip.cornerRadius - 8)
            color: strip.active ? strip.colors.primary : strip.colors.surface
            fillOpacity: strip.active ? 0.13 : 0.84
            decorationOpacity: 0.9
        }

        Flow {
            id: flow

            x: strip.padding
            y: strip.padding
            width: parent.width - 2 * strip.padding
            spacing: 8

            CallStatusChip {
                id: stateChip

                objectName: "callStateChip"
                icon: strip.active ? (strip.call.kind === "video" ? "videocam" : "call") : "add_call"
                colors: strip.colors
                label: strip.active ? strip.texts.call + ": " + strip.statusText : strip.texts.call
            }

            CallStatusChip {
                objectName: "callCountChip"
                colors: strip.colors
                visible: strip.active
                icon: "groups"
                label: strip.active ? strip.call.joinedCount + "/" + strip.call.total : ""
            }

            CallStatusChip {
                objectName: "callSignalChip"
                colors: strip.colors
                visible: strip.active && strip.call.signalCount > 0
                icon: "hub"
                label: strip.active ? String(strip.call.signalCount) : ""
            }

            BusyIndicator {
                objectName: "callSpinner"
                visible: strip.calls.callBusy
                running: visible
                width: 34
                height: 34
                Material.accent: strip.colors.primary
            }

            SoftButton {
                objectName: "joinCallButton"
                visible: !strip.calls.callBusy && strip.active && !strip.joined
                colors: strip.colors
                feedback: strip.feedback
                icon: "login"
                label: strip.texts.join
                onPressed: strip.calls.joinCall(strip.chatId)
            }

            CallIconButton {
                objectName: "callMicButton"
                tint: strip.colors.primary
                visible: !strip.calls.callBusy && strip.joined
                icon: strip.call.audioMuted ? "mic_off" : "mic"
                tooltip: strip.call.audioMuted ? strip.texts.unmute : strip.texts.mute
                onPressed: { strip.feedback.playHaptic("select"); strip.calls.toggleAudio(strip.chatId) }
            }

            CallIconButton {
                objectName: "callCameraButton"
                tint: strip.colors.primary
                visible: !strip.calls.callBusy && strip.joined
                icon: strip.call.videoEnabled ? "videocam" : "videocam_off"
                tooltip: strip.call.videoEnabled ? strip.texts.disableVideo : strip.texts.enableVideo
                onPressed: { strip.feedback.playHaptic("select"); strip.calls.toggleVideo(strip.chatId) }
            }

            CallIconButton {
                objectName: "callScreenButton"
                tint: strip.colors.primary
                visible: !strip.calls.callBusy && strip.joined
                icon: strip.call.screenSharing ? "stop_screen_share" : "screen_share"
                tooltip: strip.call.screenSharing ? strip.texts.stopScreen : strip.texts.shareScreen
                onPressed: { strip.feedback.playHaptic("select"); strip.calls.toggleScreenShare(strip.chatId) }
            }

            CallIconButton {
                objectName: "leaveCallButton"
                tint: strip.colors.primary
                visible: !strip.calls.callBusy && strip.active
                icon: "call_end"
                tooltip: strip.texts.leave
                fill: Qt.alpha("#e53935", 0.9)
                glyphColor: "#ffffff"
                onPressed: { strip.feedback.playHaptic("strong"); strip.calls.leaveCall(strip.chatId, strip.call.isOwner === true) }
            }

            CallIconButton {
                objectName: "audioCallButton"
                tint: strip.colors.primary
                implicitWidth: strip.buttonSize
                implicitHeight: strip.buttonSize
                visible: !strip.calls.callBusy && !strip.active
                icon: "call"
                tooltip: strip.texts.audioCall
                onPressed: { strip.feedback.playHaptic("tap"); strip.calls.startCall(strip.chatId, false) }
            }

            CallIconButton {
                objectName: "videoCallButton"
                tint: strip.colors.primary
                implicitWidth: strip.buttonSize
                implicitHeight: strip.buttonSize
                visible: !strip.calls.callBusy && !strip.active
                icon: "videocam"
                tooltip: strip.texts.videoCall
                onPressed: { strip.feedback.playHaptic("tap"); strip.calls.startCall(strip.chatId, true) }
            }

            Text {
                objectName: "callNotice"
                visible: strip.noticeHere
                width: Math.min(360, flow.width)
                text: strip.calls.callNotice
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Qt.alpha(strip.colors.text, 0.68)
                font.pixelSize: 12
                font.weight: Font.ExtraBold
            }
        }
    }
}
