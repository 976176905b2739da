import QtQuick
import Wavelore

// The question overlay: one question, answered with one of two buttons. Escape closes
// it with neither answer; Return presses the focused button, the yes button at first.
Overlay {
    id: gridDialogAsk
    defaultFocus: dialogAskBtnYes
    onEscapePressed: MainWindow.ButtonDialogAskClose_Click("")
    onBackdropClicked: {
        if (MainWindow.overlays.askCancellable)
            MainWindow.ButtonDialogAskClose_Click("")
    }

    DialogBox {
        objectName: "dialogAskBox"
        heading: MainWindow.overlays.askHeading
        headingLabel.objectName: "dialogAskName"
        height: 65 + dialogAskDesc.height + 80

        Text {
            id: dialogAskDesc
            objectName: "dialogAskDesc"
            x: 30
            y: 65
            width: Math.min(parent.width - 110, gridDialogAsk.width)
            text: MainWindow.overlays.askQuestion
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 16
            color: Theme.text
        }
        TextMetrics {
            id: yesMetrics
            font: dialogAskBtnYes.font
            text: dialogAskBtnYes.text
        }
        TextMetrics {
            id: noMetrics
            font: dialogAskBtnNo.font
            text: dialogAskBtnNo.text
        }
        CBtn {
            id: dialogAskBtnYes
            objectName: "dialogAskBtnYes"
            tag: "1"
            text: MainWindow.overlays.yesCaption
            // Wider for a longer caption ("Save elsewhere…"), never narrower.
            width: Math.max(100, Math.ceil(yesMetrics.advanceWidth) + 24)
            anchors.right: dialogAskBtnNo.left
            anchors.bottom: parent.bottom
            anchors.rightMargin: 10
            anchors.bottomMargin: 10
            onClicked: MainWindow.ButtonDialogAskClose_Click(tag)
        }
        CBtn {
            id: dialogAskBtnNo
            objectName: "dialogAskBtnNo"
            tag: "0"
            text: MainWindow.overlays.noCaption
            width: Math.max(100, Math.ceil(noMetrics.advanceWidth) + 24)
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 10
            anchors.bottomMargin: 10
            onClicked: MainWindow.ButtonDialogAskClose_Click(tag)
        }
        // Neither answer: the question goes, nothing happens (as Escape).
        CBtn {
            objectName: "dialogAskBtnCancel"
            visible: MainWindow.overlays.askCancellable
            tag: "2"
            text: "Cancel"
            width: 100
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 10
            anchors.bottomMargin: 10
            onClicked: MainWindow.ButtonDialogAskClose_Click(tag)
        }
    }
}
