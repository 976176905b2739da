import QtQuick
import Wavelore
import QtQuick.Controls.Basic

// The track list: a header row that stays at the top and the tracks in four columns that
// fit the list's width (the name takes what the numbers and the play condition leave, and
// is cut short with an ellipsis), a context menu, and the drop target for music files. Rows are
// reordered by dragging them (a line shows where they go) or with Alt+Up and Alt+Down.
Rectangle {
    id: frame
    objectName: "mainListFrame"
    property alias list: mainList
    // The width the rows have: the list's, less the scroll bar.
    readonly property real rowWidth: mainList.width
    readonly property var headers: ["Music file name", "Music volume (dB)", "Duration in seconds", "Play condition"]
    // The numbers' columns are as wide as their headings, on one line when the name keeps
    // room enough, else on two; the play condition's as its longest text.
    readonly property real volumeWide: volumeHeading.advanceWidth + 14
    readonly property real durationWide: durationHeading.advanceWidth + 14
    readonly property real volumeNarrow: Math.max(volumeWord.advanceWidth, volumeValue.advanceWidth) + 14
    readonly property real durationNarrow: Math.max(durationWord.advanceWidth, durationValue.advanceWidth) + 14
    readonly property real conditionWidth: Math.max(nightText.advanceWidth, conditionHeading.advanceWidth) + 16
    readonly property bool wideHeadings: rowWidth - 4 - volumeWide - durationWide - conditionWidth >= 260
    readonly property var columnWidths: {
        const volume = wideHeadings ? volumeWide : volumeNarrow
        const duration = wideHeadings ? durationWide : durationNarrow
        return [Math.max(60, rowWidth - 4 - volume - duration - conditionWidth), volume, duration, conditionWidth]
    }
    TextMetrics { id: volumeHeading; font: headingFont.font; text: frame.headers[1] }
    TextMetrics { id: durationHeading; font: headingFont.font; text: frame.headers[2] }
    TextMetrics { id: conditionHeading; font: headingFont.font; text: frame.headers[3] }
    TextMetrics { id: volumeWord; font: headingFont.font; text: "Music volume" }
    TextMetrics { id: durationWord; font: headingFont.font; text: "Duration in" }
    TextMetrics { id: volumeValue; font: cellFont.font; text: "\u221220.0" }
    TextMetrics { id: durationValue; font: cellFont.font; text: "10000" }
    TextMetrics { id: nightText; font: cellFont.font; text: "Only during night time" }
    Text { id: headingFont; visible: false; font.family: Theme.fontFamily; font.pixelSize: 15; font.bold: true }
    Text { id: cellFont; visible: false; font.family: Theme.fontFamily; font.pixelSize: 14 }
    // Music files are being dragged over the list.
    property bool filesOver: false
    // A drag of rows within the list, and where they would go (before that row).
    property bool dragging: false
    property int dropBefore: -1
    property real dropLineY: 0
    property real dragY: 0
    readonly property bool keyboardFocus: mainList.activeFocus && MainWindow.inputMode.keyboard

    // The Menu key and Shift+F10: the context menu beside the current row (or the first
    // selected one), or at the top of the list when there is none.
    function openMenuAtCurrentRow() {
        let row = MainWindow.trackSelection.current
        if (row < 0 || row >= mainList.count)
            row = MainWindow.trackSelection.rows.length > 0 ? MainWindow.trackSelection.rows[0] : -1
        let y = mainList.headerItem ? mainList.headerItem.height : 0
        if (row >= 0) {
            mainList.positionViewAtIndex(row, ListView.Contain)
            const item = mainList.itemAtIndex(row)
            if (item)
                y = item.y - mainList.contentY + item.height
        }
        contextMenu.popup(mainList, 24, Math.max(0, Math.min(mainList.height - 4, y)))
        contextMenu.currentIndex = 0
    }

    // Where rows dropped at `y` (in the list's view) go, and where the line shows it.
    function updateDrop(y) {
        dragY = y
        const count = mainList.count
        if (count === 0)
            return
        const contentY = Math.max(y, 0) + mainList.contentY
        let before = mainList.indexAt(mainList.contentX + 10, contentY)
        const first = mainList.itemAtIndex(0)
        if (before < 0) {
            before = first && contentY < first.y ? 0 : count
        } else {
            const item = mainList.itemAtIndex(before)
            if (contentY > item.y + item.height / 2)
                ++before
        }
        dropBefore = before
        const ref = mainList.itemAtIndex(Math.min(before, count - 1))
        if (ref)
            dropLineY = (before < count ? ref.y : ref.y + ref.height) - mainList.contentY
    }

    component Cell: Text {
        leftPadding: 4
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.text
        elide: Text.ElideRight
    }

    color: Theme.windowBackground
    border.width: filesOver ? 2 : 1
    border.color: filesOver ? Theme.orange : Theme.midFrame

    FocusOutline {
        objectName: "focusOutline"
        visible: frame.keyboardFocus
        radius: 5
    }

    ListView {
        id: mainList
        objectName: "mainList"
        anchors.fill: parent
        anchors.margins: 1
        anchors.rightMargin: 1 + (vbar.visible ? vbar.width : 0)
        clip: true
        activeFocusOnTab: true
        keyNavigationEnabled: false
        model: MainWindow.stationList
        contentWidth: width
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        headerPositioning: ListView.OverlayHeader
        ScrollBar.vertical: vbar

        // Arrows, Home, End and the page keys move the current row (Shift and Control
        // extend the selection), Alt+Up and Alt+Down move the selected tracks, Delete
        // removes them, Return or F2 edits the current one. Space plays the selected track or
        // stops it; Escape stops whatever plays and is left to others when nothing does.
        Keys.onPressed: (event) => {
            const count = mainList.count
            const current = MainWindow.trackSelection.current
            const extend = event.modifiers & (Qt.ShiftModifier | Qt.ControlModifier)
            const alt = event.modifiers & Qt.AltModifier
            const page = Math.max(1, Math.floor(mainList.height / 24) - 1)
            let target
            switch (event.key) {
            case Qt.Key_Up:
            case Qt.Key_Down:
                if (alt) {
                    MainWindow.MoveSelectedTracks(event.key === Qt.Key_Up ? -1 : 1)
                    event.accepted = true
                    return
                }
                target = current < 0 ? 0 : current + (event.key === Qt.Key_Up ? -1 : 1)
                break
            case Qt.Key_PageUp:
                target = current - page
                break
            case Qt.Key_PageDown:
                target = current < 0 ? page : current + page
                break
            case Qt.Key_Home:
                target = 0
                break
            case Qt.Key_End:
                target = count - 1
                break
            case Qt.Key_Delete:
                MainWindow.button2_Click()
                event.accepted = true
                return
            case Qt.Key_Return:
            case Qt.Key_Enter:
            case Qt.Key_F2:
                MainWindow.EditCurrentTrack()
                event.accepted = true
                return
            case Qt.Key_Space:
                if (event.modifiers === Qt.NoModifier) {
                    if (!event.isAutoRepeat)
                        MainWindow.PlaySelected()
                    event.accepted = true
                }
                return
            case Qt.Key_Escape:
                event.accepted = MainWindow.StopPlaying()
                return
            case Qt.Key_Menu:
            case Qt.Key_F10:
                if (event.key === Qt.Key_Menu || event.modifiers === Qt.ShiftModifier) {
                    frame.openMenuAtCurrentRow()
                    event.accepted = true
                }
                return
            case Qt.Key_A:
                if (event.modifiers & Qt.ControlModifier) {
                    MainWindow.SelectAllTracks()
                    event.accepted = true
                }
                return
            default:
                return
            }
            if (count > 0)
                MainWindow.NavigateTrack(Math.max(0, Math.min(count - 1, target)), extend)
            event.accepted = true
        }
        Connections {
            target: MainWindow.trackSelection
            function onRowsChanged() {
                const current = MainWindow.trackSelection.current
                if (current >= 0 && current < mainList.count)
                    mainList.positionViewAtIndex(current, ListView.Contain)
            }
        }

        // Stays at the top while the rows scroll beneath it. The header and the rows read the
        // column widths of the list frame, which a delegate can only reach by the frame's id.
        // qmllint disable unqualified
        header: Rectangle {
            objectName: "mainListHeader"
            z: 2
            width: mainList.width
            height: headerRow.height
            color: Theme.windowBackground
            Row {
                id: headerRow
                leftPadding: 2
                Repeater {
                    model: frame.headers
                    Text {
                        required property string modelData
                        required property int index
                        width: frame.columnWidths[index]
                        height: frame.wideHeadings ? 26 : 42
                        leftPadding: 4
                        rightPadding: 4
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.bold: true
                        color: Theme.text
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }

        // qmllint enable unqualified

        // qmllint disable unqualified
        delegate: Rectangle {
            id: row
            required property int index
            required property string name
            required property string volume
            required property int duration
            required property string conditionR
            required property string summary
            required property string measuringSummary
            required property bool unavailable
            // The list file's track whose file is still being checked: its name shows, the
            // rest fills in once the check is done.
            required property bool checking
            readonly property bool selected: MainWindow.trackSelection.rows.includes(index)
            readonly property bool current: MainWindow.trackSelection.current === index
            readonly property bool playing: MainWindow.playback.playingRow === index
            // The revision makes the row ask again whenever the measured rows change.
            readonly property bool measuring: MainWindow.loudness.measuringRevision >= 0
                                              && MainWindow.loudness.isMeasuring(index)
            objectName: "mainListRow" + index
            width: frame.rowWidth
            height: cells.height + 2 + 4 + (playing ? progressLine.height : 0)
            radius: 5
            color: selected ? Theme.orange : "transparent"
            border.width: 1
            // The row the keyboard is on shows while the list has the keyboard's focus. The
            // row reads the list frame's drag and focus state, which a delegate can only reach
            // by the frame's id.
            border.color: rowMouse.containsMouse && !frame.dragging ? Theme.orange
                        : row.current && frame.keyboardFocus ? (row.selected ? Theme.text : Theme.orange)
                        : "transparent"

            // Near-transparent so that the space beside and between the texts takes the pointer too.
            Rectangle {
                id: cells
                objectName: "rowCells"
                x: 2
                y: 1 + 2
                width: row.width - 4
                height: nameText.implicitHeight
                color: Theme.hitArea
                Row {
                    // A track whose file is missing stays listed, dimmed; its tooltip says why.
                    opacity: row.unavailable ? Theme.disabledOpacity : 1
                    Cell { id: nameText; width: frame.columnWidths[0]; leftPadding: 24; text: row.name }
                    Cell { width: frame.columnWidths[1]; text: row.volume; visible: !row.checking }
                    Cell { width: frame.columnWidths[2]; text: row.duration; visible: !row.checking }
                    Cell { width: frame.columnWidths[3]; text: row.conditionR; visible: !row.checking }
                    Cell {
                        objectName: "checkingText"
                        visible: row.checking
                        width: frame.columnWidths[1] + frame.columnWidths[2] + frame.columnWidths[3]
                        text: "checking\u2026"
                        font.italic: true
                        opacity: Theme.disabledOpacity
                    }
                }
            }
            MouseArea {
                id: rowMouse
                objectName: "rowMouse"
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                // A drag on a row moves rows; the list scrolls with the wheel and its bars.
                preventStealing: true
                property real pressY: 0
                // A plain press on a selected row keeps the selection, which a drag may move.
                property bool selectOnRelease: false
                onPressed: (mouse) => {
                    mainList.forceActiveFocus(Qt.MouseFocusReason)
                    if (mouse.button === Qt.RightButton) {
                        MainWindow.SelectTrackForMenu(row.index)
                        contextMenu.popup()
                        return
                    }
                    pressY = mouse.y
                    selectOnRelease = row.selected && mouse.modifiers === Qt.NoModifier
                    if (!selectOnRelease)
                        MainWindow.SelectTrack(row.index, mouse.modifiers)
                    MainWindow.listView1_MouseDoubleClick(1, mouse.button)
                }
                onPositionChanged: (mouse) => {
                    if (!(mouse.buttons & Qt.LeftButton))
                        return
                    if (!frame.dragging && Math.abs(mouse.y - pressY) >= Qt.styleHints.startDragDistance)
                        frame.dragging = true
                    if (frame.dragging)
                        frame.updateDrop(mapToItem(mainList, mouse.x, mouse.y).y)
                }
                onReleased: (mouse) => {
                    if (frame.dragging) {
                        frame.dragging = false
                        MainWindow.MoveSelectedTracksTo(frame.dropBefore)
                    } else if (selectOnRelease) {
                        MainWindow.SelectTrack(row.index, Qt.NoModifier)
                    }
                    selectOnRelease = false
                }
                onCanceled: {
                    frame.dragging = false
                    selectOnRelease = false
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
            PlayProgress {
                id: progressLine
                objectName: "playProgress"
                visible: row.playing
                x: 6
                width: row.width - 18 - playVolume.width
                y: cells.y + cells.height + 1
                progress: row.playing ? MainWindow.playback.progress : 0
                rowSelected: row.selected
                onSeek: (fraction) => MainWindow.playback.SeekTo(fraction)
            }
            // The volume the track is heard at, beside the line.
            Text {
                id: playVolume
                objectName: "playVolume"
                visible: row.playing
                x: progressLine.x + progressLine.width + 6
                anchors.verticalCenter: progressLine.verticalCenter
                text: row.playing ? MainWindow.playback.volumeText : ""
                font.family: Theme.fontFamily
                font.pixelSize: 10
                color: Theme.text
            }
            WToolTip {
                id: rowTip
                objectName: "rowToolTip"
                visible: rowMouse.containsMouse && !frame.dragging && text.length > 0
                // The model gives "Checking…" for a row whose file is still being checked.
                text: row.measuring ? row.measuringSummary : row.summary
                // One line as tall as the row's texts, so that it fits on the row's own line.
                font.pixelSize: 14
                topPadding: 2
                bottomPadding: 2
                leftPadding: 6
                rightPadding: 6
                margins: 4
                width: Math.min(implicitWidth, row.Window.width - 2 * margins)
                // Beside the pointer on the row's own line, so that it hides no other row (the
                // playing one below included). Where the window has no room for it there, or it
                // is taller than the row, it goes above the row, or below it at the top of the
                // window: never over the row it is about.
                readonly property point spot: {
                    const gap = 16
                    const pointer = row.mapToItem(null, rowMouse.mouseX, 0)
                    const windowWidth = row.Window.width
                    if (pointer.x + gap + width <= windowWidth - margins && height <= row.height)
                        return Qt.point(rowMouse.mouseX + gap, (row.height - height) / 2)
                    const left = Math.max(margins, Math.min(pointer.x + gap, windowWidth - margins - width))
                    const above = pointer.y - height - 2 >= margins
                    return Qt.point(left - pointer.x + rowMouse.mouseX, above ? -height - 2 : row.height + 2)
                }
                x: spot.x
                y: spot.y
            }
            // qmllint enable unqualified
        }
    }

    // Presses on the list outside the rows: the menu is the list's, not a row's.
    MouseArea {
        anchors.fill: mainList
        z: -1
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: (mouse) => {
            mainList.forceActiveFocus(Qt.MouseFocusReason)
            if (mouse.button === Qt.RightButton)
                contextMenu.popup()
        }
    }

    Text {
        objectName: "mainListEmptyHint"
        visible: mainList.count === 0
        anchors.centerIn: mainList
        anchors.verticalCenterOffset: 13
        text: "Drop music files here, or use Add music"
        font.family: Theme.fontFamily
        font.pixelSize: 16
        color: Theme.text
        opacity: 0.6
    }

    Rectangle {
        objectName: "mainListDropLine"
        visible: frame.dragging && frame.dropBefore >= 0
        x: mainList.x
        y: mainList.y + Math.max(0, Math.min(mainList.height, frame.dropLineY)) - 1
        width: mainList.width
        height: 2
        color: Theme.orange
    }
    // Near the top or bottom edge a drag scrolls the list.
    Timer {
        interval: 30
        repeat: true
        running: frame.dragging
        onTriggered: {
            const edge = 24
            let step = 0
            if (frame.dragY < edge)
                step = -8
            else if (frame.dragY > mainList.height - edge)
                step = 8
            if (step === 0)
                return
            const top = mainList.originY
            const bottom = Math.max(top, mainList.originY + mainList.contentHeight - mainList.height)
            mainList.contentY = Math.max(top, Math.min(bottom, mainList.contentY + step))
            frame.updateDrop(frame.dragY)
        }
    }

    WScrollBar {
        id: vbar
        objectName: "mainListVBar"
        orientation: Qt.Vertical
        policy: ScrollBar.AsNeeded
        visible: mainList.contentHeight > mainList.height
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
    }

    DropArea {
        objectName: "mainListDrop"
        anchors.fill: parent
        onEntered: (drag) => {
            frame.filesOver = MainWindow.listView1_DragEnter(drag.hasUrls)
            if (frame.filesOver)
                drag.accept(Qt.CopyAction)
            else
                drag.accepted = false
        }
        onExited: frame.filesOver = false
        onDropped: (drop) => {
            frame.filesOver = false
            MainWindow.listView1_DragDrop(drop.hasUrls, drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    Menu {
        id: contextMenu
        objectName: "mainListMenu"
        padding: 1
        background: Rectangle {
            implicitWidth: 340
            color: Theme.controlFill
            border.width: 1
            border.color: Theme.orange
            radius: 5
        }
        WMenuItem {
            objectName: "copyVolumeToAllMusicFilesToolStripMenuItem"
            text: "Copy volume to all music files"
            shortcutText: "Ctrl+Shift+V"
            enabled: MainWindow.trackSelection.rows.length > 0
            onTriggered: MainWindow.copyVolumeToAllMusicFilesToolStripMenuItem_Click()
        }
        // Waits for the measurements, so that no track is left out.
        WMenuItem {
            objectName: "evenOutLoudnessMenuItem"
            text: "Even out loudness"
            shortcutText: "Ctrl+L"
            enabled: frame.canEvenOut
            onTriggered: MainWindow.evenOutLoudnessMenuItem_Click()
        }
    }
    readonly property bool canEvenOut: mainList.count > 0 && !MainWindow.loudness.measuring

}
