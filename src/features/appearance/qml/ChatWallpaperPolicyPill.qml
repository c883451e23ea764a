import QtQuick
import Velunt.Core
import Velunt.Appearance

// The caption the chat room shows about who sees its wallpaper.
Item {
    id: policy

    required property palette colors
    // Who sees the chat wallpaper, and whether a person's own one wins.
    required property string scope
    required property bool keepPersonal

    implicitWidth: label.implicitWidth + 24
    implicitHeight: pill.height
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Rectangle {
        id: pill

        anchors.centerIn: parent
        width: Math.min(policy.implicitWidth, policy.width)
        height: label.implicitHeight + 14
        radius: 99
        color: Qt.alpha(policy.colors.surface, 0.72)

        Text {
            id: label

            objectName: "chatWallpaperPolicy"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, pill.width - 24)
            text: VeluntWallpaperRules.policyPillText(policy.scope, policy.keepPersonal)
            elide: Text.ElideRight
            color: Qt.alpha(policy.colors.text, 0.68)
            font.pixelSize: 12
            font.weight: Font.Bold
        }
    }
}
