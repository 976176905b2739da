import QtQuick
import QtQuick.Controls.Basic
import Wavelore

// The information overlay: one message, a Close button and, for some messages, a second
// button beside it. Escape and Return close it (Return presses the focused button).
// A message may end with an address or a path to copy: read-only, selectable text with a
// Copy button beside it.
Overlay {
    id: gridDialogInfo
    defaultFocus: dialogInfoClose
    onEscapePressed: MainWindow.ButtonDialogInfoClose_Click()
    onReturnPressed: MainWindow.ButtonDialogInfoClose_Click()

    DialogBox {
        objectName: "dialogInfoBox"
        heading: MainWindow.overlays.infoHeading
        headingLabel.objectName: "dialogInfoName"
        height: 65 + dialogInfoScroll.height + (copyRow.visible ? copyRow.height + 12 : 0) + 70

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
        Item {
            id: copyRow
            objectName: "dialogInfoCopyRow"
            visible: MainWindow.overlays.infoCopyable.length > 0
            x: 30
            y: dialogInfoScroll.y + dialogInfoScroll.height + 12
            width: parent.width - 60
            height: Math.max(38, copyField.height)
            Rectangle {
                id: copyField
                width: parent.width - copyButton.width - 10
                height: Math.min(copyText.contentHeight, 4 * 20) + 12
                anchors.verticalCenter: parent.verticalCenter
                radius: 5
                color: Theme.controlFill
                border.width: 1
                border.color: Theme.orange
                FocusOutline {
                    objectName: "focusOutline"
                    visible: copyText.activeFocus && MainWindow.inputMode.keyboard
                }
                TextEdit {
                    id: copyText
                    objectName: "dialogInfoCopyable"
                    x: 8
                    y: 6
                    width: parent.width - 16
                    height: parent.height - 12
                    clip: true
                    text: MainWindow.overlays.infoCopyable
                    readOnly: true
                    selectByMouse: true
                    selectByKeyboard: true
                    activeFocusOnTab: true
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    color: Theme.text
                    selectionColor: Theme.textSelection
                    selectedTextColor: Theme.text
                    HoverHandler { cursorShape: Qt.IBeamCursor }
                    // The whole text is selected when the keyboard comes to it, ready for Ctrl+C.
                    onActiveFocusChanged: if (activeFocus && MainWindow.inputMode.keyboard) selectAll()
                }
            }
            CBtn {
                id: copyButton
                objectName: "dialogInfoCopy"
                // Says so for a moment once the text is on the clipboard.
                property bool copied: false
                text: copied ? "Copied" : "Copy"
                width: 100
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                onClicked: {
                    MainWindow.ButtonDialogInfoCopy_Click()
                    copied = true
                    copiedTimer.restart()
                }
                Timer {
                    id: copiedTimer
                    interval: 1500
                    onTriggered: copyButton.copied = false
                }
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
