import QtQuick
import QtQuick.Controls.Basic

// Tooltip in the window's style, shown 700 ms after the pointer rests.
ToolTip {
    id: tip
    delay: Theme.toolTipDelayMs
    font.family: Theme.fontFamily
    font.pixelSize: 16
    padding: 6
    contentItem: Text {
        text: tip.text
        font: tip.font
        color: Theme.text
        wrapMode: Text.Wrap
    }
    background: Rectangle {
        radius: 5
        color: Theme.controlFill
        border.width: 1
        border.color: Theme.orange
    }
}
