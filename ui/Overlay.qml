import QtQuick
import Wavelore

// A panel over the whole window: a dark backdrop that takes every click, hover and
// wheel turn, so nothing beneath reacts while the overlay is visible, including the
// fade-out, when its own controls are already disabled.
Item {
    id: overlay
    required property Fade fade
    default property alias contents: controls.data
    property alias keyTrap: keyTrap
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
    // Keys would otherwise still reach the control beneath that had the focus: Space on
    // "Remove selected" while a track's properties are open would remove another track.
    // Keys the overlay's own controls leave unhandled end here too.
    Item {
        id: keyTrap
        Keys.onPressed: (event) => event.accepted = true
        Keys.onReleased: (event) => event.accepted = true
    }
    onVisibleChanged: if (visible) keyTrap.forceActiveFocus()

    Item {
        id: controls
        anchors.fill: parent
        enabled: overlay.fade.controlsEnabled
    }
}
