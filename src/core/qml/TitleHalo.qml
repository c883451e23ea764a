import QtQuick
import Velunt.Controls

// A soft halo of the page colour behind a title, so it stays readable where a
// light wallpaper meets a dark palette (or the other way round). It copies the
// title's text and layout; a one-line title's halo is as wide as its text.
BlurredText {
    required property Text title
    required property color pageColor

    x: title.x - padding
    y: title.y - padding
    width: (title.wrapMode === Text.NoWrap ? Math.min(title.contentWidth, title.width) : title.width) + 2 * padding
    height: title.height + 2 * padding
    z: -1
    text: title.text
    font: title.font
    wrapMode: title.wrapMode
    horizontalAlignment: title.horizontalAlignment
    lineHeight: title.lineHeight
    deviation: 3.3
    spread: 0.25
    color: Qt.alpha(pageColor, 0.55)
}
