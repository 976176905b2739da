import QtQuick
import QtQuick.Controls.Basic
import Wavelore

// Numeric box: whole numbers in a text field and two spinner buttons on the right.
// Shown without group separators ("1500", not "1,500").
SpinBox {
    id: control
    editable: true
    implicitWidth: 200
    implicitHeight: 32
    padding: 0
    leftPadding: 0
    rightPadding: 60
    font.family: Theme.fontFamily
    font.pixelSize: 16

    textFromValue: function(value) { return value.toString() }
    valueFromText: function(text) {
        const parsed = parseInt(text, 10)
        return isNaN(parsed) ? control.value : Math.max(control.from, Math.min(control.to, parsed))
    }
    validator: IntValidator { bottom: control.from; top: control.to }

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: TextInput {
        opacity: control.enabled ? 1 : Theme.disabledOpacity
        leftPadding: 5
        rightPadding: 5
        text: control.displayText
        font: control.font
        color: Theme.text
        selectionColor: Theme.textSelection
        selectedTextColor: Theme.text
        selectByMouse: true
        verticalAlignment: Qt.AlignVCenter
        readOnly: !control.editable
        validator: control.validator
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        clip: true
        cursorDelegate: Rectangle {
            width: 1
            color: Theme.orange
            visible: parent.cursorVisible
        }
    }

    // Increase first, then decrease, side by side.
    up.indicator: SpinButton {
        x: control.width - 60
        pressed: control.up.pressed
        hovered: control.up.hovered
        glyphUp: true
        enabled: control.enabled && control.value < control.to
    }
    down.indicator: SpinButton {
        x: control.width - 30
        pressed: control.down.pressed
        hovered: control.down.hovered
        glyphUp: false
        enabled: control.enabled && control.value > control.from
    }
    // A disabled box dims its frame and number like its spinner buttons.
    background: Item {
        Rectangle {
            objectName: "outerRectangle"
            width: parent.width - 60
            height: parent.height
            radius: 5
            color: Theme.controlFill
            border.width: 1
            border.color: Theme.orange
            opacity: control.enabled ? 1 : Theme.disabledOpacity
            FocusOutline {
                objectName: "focusOutline"
                visible: control.activeFocus && MainWindow.inputMode.keyboard
            }
        }
    }

    component SpinButton: Rectangle {
        property bool pressed
        property bool hovered
        property bool glyphUp
        y: 0
        width: 30
        height: 30
        radius: 5
        color: hovered ? Theme.orange : Theme.hitArea
        opacity: enabled ? 1 : Theme.disabledOpacity
        Canvas {
            width: 12
            height: 12
            anchors.horizontalCenter: parent.horizontalCenter
            y: 9
            property bool up: parent.glyphUp
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.fillStyle = "white"
                ctx.beginPath()
                if (up) {
                    ctx.moveTo(0, 9); ctx.lineTo(6, 3); ctx.lineTo(12, 9)
                } else {
                    ctx.moveTo(0, 3); ctx.lineTo(6, 9); ctx.lineTo(12, 3)
                }
                ctx.closePath()
                ctx.fill()
            }
        }
    }
}
