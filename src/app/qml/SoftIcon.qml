import QtQuick
import Velunt

// An icon in a soft primary-tinted circle; heads panels and page titles.
Rectangle {
    id: softIcon

    required property VeluntState appState
    property string icon

    implicitWidth: 46
    implicitHeight: 46
    radius: width / 2
    color: Qt.alpha(appState.appearance.palette.primary, 0.14)
    Accessible.ignored: true

    VeluntGlyph {
        anchors.centerIn: parent
        icon: softIcon.icon
        color: softIcon.appState.appearance.palette.primary
    }
}
