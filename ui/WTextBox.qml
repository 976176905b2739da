import QtQuick
import QtQuick.Controls.Basic
import Wavelore

// Text box: orange frame around a dark field. Return inserts a line break, unless the
// box holds one line: then Return only reports returnPressed (a dialog takes it as its
// default answer), and pasted line breaks become blanks.
Item {
    id: box
    property alias text: area.text
    property bool readOnly: false
    property bool singleLine: false
    property alias textArea: area
    signal returnPressed()
    implicitWidth: 200
    implicitHeight: 32

    Rectangle {
        objectName: "outerRectangle"
        anchors.fill: parent
        radius: 5
        color: Theme.controlFill
        border.width: 1
        border.color: Theme.orange
        opacity: box.readOnly ? 0 : 1
        FocusOutline {
            objectName: "focusOutline"
            visible: area.activeFocus && MainWindow.inputMode.keyboard
        }
    }
    ScrollView {
        anchors.fill: parent
        anchors.margins: 5
        clip: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        TextArea {
            id: area
            readOnly: box.readOnly
            font.family: Theme.fontFamily
            font.pixelSize: 16
            color: Theme.text
            selectionColor: Theme.textSelection
            selectedTextColor: Theme.text
            selectByMouse: true
            padding: 0
            topPadding: Math.max(0, (box.height - 10 - contentHeight) / 2)
            background: null
            cursorDelegate: Rectangle {
                width: 1
                color: Theme.orange
                visible: area.cursorVisible
            }
            HoverHandler { cursorShape: Qt.IBeamCursor }
            Keys.onPressed: (event) => {
                if (box.singleLine && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
                    event.accepted = true
                    box.returnPressed()
                }
            }
            onTextChanged: if (box.singleLine && /[\r\n]/.test(text)) text = text.replace(/[\r\n]+/g, " ")
        }
    }
}
