pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// The acceptance of the terms of use and the privacy policy, each a check row
// with a button that opens the document. Onboarding cannot end without both.
SoftPanel {
    id: panel

    required property AccountStore account
    required property var texts

    function openDocument(title, body) {
        const dialog = dialogComponent.createObject(panel, { "title": title, "body": body }) as LegalDialog
        dialog.closed.connect(dialog.destroy)
        dialog.open()
    }

    Accessible.role: Accessible.Grouping
    Accessible.name: texts.publicLaunch

    Row {
        width: parent.width
        spacing: 12

        SoftIcon {
            tint: panel.colors.primary
            icon: "verified_user"
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 46 - 12
            text: panel.texts.publicLaunch
            wrapMode: Text.Wrap
            color: panel.colors.text
            font.pixelSize: 18
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    Repeater {
        model: [
            { "key": "Terms", "agree": "agreeTerms", "document": "terms" },
            { "key": "Privacy", "agree": "agreePrivacy", "document": "privacyPolicy" }
        ]

        delegate: Rectangle {
            id: row

            required property var modelData
            readonly property bool terms: modelData.key === "Terms"
            readonly property bool accepted: terms ? panel.account.acceptedTerms : panel.account.acceptedPrivacy
            readonly property string agreeText: panel.texts[modelData.agree]
            readonly property string documentTitle: panel.texts[modelData.document]

            function setAccepted(value) {
                if (terms)
                    panel.account.setAcceptedTerms(value)
                else
                    panel.account.setAcceptedPrivacy(value)
            }

            width: parent.width
            height: Math.max(lines.height, box.height) + 20
            radius: Math.min(panel.cornerRadius, height / 2)
            color: Qt.alpha(panel.colors.background, 0.58)
            border.width: 1
            border.color: accepted ? Qt.alpha(panel.colors.primary, 0.4)
                                   : Qt.alpha(panel.colors.text, 0.08)

            CheckBox {
                id: box

                objectName: "accept" + row.modelData.key
                x: 6
                y: 10
                checked: row.accepted
                Accessible.name: row.agreeText
                onToggled: row.setAccepted(checked)
            }

            Column {
                id: lines

                anchors.left: box.right
                anchors.leftMargin: 4
                anchors.right: parent.right
                anchors.rightMargin: 14
                y: 10
                topPadding: 12

                Text {
                    width: parent.width
                    text: row.agreeText
                    wrapMode: Text.Wrap
                    color: panel.colors.text
                    font.pixelSize: 14
                    font.weight: Font.Bold

                    TapHandler {
                        gesturePolicy: TapHandler.ReleaseWithinBounds
                        onTapped: row.setAccepted(!row.accepted)
                    }
                }

                TextAction {
                    objectName: "open" + row.modelData.key
                    x: -12
                    width: Math.min(implicitWidth, parent.width + 12)
                    tint: panel.colors.primary
                    text: row.documentTitle
                    glyph: "description"
                    onClicked: panel.openDocument(row.documentTitle,
                                                  row.terms ? panel.account.termsText() : panel.account.privacyText())
                }
            }
        }
    }

    Component {
        id: dialogComponent

        LegalDialog {
            colors: panel.colors
            cornerRadius: panel.cornerRadius
        }
    }
}
