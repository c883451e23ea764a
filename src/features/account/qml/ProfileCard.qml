import QtQuick
import Velunt.Core
import Velunt.Controls

// Who is signed in: the brand image in a circle, the handle with its badges
// ("Admin" when shown, the plan when shown and not free) and the name.
SoftPanel {
    id: card

    objectName: "profileCard"

    required property VeluntState appState

    readonly property bool planBadgeShown: appState.account.subscriptionPrefixVisible
                                           && appState.account.subscriptionTier !== "free"

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    Accessible.role: Accessible.Grouping
    Accessible.name: appState.session.profileHandle

    Row {
        width: parent.width
        spacing: 16

        Item {
            id: avatar

            width: 76
            height: 76

            Image {
                id: brand

                anchors.fill: parent
                source: "qrc:/assets/branding/velunt-logo.svg"
                sourceSize.width: 152
                sourceSize.height: 152
                fillMode: Image.PreserveAspectCrop
                layer.enabled: true
                layer.effect: RoundedCorners {
                    radius: width / 2
                }
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - avatar.width - parent.spacing
            spacing: 6

            Flow {
                width: parent.width
                spacing: 8

                Text {
                    objectName: "profileHandle"
                    width: Math.min(implicitWidth, parent.width)
                    text: card.appState.session.profileHandle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: card.appState.appearance.palette.text
                    font.pixelSize: 22
                    font.weight: Font.Black
                }
                BadgePill {
                    objectName: "adminBadge"
                    visible: card.appState.account.adminPrefixVisible
                    text: "Admin"
                    color: "#ff5252"
                }
                BadgePill {
                    objectName: "planBadge"
                    visible: card.planBadgeShown
                    text: card.appState.account.subscriptionTier.toUpperCase()
                    color: card.appState.appearance.palette.tertiary
                }
            }

            Text {
                objectName: "profileName"
                width: parent.width
                text: card.appState.session.profileName
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Qt.alpha(card.appState.appearance.palette.text, 0.62)
                font.pixelSize: 15
            }
        }
    }
}
