import QtQuick
import Velunt.Core

// The frame of a destination page: a header (icon, title, optional action)
// above the page body, no wider than the content limit and centred at the top.
Item {
    id: frame

    required property VeluntState appState
    property string title
    property string icon
    // An optional SoftButton at the right of the header, scaled down to fit.
    property Item action: null
    default property alias content: body.data

    readonly property alias adaptive: adaptive
    readonly property real actionLimit: adaptive.phone ? 140 : 240
    readonly property real actionScale: action ? Math.min(1, actionLimit / Math.max(1, action.implicitWidth)) : 1

    Accessible.role: Accessible.Pane
    Accessible.name: title

    // Judged by the window, like every screen. (Window.width itself is not
    // updated when an item first enters a window, so go through the window.)
    VeluntAdaptive {
        id: adaptive
    }
    // The size goes in through Binding elements: a binding declared on the
    // object would run lazily when a reader first asks, and setting its second
    // half inside that reader's evaluation re-triggers the reader (a binding loop).
    Binding {
        target: adaptive
        property: "width"
        value: frame.Window.window ? frame.Window.window.width : 0
    }
    Binding {
        target: adaptive
        property: "height"
        value: frame.Window.window ? frame.Window.window.height : 0
    }

    Item {
        id: column

        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(adaptive.contentMaxWidth, frame.width)
        height: frame.height

        Item {
            id: header

            width: parent.width
            height: Math.max(titleIcon.height, titleText.height, actionBox.height) + 14 + 8

            SoftIcon {
                id: titleIcon

                x: adaptive.gutter
                anchors.verticalCenter: headerLine.verticalCenter
                tint: frame.appState.appearance.palette.primary
                icon: frame.icon
            }

            Text {
                id: titleText

                objectName: "screenTitle"
                anchors.left: titleIcon.right
                anchors.leftMargin: 12
                anchors.right: actionBox.left
                anchors.rightMargin: actionBox.width > 0 ? 12 : 0
                anchors.verticalCenter: headerLine.verticalCenter
                text: frame.title
                elide: Text.ElideRight
                maximumLineCount: 1
                color: frame.appState.appearance.palette.text
                font.pixelSize: adaptive.compact ? 24 : 28
                font.weight: Font.ExtraBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            TitleHalo {
                title: titleText
                pageColor: frame.appState.appearance.palette.background
            }

            Item {
                id: actionBox

                anchors.right: parent.right
                anchors.rightMargin: adaptive.gutter
                anchors.verticalCenter: headerLine.verticalCenter
                width: frame.action ? frame.action.implicitWidth * frame.actionScale : 0
                height: frame.action ? frame.action.implicitHeight * frame.actionScale : 0
            }

            // The centre line of the header row, between 14 above and 8 below.
            Item {
                id: headerLine

                y: 14
                width: parent.width
                height: header.height - 14 - 8
            }
        }

        Item {
            id: body

            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
        }
    }

    // The action is declared by the page; the frame places and scales it.
    Binding {
        when: frame.action !== null
        target: frame.action
        property: "parent"
        value: actionBox
    }
    Binding {
        when: frame.action !== null
        target: frame.action
        property: "scale"
        value: frame.actionScale
    }
    Binding {
        when: frame.action !== null
        target: frame.action
        property: "transformOrigin"
        value: Item.TopLeft
    }
}
