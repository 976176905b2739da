import QtQuick

// The keyboard focus in the window's style: an orange outline just outside a control.
Rectangle {
    property Item target: parent
    property real gap: 3
    x: -gap
    y: -gap
    width: target.width + 2 * gap
    height: target.height + 2 * gap
    radius: 5 + gap
    color: "transparent"
    border.width: 2
    border.color: Theme.orange
}
