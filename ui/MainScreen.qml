import QtQuick
import Wavelore

// The main screen: the game's header picture, the track list, the help link and the
// three buttons.
Item {
    id: mainGrid
    required property Fade fade
    property alias mainList: trackList.list
    readonly property bool canEvenOut: trackList.canEvenOut
    visible: fade.visible
    opacity: fade.opacity
    enabled: fade.controlsEnabled
    Behavior on opacity { NumberAnimation { duration: mainGrid.fade.fadeMs } }
    // The three buttons share a narrow window.
    readonly property real buttonWidth: Math.min(160, (width - 20) / 3)

    Image {
        id: headerPic
        objectName: "headerPic"
        source: MainWindow.headerPicture
        width: parent.width
        // The picture gives way first when the window is short, so the list keeps some rows.
        height: Math.max(60, Math.min(220, mainGrid.height - 80 - 200))
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
        asynchronous: false
    }

    TrackList {
        id: trackList
        anchors.fill: parent
        anchors.topMargin: headerPic.height
        anchors.bottomMargin: 80
    }

    Text {
        id: helpLink
        objectName: "helpLink"
        text: "How to convert WAV to WEM in Wwise"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 53
        width: Math.min(implicitWidth, parent.width - listStatus.implicitWidth - 16)
        elide: Text.ElideRight
        activeFocusOnTab: true
        Keys.onReturnPressed: MainWindow.link_PointerReleased()
        Keys.onEnterPressed: MainWindow.link_PointerReleased()
        FocusOutline {
            visible: helpLink.activeFocus && MainWindow.inputMode.keyboard
            gap: 2
        }
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.underline: true
        color: Theme.text
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            cursorShape: Qt.PointingHandCursor
            onReleased: (mouse) => { if (containsMouse) MainWindow.link_PointerReleased() }
        }
    }

    // How many tracks and how long; orange once a Legacy package could not take them.
    Text {
        id: listStatus
        objectName: "listStatus"
        text: MainWindow.stationList ? MainWindow.stationList.statusText : ""
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 54
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: MainWindow.stationList && MainWindow.stationList.overLegacyLimit ? Theme.orange : Theme.text
    }

    CBtn {
        objectName: "button3"
        text: "Add music"
        tip: "Add music files (Ctrl+O)"
        width: mainGrid.buttonWidth
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        onClicked: MainWindow.button3_Click()
    }
    CBtn {
        objectName: "button2"
        text: "Remove selected"
        tip: "Remove the selected tracks (Delete)\nUndo with Ctrl+Z, redo with Ctrl+Shift+Z or Ctrl+Y"
        width: mainGrid.buttonWidth
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        onClicked: MainWindow.button2_Click()
    }
    CBtn {
        objectName: "button1"
        text: "Create package"
        tip: "Create package (Ctrl+Shift+S or Ctrl+E)"
        width: mainGrid.buttonWidth
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        onClicked: MainWindow.button1_Click()
    }
}
