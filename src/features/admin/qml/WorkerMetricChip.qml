import QtQuick
import Velunt.Controls

// One count: label, ": " and the number, on a pill of its colour.
BadgePill {
    property string label
    property int value

    text: label + ": " + value
}
