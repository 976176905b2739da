import QtQuick
import QtQuick.Controls.Basic
import Wavelore

// Numeric box: whole numbers (or, with `decimals`, numbers to a tenth, held as tenths) in a
// text field and two spinner buttons on the right. Shown without group separators ("1500",
// not "1,500"). Shift with an arrow key or a turn of the wheel steps by half a step.
SpinBox {
    id: control
    property int decimals: 0
    readonly property real factor: Math.pow(10, decimals)
    editable: true
    implicitWidth: 200
    implicitHeight: 32
    padding: 0
    leftPadding: 0
    rightPadding: 60
    font.family: Theme.fontFamily
    font.pixelSize: 16

    textFromValue: function(value, locale) {
        if (control.decimals === 0)
            return value.toString()
        return (value / control.factor).toFixed(control.decimals).replace(".", locale.decimalPoint)
    }
    valueFromText: function(text) {
        // Either decimal mark, and the typographic minus, are taken as typed.
        const plain = text.trim().replace(",", ".").replace("\u2212", "-")
        const parsed = control.decimals === 0 ? parseInt(plain, 10) : Math.round(parseFloat(plain) * control.factor)
        return isNaN(parsed) ? control.value : Math.max(control.from, Math.min(control.to, parsed))
    }
    validator: control.decimals === 0 ? wholeNumbers : decimalNumbers
    IntValidator { id: wholeNumbers; bottom: control.from; top: control.to }
    RegularExpressionValidator { id: decimalNumbers; regularExpression: /[-+−]?[0-9]{0,5}([.,][0-9]?)?/ }

    // Half a step: Shift with the arrows, and the wheel.
    function halfStep(up) {
        const step = Math.max(1, Math.round(control.stepSize / 2))
        const next = Math.max(control.from, Math.min(control.to, control.value + (up ? step : -step)))
        if (next !== control.value) {
            control.value = next
            control.valueModified()
        }
    }
    Keys.onPressed: (event) => {
        if ((event.key === Qt.Key_Up || event.key === Qt.Key_Down) && (event.modifiers & Qt.ShiftModifier)) {
            control.halfStep(event.key === Qt.Key_Up)
            event.accepted = true
        }
    }
    wheelEnabled: false
    WheelHandler {
        enabled: control.enabled && control.decimals > 0
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            if (event.angleDelta.y !== 0)
                control.halfStep(event.angleDelta.y > 0)
        }
    }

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
            visible: (parent as TextInput)?.cursorVisible ?? false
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
