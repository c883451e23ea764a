import QtQuick
import Velunt.Core
import Velunt.Controls
import Velunt.Chats

// One chat card: group or person icon, title, preview of the last message and
// the unread count, as the texts its list gives ("99+" from 100 on). The open
// chat is tinted with the primary colour.
Item {
    id: entry

    objectName: "chatEntry_" + modelData.id

    required property palette colors
    required property real cornerRadius
    required property int index
    // The whole chat, for its id and its preview; rows are shared, not copied.
    required property demoChat modelData
    required property string title
    required property bool isGroup
    required property int unreadCount
    // The preview of the last message, and the unread count as shown.
    property string preview
    property string unreadText
    property bool vertical: true
    property bool phone: false
    property bool open: false
    // Drawn while the keyboard moves through the list.
    property bool keyboardCursor: false

    signal activated()

    readonly property real inset: phone ? 12 : 14
    readonly property color textColor: colors.text

    implicitWidth: vertical ? 260 : ChatViewRules.stripCardWidth(phone)
    implicitHeight: Math.max(icon.height, lines.implicitHeight) + 2 * inset
    Accessible.role: Accessible.Button
    Accessible.name: unreadCount > 0 ? title + ", " + unreadText : title
    Accessible.description: preview
    Accessible.onPressAction: activated()

    SoftDecoration {
        anchors.fill: parent
        colors: entry.colors
        cornerRadius: entry.cornerRadius
        animationDuration: 240
    }

    // The open chat is tinted with the primary colour, over the surface so
    // its text stays readable on any wallpaper.
    Rectangle {
        objectName: "openTint"
        anchors.fill: parent
        radius: Math.min(entry.cornerRadius, width / 2, height / 2)
        color: Qt.alpha(entry.colors.primary, entry.open ? 0.16 : 0)

        Behavior on color { ColorAnimation { duration: 240 } }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: Math.min(entry.cornerRadius + 3, height / 2)
        color: "transparent"
        border.width: 2
        border.color: entry.colors.primary
        visible: entry.keyboardCursor
    }

    SoftIcon {
        id: icon

        x: entry.inset
        anchors.verticalCenter: parent.verticalCenter
        tint: entry.colors.primary
        icon: entry.isGroup ? "groups" : "person"
    }

    Column {
        id: lines

        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: badge.visible ? badge.left : parent.right
        anchors.rightMargin: entry.inset
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Text {
            width: parent.width
            text: entry.title
            elide: Text.ElideRight
            maximumLineCount: 1
            color: entry.textColor
            font.pixelSize: 15
            font.weight: Font.ExtraBold
        }

        Text {
            objectName: "chatPreview"
            width: parent.width
            text: entry.preview
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Qt.alpha(entry.textColor, 0.62)
            font.pixelSize: 13
        }
    }

    Rectangle {
        id: badge

        objectName: "chatUnread"
        visible: entry.unreadCount > 0
        anchors.right: parent.right
        anchors.rightMargin: entry.inset
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(height, count.implicitWidth + 16)
        height: count.implicitHeight + 8
        radius: height / 2
        color: entry.colors.tertiary

        Behavior on color { ColorAnimation { duration: 220 } }

        Text {
            id: count

            anchors.centerIn: parent
            text: entry.unreadText
            color: entry.colors.surface
            font.pixelSize: 11
            font.weight: Font.Black

            Behavior on color { ColorAnimation { duration: 220 } }
        }
    }

    TapHandler {
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: entry.activated()
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
