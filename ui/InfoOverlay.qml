import QtQuick
import QtQuick.Controls.Basic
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
        height: 65 + dialogInfoScroll.height + 70

        // A message about a whole batch of files can be long: it scrolls inside a box
        // that leaves the window's title bar and the Close button in view.
        Flickable {
            id: dialogInfoScroll
            objectName: "dialogInfoScroll"
            x: 30
            y: 65
            width: Math.min(parent.width - 60, gridDialogInfo.width)
            height: Math.min(dialogInfoLabel.height, Math.max(60, gridDialogInfo.height - 65 - 70 - 80))
            contentHeight: dialogInfoLabel.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: WScrollBar {
                objectName: "dialogInfoScrollBar"
                policy: ScrollBar.AsNeeded
                parent: dialogInfoScroll.parent
                anchors.top: dialogInfoScroll.top
                anchors.bottom: dialogInfoScroll.bottom
                anchors.left: dialogInfoScroll.right
                anchors.leftMargin: 8
                visible: dialogInfoScroll.contentHeight > dialogInfoScroll.height
            }

            Text {
                id: dialogInfoLabel
                objectName: "dialogInfoLabel"
                width: dialogInfoScroll.width
                text: MainWindow.overlays.infoText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 16
                color: Theme.text
                // A new message starts at its top.
                onTextChanged: dialogInfoScroll.contentY = 0
            }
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
