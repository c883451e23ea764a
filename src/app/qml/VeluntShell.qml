import QtQuick
import Velunt

PlaceholderScreen {
    objectName: "veluntShell"
    title: "VeluntShell"
}
