import QtQuick

// The small coloured dot that leads a console row.
Rectangle {
    implicitWidth: 10
    implicitHeight: 10
    radius: 5
    Accessible.ignored: true
}
