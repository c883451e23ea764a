import QtQuick
import QtQuick.Controls
import Velunt.Core

// A short message floating above the bottom of the window, with the app's
// corner radius; show(text) opens it and it leaves by itself after 4 seconds.
Popup {
    id: snackBar

    objectName: "snackBar"

    required property palette colors
    required property real cornerRadius
    property string text
    // Room to keep free below, e.g. for a bottom navigation bar.
    property real spaceBelow: 16

    function show(message) {
        text = message
        open()
        hideTimer.restart()
    }

    parent: Overlay.overlay
    width: Math.min(parent ? parent.width - 32 : 0, 560)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - spaceBelow : 0
    padding: 14
    leftPadding: 20
    rightPadding: 20
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 160 }
    }

    background: Rectangle {
        radius: Math.min(snackBar.cornerRadius, height / 2)
        color: snackBar.colors.text
    }

    contentItem: Text {
        objectName: "snackBarText"
        text: snackBar.text
        wrapMode: Text.Wrap
        color: snackBar.colors.surface
        font.pixelSize: 14
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    Timer {
        id: hideTimer

        interval: 4000
        onTriggered: snackBar.close()
    }
}
