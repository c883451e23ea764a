import QtQuick
import Velunt.Core

// Says that the server cannot confirm the session right now and that the app
// keeps trying on its own; takes no room at all while there is no notice.
Item {
    id: banner

    objectName: "offlineBanner"

    required property palette colors
    required property real cornerRadius
    // The notice; empty while the server answers.
    property string text

    readonly property bool shown: text !== ""

    visible: shown
    implicitHeight: shown ? panel.implicitHeight : 0
    implicitWidth: shown ? panel.implicitWidth : 0

    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    // Built only while shown: most runs never need it, and the first frame
    // should not wait for its panel and its shadow.
    Loader {
        id: panel

        width: parent.width
        active: banner.shown
        function build() {
            if (active && !item)
                setSource("OfflineBannerPanel.qml", { "colors": banner.colors, "cornerRadius": banner.cornerRadius,
                                                      "text": banner.text })
        }
        onActiveChanged: build()
        Component.onCompleted: build()
        onLoaded: {
            item.colors = Qt.binding(() => banner.colors)
            item.cornerRadius = Qt.binding(() => banner.cornerRadius)
            item.text = Qt.binding(() => banner.text)
        }
    }
}
