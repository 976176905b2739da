import QtQuick
import Wavelore

// Shown while a package is written: the track being copied, how many there are and a
// bar of the bytes written so far. It has no buttons; closing the window stops the build.
Overlay {
    id: gridDialogProgress
    required property PackageController packageController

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
        heading: "Create package"
        headingLabel.objectName: "dialogProgressName"
        height: progressBar.y + progressBar.height + 30

        Text {
            id: trackNameLabel
            objectName: "dialogProgressTrack"
            x: 30
            y: 65
            width: parent.width - 60
            text: gridDialogProgress.packageController.trackName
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
            text: gridDialogProgress.packageController.trackText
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
                width: (parent.width - 2) * gridDialogProgress.packageController.progress
                visible: width >= 1
                radius: 4
                color: Theme.orange
            }
        }
    }
}
