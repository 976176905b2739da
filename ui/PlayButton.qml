import QtQuick

// A row's play button: a triangle that starts the track, a square while it plays.
Item {
    id: control
    property bool playing: false
    // On the orange of a selected row an orange glyph would vanish.
    property bool rowSelected: false
    signal clicked()
    width: 18
    height: 18

    readonly property color glyphColor: mouse.containsMouse
                                        ? (control.rowSelected ? "#000000" : Theme.orange)
                                        : Theme.text

    Rectangle {
        objectName: "stopGlyph"
        visible: control.playing
        width: 10
        height: 10
        anchors.centerIn: parent
        color: control.glyphColor
    }
    Canvas {
        id: triangle
        objectName: "playGlyph"
        visible: !control.playing
        width: 10
        height: 12
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: 1
        readonly property color fill: control.glyphColor
        onFillChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = fill
            ctx.beginPath()
            ctx.moveTo(0, 0)
            ctx.lineTo(width, height / 2)
            ctx.lineTo(0, height)
            ctx.closePath()
            ctx.fill()
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        anchors.margins: -3
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: control.clicked()
    }
}
