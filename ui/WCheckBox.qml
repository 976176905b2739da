import QtQuick
import QtQuick.Controls.Basic

// Check box: a 30 by 30 orange-framed square with a cross mark, then the caption.
CheckBox {
    id: control
    font.family: Theme.fontFamily
    font.pixelSize: 16
    hoverEnabled: true
    padding: 0
    spacing: 0

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    indicator: Rectangle {
        objectName: "border"
        width: 30
        height: 30
        x: control.leftPadding
        y: (control.height - height) / 2
        color: control.down ? Theme.orange : control.hovered ? Theme.hoverFill : Theme.controlFill
        border.width: 1
        border.color: Theme.orange
        opacity: control.enabled ? 1 : Theme.disabledOpacity
        Behavior on color { ColorAnimation { duration: Theme.fillFadeMs } }
        FocusOutline {
            objectName: "focusOutline"
            visible: control.visualFocus
        }
        Item {
            objectName: "checkMark"
            width: 15
            height: 15
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 1
            visible: control.checked
            Rectangle { width: 2; height: Math.SQRT2 * 15; anchors.centerIn: parent; rotation: 45; antialiasing: true; color: Theme.orange }
            Rectangle { width: 2; height: Math.SQRT2 * 15; anchors.centerIn: parent; rotation: -45; antialiasing: true; color: Theme.orange }
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
    }
}
