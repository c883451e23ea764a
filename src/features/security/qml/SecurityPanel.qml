pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Velunt.Core
import Velunt.Controls

// The security center: risk and session counts, two-factor and credential
// controls, the first four device sessions and the three newest events.
SoftPanel {
    id: panel

    objectName: "securityPanel"

    required property VeluntState appState
    readonly property var texts: appState.session.texts

    readonly property var security: appState.security
    readonly property var sessions: security.deviceSessions
    readonly property var events: security.securityEvents
    readonly property color teal: security.riskColor("normal", colors.primary)
    readonly property color deepOrange: security.riskColor("high", colors.primary)
    readonly property color redAccent: security.riskColor("critical", colors.primary)

    colors: appState.appearance.palette
    cornerRadius: appState.appearance.cornerRadius
    Accessible.role: Accessible.Grouping
    Accessible.name: texts.security

    PanelHeader {
        objectName: "securityHeader"
        width: parent.width
        colors: panel.colors
        refreshText: panel.texts.refresh
        icon: "security"
        title: panel.texts.security
        subtitle: "Sessions, risk events and stolen-token protection"
        busy: panel.security.securityBusy
        onRefresh: panel.security.startRefreshSecurity()
    }

    Flow {
        objectName: "securityBadges"
        width: parent.width
        spacing: 8

        BadgePill {
            objectName: "riskBadge"
            text: "Risk " + panel.security.securityHighestRisk.toUpperCase()
            color: panel.security.riskColor(panel.security.securityHighestRisk, panel.colors.primary)
        }
        BadgePill {
            text: panel.security.securityActiveSessions + " active"
            color: panel.colors.primary
        }
        BadgePill {
            text: panel.security.securityRiskySessions + " risky"
            color: panel.security.securityRiskySessions !== 0 ? panel.deepOrange : panel.teal
        }
        BadgePill {
            text: panel.security.securityUnacknowledgedCritical + " critical"
            color: panel.security.securityUnacknowledgedCritical !== 0 ? panel.redAccent : panel.teal
        }
    }

    Text {
        objectName: "securityNotice"
        width: parent.width
        visible: text !== ""
        text: panel.security.securityNotice
        wrapMode: Text.Wrap
        color: panel.colors.text
        font.pixelSize: 14
    }

    TwoFactorControls {
        width: parent.width
        colors: panel.colors
        cornerRadius: panel.cornerRadius
        security: panel.security
    }
    CredentialControls {
        width: parent.width
        colors: panel.colors
        security: panel.security
        texts: panel.texts
    }

    Text {
        text: "Devices"
        color: panel.colors.text
        font.pixelSize: 16
        font.weight: Font.Black
    }

    Item {
        id: deviceArea

        // Cross-fades whenever the area turns empty or full or its count changes.
        readonly property string key: panel.sessions.length === 0 ? "security-empty"
                                                                  : "security-devices-" + panel.sessions.length
        width: parent.width
        height: panel.sessions.length === 0 ? emptyState.implicitHeight : deviceList.height
        onKeyChanged: fade.restart()

        SequentialAnimation {
            id: fade

            NumberAnimation { target: deviceArea; property: "opacity"; to: 0.2; duration: 0 }
            NumberAnimation {
                target: deviceArea
                property: "opacity"
                to: 1
                duration: panel.appState.appearance.scaledDuration(260)
            }
        }

        Text {
            id: emptyState

            objectName: "securityEmpty"
            width: parent.width
            visible: panel.sessions.length === 0
            text: panel.security.securityBusy ? "Loading security status..."
                                              : "Open after login to load current devices."
            wrapMode: Text.Wrap
            color: Qt.alpha(panel.colors.text, 0.62)
            font.pixelSize: 14
        }

        Column {
            id: deviceList

            objectName: deviceArea.key
            width: parent.width
            spacing: 8
            visible: panel.sessions.length > 0

            Repeater {
                model: panel.sessions.slice(0, 4)

                SecurityDeviceRow {
                    width: deviceList.width
                    colors: panel.colors
                    cornerRadius: panel.cornerRadius
                    security: panel.security
                }
            }
            Text {
                objectName: "moreSessions"
                visible: panel.sessions.length > 4
                text: "+" + (panel.sessions.length - 4) + " more sessions"
                color: Qt.alpha(panel.colors.text, 0.62)
                font.pixelSize: 13
            }
        }
    }

    Flow {
        width: parent.width
        spacing: 8

        SoftButton {
            objectName: "securityRefresh"
            colors: panel.appState.appearance.palette
            feedback: panel.appState.appearance
            icon: "refresh"
            label: panel.texts.refresh
            onPressed: panel.security.startRefreshSecurity()
        }
        PillButton {
            objectName: "onlyThisDevice"
            colors: panel.appState.appearance.palette
            text: "Only this device"
            enabled: !panel.security.securityBusy && panel.security.securityActiveSessions >= 2
            onClicked: panel.security.startRevokeOtherDeviceSessions()
        }
    }

    Text {
        visible: panel.events.length > 0
        text: "Recent events"
        color: panel.colors.text
        font.pixelSize: 16
        font.weight: Font.Black
    }
    Repeater {
        model: panel.events.slice(0, 3)

        SecurityEventRow {
            width: panel.width - 32
            colors: panel.colors
            cornerRadius: panel.cornerRadius
            security: panel.security
        }
    }
}
