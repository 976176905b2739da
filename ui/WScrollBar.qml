import QtQuick
import QtQuick.Controls.Basic

// A slim scroll bar: an orange thumb 8 thick between page areas 3 thick.
ScrollBar {
    id: bar
    implicitWidth: horizontal ? 100 : Theme.scrollBarSize + 2
    implicitHeight: horizontal ? Theme.scrollBarSize + 2 : 100
    padding: 3
    minimumSize: horizontal ? 20 / Math.max(width, 1) : 20 / Math.max(height, 1)
    contentItem: Rectangle {
        implicitWidth: 8
        implicitHeight: 8
        radius: 4
        color: Theme.orange
        opacity: bar.size < 1 ? 1 : 0.35
    }
    background: Item {}
}
