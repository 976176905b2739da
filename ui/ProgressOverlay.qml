import QtQuick
import Wavelore

// Shown while a long task runs (a package being written, music being converted): the item being worked on, how
// many there are, a bar of the work done so far, and Cancel (Escape or Return too).
Overlay {
    id: gridDialogProgress
    required property LongTask task
    defaultFocus: dialogProgressCancel
    onEscapePressed: task.cancel()
    onReturnPressed: task.cancel()

    keyTrap.objectName: "dialogProgressKeys"

    // Files dropped now would join a list that is no longer being packaged.
    DropArea {
        objectName: "dialogProgressDrop"
        anchors.fill: parent
        onEntered: (drag) => drag.accept(Qt.IgnoreAction)
        onDropped: (drop) => drop.accepted = false
    }

    DialogBox {
        objectName: "dialogProgressBox"
        heading: gridDialogProgress.task.heading
        headingLabel.objectName: "dialogProgressName"
        height: progressBar.y + progressBar.height + 30 + 48

        Text {
            id: trackNameLabel
            objectName: "dialogProgressTrack"
            x: 30
            y: 65
            width: parent.width - 60
            text: gridDialogProgress.task.trackName
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.bold: true
            color: Theme.text
        }
        Text {
            id: trackCountLabel
            objectName: "dialogProgressCount"
            x: 30
            y: trackNameLabel.y + 30
            text: gridDialogProgress.task.trackText
            font.family: Theme.fontFamily
            font.pixelSize: 16
            color: Theme.text
        }
        Rectangle {
            id: progressBar
            objectName: "dialogProgressBar"
            x: 30
            y: trackCountLabel.y + 40
            width: parent.width - 60
            height: 24
            radius: 5
            color: Theme.controlFill
            border.width: 1
            border.color: Theme.orange

            Rectangle {
                objectName: "dialogProgressFill"
                x: 1
                y: 1
                height: parent.height - 2
                width: (parent.width - 2) * gridDialogProgress.task.progress
                visible: width >= 1
                radius: 4
                color: Theme.orange
            }
        }

        CBtn {
            id: dialogProgressCancel
            objectName: "dialogProgressCancel"
            text: "Cancel"
            width: 100
            enabled: !gridDialogProgress.task.cancelling
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 10
            anchors.bottomMargin: 10
            onClicked: gridDialogProgress.task.cancel()
        }
    }
}
