import QtQuick
import Velunt

PlaceholderScreen {
    objectName: "authFlow"
    title: "AuthFlow"
}
