import QtQuick
import Velunt.Controls

// One backup metric: label, ": " and its value, on a pill of its colour.
BadgePill {
    property string label
    property string value

    text: label + ": " + value
}
