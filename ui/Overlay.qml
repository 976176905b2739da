import QtQuick
import Wavelore

// A panel over the whole window: a dark backdrop that takes every click, hover and
// wheel turn, so nothing beneath reacts while the overlay is shown.
Item {
    id: overlay
    required property Fade fade
    anchors.fill: parent
    visible: fade.visible
    opacity: fade.opacity
    enabled: fade.controlsEnabled
    Behavior on opacity { NumberAnimation { duration: overlay.fade.fadeMs } }

    Rectangle {
        anchors.fill: parent
        color: "#99000000"
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }
}
