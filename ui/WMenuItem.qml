import QtQuick
import QtQuick.Controls.Basic

// An entry of the track list's context menu.
MenuItem {
    id: item
    font.family: Theme.fontFamily
    font.pixelSize: 14
    contentItem: Text {
        leftPadding: 5
        rightPadding: 5
        text: item.text
        font: item.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 28
        color: item.highlighted ? Theme.menuHighlight : "transparent"
        opacity: item.enabled ? 1 : Theme.disabledOpacity
    }
}
