import QtQuick
import Wavelore
import QtQuick.Controls.Basic

// The track list: a header row and the tracks in four fixed columns that scroll
// sideways together, a context menu, and the drop target for music files.
Rectangle {
    id: frame
    objectName: "mainListFrame"
    property alias list: mainList
    readonly property var columnWidths: [300, 160, 170, 130]
    readonly property int rowWidth: 760 + 4

    component Cell: Text {
        leftPadding: 4
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.text
        elide: Text.ElideRight
    }

    color: Theme.windowBackground
    border.width: 1
    border.color: Theme.midFrame

    ListView {
        id: mainList
        objectName: "mainList"
        anchors.fill: parent
        anchors.margins: 1
        anchors.bottomMargin: 1 + hbar.height
        anchors.rightMargin: 1 + (vbar.visible ? vbar.width : 0)
        clip: true
        model: MainWindow.stationList
        contentWidth: frame.rowWidth
        flickableDirection: Flickable.AutoFlickIfNeeded
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: hbar
        ScrollBar.vertical: vbar

        // Space plays the selected track or stops it; Escape stops whatever plays and is
        // left to others when nothing does.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier) {
                if (!event.isAutoRepeat)
                    MainWindow.PlaySelected()
                event.accepted = true
            } else if (event.key === Qt.Key_Escape) {
                event.accepted = MainWindow.StopPlaying()
            }
        }

        header: Row {
            objectName: "mainListHeader"
            leftPadding: 2
            height: 26
            Repeater {
                model: ["Music file name", "Music volume (dB)", "Duration in seconds", "Play condition"]
                Text {
                    required property string modelData
                    required property int index
                    width: frame.columnWidths[index]
                    height: 26
                    leftPadding: 4
                    verticalAlignment: Text.AlignVCenter
                    text: modelData
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    font.bold: true
                    color: Theme.text
                    elide: Text.ElideRight
                }
            }
        }

        delegate: Rectangle {
            id: row
            required property int index
            required property string name
            required property string volume
            required property int duration
            required property string conditionR
            required property string tooltip
            readonly property bool selected: MainWindow.trackSelection.rows.includes(index)
            readonly property bool playing: MainWindow.playback.playingRow === index
            objectName: "mainListRow" + index
            width: frame.rowWidth
            height: cells.height + 2 + 4 + (playing ? progressLine.height : 0)
            radius: 5
            color: selected ? Theme.orange : "transparent"
            border.width: 1
            border.color: rowMouse.containsMouse ? Theme.orange : "transparent"

            // Near-transparent so that the space beside and between the texts takes the pointer too.
            Rectangle {
                id: cells
                objectName: "rowCells"
                x: 2
                y: 1 + 2
                width: 760
                height: nameText.implicitHeight
                color: Theme.hitArea
                Row {
                    Cell { id: nameText; width: frame.columnWidths[0]; leftPadding: 24; text: row.name }
                    Cell { width: frame.columnWidths[1]; text: row.volume }
                    Cell { width: frame.columnWidths[2]; text: row.duration }
                    Cell { width: frame.columnWidths[3]; text: row.conditionR }
                }
            }
            MouseArea {
                id: rowMouse
                objectName: "rowMouse"
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onPressed: (mouse) => {
                    if (mouse.button === Qt.RightButton) {
                        MainWindow.SelectTrackForMenu(row.index)
                        contextMenu.popup()
                        return
                    }
                    mainList.forceActiveFocus()
                    MainWindow.SelectTrack(row.index, mouse.modifiers)
                    MainWindow.listView1_MouseDoubleClick(1, mouse.button)
                }
                onDoubleClicked: (mouse) => MainWindow.listView1_MouseDoubleClick(2, mouse.button)
            }
            PlayButton {
                objectName: "playButton"
                x: cells.x + 3
                y: cells.y + (cells.height - height) / 2
                playing: row.playing
                rowSelected: row.selected
                onClicked: MainWindow.PlayTrack(row.index)
            }
            // Kept to the part of the row in view, so its whole length shows however far
            // the list is scrolled sideways.
            PlayProgress {
                id: progressLine
                objectName: "playProgress"
                visible: row.playing
                x: mainList.contentX + 6
                width: mainList.width - 12
                y: cells.y + cells.height + 1
                progress: row.playing ? MainWindow.playback.progress : 0
                rowSelected: row.selected
                onSeek: (fraction) => MainWindow.playback.SeekTo(fraction)
            }
            WToolTip {
                visible: rowMouse.containsMouse && row.tooltip.length > 0
                text: row.tooltip
            }
        }
    }

    // Presses on the list outside the rows: the menu is the list's, not a row's.
    MouseArea {
        anchors.fill: mainList
        z: -1
        acceptedButtons: Qt.RightButton
        onPressed: contextMenu.popup()
    }

    WScrollBar {
        id: hbar
        objectName: "mainListHBar"
        orientation: Qt.Horizontal
        policy: ScrollBar.AlwaysOn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        anchors.rightMargin: 1 + (vbar.visible ? vbar.width : 0)
    }
    WScrollBar {
        id: vbar
        objectName: "mainListVBar"
        orientation: Qt.Vertical
        policy: ScrollBar.AsNeeded
        visible: mainList.contentHeight > mainList.height
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: hbar.top
        anchors.margins: 1
    }

    DropArea {
        objectName: "mainListDrop"
        anchors.fill: parent
        onEntered: (drag) => {
            if (MainWindow.listView1_DragEnter(drag.hasUrls))
                drag.accept(Qt.CopyAction)
            else
                drag.accepted = false
        }
        onDropped: (drop) => {
            MainWindow.listView1_DragDrop(drop.hasUrls, drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    Menu {
        id: contextMenu
        objectName: "mainListMenu"
        padding: 1
        background: Rectangle {
            implicitWidth: 250
            color: Theme.controlFill
            border.width: 1
            border.color: Theme.orange
            radius: 5
        }
        MenuItem {
            id: copyVolumeItem
            objectName: "copyVolumeToAllMusicFilesToolStripMenuItem"
            text: "Copy volume to all music files"
            font.family: Theme.fontFamily
            font.pixelSize: 14
            onTriggered: MainWindow.copyVolumeToAllMusicFilesToolStripMenuItem_Click()
            contentItem: Text {
                leftPadding: 5
                rightPadding: 5
                text: copyVolumeItem.text
                font: copyVolumeItem.font
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 28
                color: copyVolumeItem.highlighted ? Theme.menuHighlight : "transparent"
                opacity: copyVolumeItem.enabled ? 1 : Theme.disabledOpacity
            }
        }
    }
}
