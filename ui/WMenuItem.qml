import QtQuick
import QtQuick.Controls.Basic

// An entry of the track list's context menu.
// Its keyboard shortcut, if it has one, shows at the right.
MenuItem {
    id: item
    property string shortcutText: ""
    font.family: Theme.fontFamily
    font.pixelSize: 14
    TextMetrics {
        id: keysWidth
        font: item.font
        text: item.shortcutText
    }
    contentItem: Text {
        leftPadding: 5
        rightPadding: 5 + (item.shortcutText.length > 0 ? keysWidth.advanceWidth + 24 : 0)
        text: item.text
        font: item.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        Text {
            objectName: "shortcutText"
            anchors.right: parent.right
            anchors.rightMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            text: item.shortcutText
            font: item.font
            color: Theme.text
            opacity: 0.7
        }
    }
    background: Rectangle {
        implicitHeight: 28
        color: item.highlighted ? Theme.menuHighlight : "transparent"
        opacity: item.enabled ? 1 : Theme.disabledOpacity
    }
}
