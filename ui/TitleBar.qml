import QtQuick
import Wavelore

// The window's own title bar: drag to move, double-click to maximise or restore, minimise,
// close. It lies above every
// screen and overlay, so it stays usable while an overlay is shown.
Rectangle {
    id: titleBar
    height: 40
    color: "#CC000000"

    MouseArea {
        objectName: "titleBarDrag"
        anchors.fill: parent
        onPressed: (mouse) => MainWindow.MoveWnd(mouse.button, mapToGlobal(mouse.x, mouse.y))
        onPositionChanged: (mouse) => MainWindow.DragWnd(mapToGlobal(mouse.x, mouse.y))
        onReleased: MainWindow.EndMoveWnd()
        onCanceled: MainWindow.EndMoveWnd()
    }
    Text {
        id: wndTitle
        width: Math.max(0, parent.width - x - 95)
        elide: Text.ElideRight
        objectName: "wndTitle"
        text: MainWindow.wndTitleText
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        font.family: Theme.fontFamily
        font.pixelSize: 15
        font.bold: true
        color: "#CCCCCC"
    }
    ChromeButton {
        objectName: "minimizeButton"
        tag: "2"
        bar: true
        anchors.right: parent.right
        anchors.rightMargin: 50
        anchors.verticalCenter: parent.verticalCenter
        onClicked: MainWindow.ButtonChrome_Click(tag)
    }
    ChromeButton {
        objectName: "closeButton"
        tag: "0"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        onClicked: MainWindow.ButtonChrome_Click(tag)
    }
}
