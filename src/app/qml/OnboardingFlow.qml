import QtQuick
import Velunt

PlaceholderScreen {
    objectName: "onboardingFlow"
    title: "OnboardingFlow"
}
