import QtQuick
import Velunt.Core
import Velunt.Controls

// The forum's card inside the exchange screen: its header under the forum's
// name. The search, the category chips and the first topics join it here.
SoftPanel {
    id: panel

    objectName: "forumPanel"

    required property VeluntState appState

    readonly property var texts: appState.session.texts

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius

    Row {
        width: parent.width
        spacing: 12

        SoftIcon {
            anchors.verticalCenter: parent.verticalCenter
            tint: panel.appState.appearance.palette.primary
            icon: "forum"
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 46 - 12
            text: panel.texts.forum
            elide: Text.ElideRight
            color: panel.appState.appearance.palette.text
            font.pixelSize: 20
            font.weight: Font.Black
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
}
