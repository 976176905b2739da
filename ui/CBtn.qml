import QtQuick
import QtQuick.Controls.Basic

// The window's standard button: dark fill, orange frame, white caption. Space or Return
// presses it from the keyboard; `tip`, when set, shows under the pointer.
Button {
    id: control
    property string tag
    property string tip
    implicitWidth: 200
    implicitHeight: 38
    hoverEnabled: true
    font.family: Theme.fontFamily
    font.pixelSize: 16
    padding: 0

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    WToolTip {
        visible: control.tip.length > 0 && control.hovered
        text: control.tip
    }

    contentItem: Text {
        objectName: "btntext"
        text: control.text
        font: control.font
        color: Theme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Item {
        Rectangle {
            objectName: "outerRectangle"
            anchors.fill: parent
            radius: 5
            color: control.down ? Theme.orange : control.hovered ? Theme.hoverFill : Theme.controlFill
            Behavior on color { ColorAnimation { duration: Theme.fillFadeMs } }
        }
        Rectangle {
            anchors.fill: parent
            radius: 5
            color: "transparent"
            border.width: 1
            border.color: Theme.orange
        }
        FocusOutline {
            objectName: "focusOutline"
            visible: control.visualFocus
        }
    }
}
