import QtQuick

// The slim line under the playing row: how far the track is; a click or a drag on it
// moves there.
Item {
    id: line
    property real progress: 0
    property bool rowSelected: false
    signal seek(real fraction)
    height: 9

    Rectangle {
        id: groove
        objectName: "progressGroove"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: 3
        radius: 1.5
        color: line.rowSelected ? "#66000000" : Theme.midFrame
        Rectangle {
            objectName: "progressFill"
            width: Math.max(0, Math.min(1, line.progress)) * groove.width
            height: parent.height
            radius: 1.5
            color: line.rowSelected ? Theme.text : Theme.orange
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: (mouse) => line.seek(mouse.x / width)
        onPositionChanged: (mouse) => { if (pressed) line.seek(mouse.x / width) }
    }
}
