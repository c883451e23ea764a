import QtQuick
import Velunt

PlaceholderScreen {
    objectName: "profileSetupFlow"
    title: "ProfileSetupFlow"
}
