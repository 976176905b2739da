import QtQuick
import QtQuick.Controls.Basic

// A title bar button: a near-transparent square around a 15 by 15 glyph that turns
// orange under the pointer. The glyph is a cross, or a bar for the minimise button.
Button {
    id: control
    property string tag
    property bool bar: false
    property string tip: bar ? "Minimize" : "Close"
    width: 35
    height: 35
    hoverEnabled: true
    padding: 0
    focusPolicy: Qt.NoFocus

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    WToolTip {
        visible: control.hovered
        text: control.tip
    }

    readonly property color glyphColor: control.hovered || control.down ? Theme.orange : Theme.chromeGlyph

    background: Rectangle { color: Theme.hitArea }
    contentItem: Item {
        Item {
            objectName: "glyph"
            width: 15
            height: 15
            anchors.centerIn: parent
            // Cross: two diagonal strokes.
            Rectangle {
                visible: !control.bar
                width: 1.5
                height: Math.SQRT2 * 15
                anchors.centerIn: parent
                rotation: 45
                antialiasing: true
                color: control.glyphColor
            }
            Rectangle {
                visible: !control.bar
                width: 1.5
                height: Math.SQRT2 * 15
                anchors.centerIn: parent
                rotation: -45
                antialiasing: true
                color: control.glyphColor
            }
            // Bar: 15 wide at the bottom of a 12 high box.
            Rectangle {
                visible: control.bar
                width: 15
                height: 1.5
                y: 13.5
                color: control.glyphColor
            }
        }
    }
}
