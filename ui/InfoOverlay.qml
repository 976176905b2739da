import QtQuick
import Wavelore

// The information overlay: one message, a Close button and, for some messages, a second
// button beside it. Escape and Return close it (Return presses the focused button).
Overlay {
    id: gridDialogInfo
    defaultFocus: dialogInfoClose
    onEscapePressed: MainWindow.ButtonDialogInfoClose_Click()
    onReturnPressed: MainWindow.ButtonDialogInfoClose_Click()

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
            objectName: "dialogInfoAction"
            visible: text.length > 0
            text: MainWindow.overlays.infoActionCaption
            width: 140
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 120
            anchors.bottomMargin: 10
            onClicked: MainWindow.ButtonDialogInfoAction_Click()
        }
        CBtn {
            id: dialogInfoClose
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
