import QtQuick

// A layer effect that rounds the layer's corners. The edge is computed per
// pixel, so unlike a mask effect it needs no mask texture and no second
// offscreen copy of the layer: a software renderer draws it as one plain quad.
ShaderEffect {
    property real radius: 0

    readonly property size size: Qt.size(width, height)
    readonly property real cornerRadius: Math.max(0, Math.min(radius, width / 2, height / 2))

    fragmentShader: "qrc:/shaders/rounded_corners.frag.qsb"
}
