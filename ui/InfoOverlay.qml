import QtQuick
import Wavelore

// The information overlay: one message and a Close button.
Overlay {
    id: gridDialogInfo

    DialogBox {
        objectName: "dialogInfoBox"
        heading: MainWindow.overlays.infoHeading
        headingLabel.objectName: "dialogInfoName"
        height: 65 + dialogInfoLabel.height + 70

        Text {
            id: dialogInfoLabel
            objectName: "dialogInfoLabel"
            x: 30
            y: 65
            width: Math.min(parent.width - 60, gridDialogInfo.width)
            text: MainWindow.overlays.infoText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 16
            color: Theme.text
        }
        CBtn {
            objectName: "dialogInfoClose"
            text: "Close"
            width: 100
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 10
            anchors.bottomMargin: 10
            onClicked: MainWindow.ButtonDialogInfoClose_Click()
        }
    }
}
