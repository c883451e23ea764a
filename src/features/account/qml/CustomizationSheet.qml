import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls
import Velunt.Appearance

// Every appearance setting in a bottom sheet over the profile: it opens at 78 %
// of the window's height and its handle drags it between 42 % and 92 %.
Popup {
    id: sheet

    objectName: "customizationSheet"

    required property VeluntState appState
    readonly property var texts: appState.session.texts

    readonly property real minFraction: 0.42
    readonly property real maxFraction: 0.92
    property real fraction: 0.78

    function dragBy(deltaY) {
        if (!parent || parent.height <= 0)
            return
        fraction = Math.max(minFraction, Math.min(maxFraction, fraction - deltaY / parent.height))
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 960) : 0
    height: parent ? parent.height * fraction : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0

    Overlay.modal: Rectangle {
        color: "transparent"
    }
    background: null

    SoftSheet {
        id: body

        anchors.fill: parent
        colors: sheet.appState.appearance.palette
        cornerRadius: sheet.appState.appearance.cornerRadius
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.texts.customize

        Item {
            id: handle

            objectName: "customizationHandle"
            width: parent.width
            height: 28

            Rectangle {
                anchors.centerIn: parent
                width: 44
                height: 5
                radius: 2.5
                color: Qt.alpha(sheet.appState.appearance.palette.text, 0.3)
            }
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real lastY: 0
                onActiveChanged: lastY = centroid.scenePosition.y
                onCentroidChanged: {
                    if (!active)
                        return
                    sheet.dragBy(centroid.scenePosition.y - lastY)
                    lastY = centroid.scenePosition.y
                }
            }
        }

        Flickable {
            width: parent.width
            height: sheet.height - 2 * (14 + 18) - handle.height - 12
            contentWidth: width
            contentHeight: content.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            ScrollBar.vertical: ScrollBar {}

            Column {
                id: content

                width: parent.width
                spacing: 12

                Row {
                    spacing: 12

                    SoftIcon {
                        tint: sheet.appState.appearance.palette.primary
                        icon: "auto_fix_high"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: sheet.texts.customize
                        color: sheet.appState.appearance.palette.text
                        font.pixelSize: 24
                        font.weight: Font.Black
                    }
                }
                CustomizationHub {
                    width: parent.width
                    height: implicitHeight
                    appState: sheet.appState
                }
            }
        }
    }
}
