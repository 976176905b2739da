import QtQuick
import Wavelore

// A panel over the whole window: a dark backdrop that takes every click, hover and
// wheel turn, so nothing beneath reacts while the overlay is visible, including the
// fade-out, when its own controls are already disabled.
Item {
    id: overlay
    required property Fade fade
    default property alias contents: controls.data
    anchors.fill: parent
    visible: fade.visible
    opacity: fade.opacity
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
    Item {
        id: controls
        anchors.fill: parent
        enabled: overlay.fade.controlsEnabled
    }
}
