pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls
import Velunt.Admin

// Every failure group of the worker queue with its sample error, and the ten
// newest tasks, as a bottom sheet of at most 82% of the window's height.
Popup {
    id: sheet

    objectName: "workerDiagnosticsPopup"

    required property VeluntState appState
    readonly property var texts: appState.session.texts
    readonly property var colors: appState.appearance.palette
    readonly property var worker: appState.admin.worker
    readonly property real cornerRadius: appState.appearance.cornerRadius + 8

    // 1 while hidden below the window, 0 when fully raised.
    property real slide: 0

    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: parent ? Math.min(parent.width, 720) : 0
    height: parent ? Math.min(content.implicitHeight + 36, parent.height * 0.82) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height + slide * (height + 24) : 0

    enter: Transition {
        NumberAnimation { property: "slide"; from: 1; to: 0; duration: sheet.appState.appearance.scaledDuration(260); easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "slide"; from: 0; to: 1; duration: sheet.appState.appearance.scaledDuration(200); easing.type: Easing.InCubic }
    }

    // The backdrop stays clear; only the sheet covers the page.
    Overlay.modal: Item {}

    background: Rectangle {
        color: sheet.colors.surface
        radius: sheet.cornerRadius
        border.width: 1
        border.color: Qt.alpha(sheet.colors.primary, 0.08)

        // Square lower corners: only the upper ones are round.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: sheet.cornerRadius
            color: sheet.colors.surface
        }
    }

    Flickable {
        objectName: "workerDiagnosticsSheet"
        anchors.fill: parent
        contentHeight: content.implicitHeight + 36
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.texts.workerDiagnostics

        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content

            x: 18
            y: 18
            width: sheet.width - 36
            spacing: 10

            Item {
                width: parent.width
                height: Math.max(glyph.height, closeButton.height)

                SoftIcon {
                    id: glyph

                    anchors.verticalCenter: parent.verticalCenter
                    tint: sheet.colors.secondary
                    icon: "engineering"
                }
                Text {
                    anchors.left: glyph.right
                    anchors.leftMargin: 12
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.texts.workerDiagnostics
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: sheet.colors.text
                    font.pixelSize: 20
                    font.weight: Font.Black
                }
                ConsoleIconButton {
                    id: closeButton

                    objectName: "workerSheetClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    colors: sheet.colors
                    glyph: "close"
                    tip: sheet.texts.close
                    onClicked: sheet.close()
                }
            }

            Repeater {
                objectName: "sheetGroupRows"
                model: sheet.worker.workerDiagnosticGroups

                Column {
                    id: groupBlock

                    required property int index
                    required property workerDiagnosticGroup modelData

                    objectName: "sheetGroup" + index

                    width: content.width
                    spacing: 4

                    WorkerDiagnosticGroupRow {
                        width: parent.width
                        colors: sheet.colors
                        texts: sheet.texts
                        group: groupBlock.modelData
                    }
                    Text {
                        objectName: "sheetSample" + groupBlock.index
                        x: 20
                        width: parent.width - 20
                        visible: text !== ""
                        text: groupBlock.modelData.sampleError
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        color: Qt.alpha(sheet.colors.text, 0.55)
                        font.pixelSize: 12
                    }
                }
            }

            Text {
                visible: sheet.worker.workerTasks.count > 0
                text: sheet.texts.recentTasks
                color: sheet.colors.text
                font.pixelSize: 15
                font.weight: Font.Black
            }
            Repeater {
                objectName: "sheetTaskRows"
                model: sheet.worker.workerTasks

                WorkerTaskRow {
                    required property int index
                    
                    objectName: "sheetTask" + index
                    required property workerTask modelData

                    width: content.width
                    visible: index < 10
                    colors: sheet.colors
                    task: modelData
                }
            }
        }
    }
}
