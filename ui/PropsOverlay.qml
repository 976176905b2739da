import QtQuick
import QtQuick.Controls.Basic
import Wavelore

// The properties overlay: name, volume, length and play condition of one track.
// Return saves, Escape cancels.
Overlay {
    id: gridDialogProps
    defaultFocus: propName.textArea
    onEscapePressed: MainWindow.ButtonDialogProps_Click("1")
    onReturnPressed: gridDialogProps.save()

    // A numeric box takes what was typed into it only when it loses the focus or sees the
    // key released, both after Return has saved: Save first takes the typed text of every
    // box whose text parses, so Return, Enter and the Save button all store what is shown.
    function save() {
        for (const box of [propVolume, propLength, propMinHour, propMaxHour])
            takeTypedValue(box)
        MainWindow.ButtonDialogProps_Click("0")
    }
    function takeTypedValue(box) {
        const text = box.contentItem.text
        if (!box.editable || !box.enabled || text === box.displayText)
            return
        const typed = box.valueFromText(text, box.locale)
        if (typeof typed !== "number" || isNaN(typed) || typed === box.value)
            return
        box.value = typed
        box.valueModified()
    }

    component PropRow: Item {
        id: propRow
        property alias caption: label.text
        default property alias input: inputCell.data
        x: 10
        width: parent.width - 20
        height: 32
        Text {
            id: label
            y: 5
            width: propRow.width / 2
            font.family: Theme.fontFamily
            font.pixelSize: 16
            color: Theme.text
        }
        Item {
            id: inputCell
            x: propRow.width / 2
            width: propRow.width / 2
            height: propRow.height
        }
    }
    component PropsText: Text {
        font.family: Theme.fontFamily
        font.pixelSize: 16
        color: Theme.text
    }

    DialogBox {
        id: propsBox
        objectName: "dialogPropsBox"
        heading: "Edit params of music"
        // The box grows with the open Details up to what the window has room for; beyond
        // that its middle scrolls, and the buttons stay in view at the bottom.
        readonly property real buttonsHeight: 58
        readonly property real closedHeight: propsScroll.y + detailsHeader.y + detailsHeader.height + 12 + buttonsHeight
        readonly property real wholeHeight: propsScroll.y + propsScroll.contentHeight + buttonsHeight
        height: Math.max(closedHeight, Math.min(wholeHeight, gridDialogProps.height - 90))

        Flickable {
            id: propsScroll
            objectName: "propsScroll"
            y: 55
            width: parent.width
            height: parent.height - y - propsBox.buttonsHeight
            // Narrower while the bar shows, so that the bar covers none of the boxes.
            contentWidth: width - (propsScrollBar.visible ? 8 : 0)
            contentHeight: (detailsHeader.open ? detailsFrame.y + detailsFrame.height : detailsHeader.y + detailsHeader.height) + 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: WScrollBar {
                id: propsScrollBar
                objectName: "propsScrollBar"
                policy: ScrollBar.AsNeeded
                parent: propsScroll.parent
                anchors.top: propsScroll.top
                anchors.bottom: propsScroll.bottom
                anchors.right: propsScroll.right
                anchors.rightMargin: 1
                visible: propsScroll.contentHeight > propsScroll.height
            }

            // Brings `item` (inside the scrolled part) wholly into view.
            function show(item) {
                const top = item.mapToItem(propsScroll.contentItem, 0, 0).y - 8
                const bottom = top + Math.min(item.height + 16, propsScroll.height)
                if (top < propsScroll.contentY)
                    propsScroll.contentY = Math.max(0, top)
                else if (bottom > propsScroll.contentY + propsScroll.height)
                    propsScroll.contentY = Math.min(propsScroll.contentHeight - propsScroll.height,
                                                    bottom - propsScroll.height)
            }
            Connections {
                target: gridDialogProps.Window
                function onActiveFocusItemChanged() {
                    const item = gridDialogProps.Window.activeFocusItem
                    for (let i = item; i; i = i.parent) {
                        if (i === propsScroll.contentItem) {
                            propsScroll.show(item)
                            return
                        }
                    }
                }
            }

            PropsText { x: 10; y: 10; text: "Edit params of selected music:"; font.bold: true }

            PropRow {
                y: 45
                caption: "Name of the music in package"
                WTextBox {
                    id: propName
                    objectName: "propName"
                    anchors.fill: parent
                    singleLine: true
                    text: MainWindow.properties.name
                    onReturnPressed: gridDialogProps.returnPressed()
                    onTextChanged: if (MainWindow.properties.name !== text) MainWindow.properties.name = text
                }
            }
            PropRow {
                y: 85
                caption: "Music volume in decibels (dB)"
                NumBox {
                    id: propVolume
                    objectName: "propVolume"
                    anchors.fill: parent
                    // In tenths of a decibel: one step is 1 dB.
                    decimals: 1
                    from: MainWindow.properties.volumeFrom * 10
                    to: MainWindow.properties.volumeTo * 10
                    stepSize: 10
                    // An untouched box keeps the exact volume for Save.
                    value: Math.round(MainWindow.properties.volumeShown * 10)
                    onValueModified: MainWindow.properties.volume = value / 10
                }
            }
            PropRow {
                y: 125
                caption: "Music length in seconds"
                NumBox {
                    id: propLength
                    objectName: "propLength"
                    anchors.fill: parent
                    from: MainWindow.properties.lengthFrom
                    to: MainWindow.properties.lengthTo
                    value: MainWindow.properties.length
                    onValueModified: MainWindow.properties.length = value
                }
            }

            PropsText { x: 10; y: 195; text: "Play condition (hours are including):"; font.bold: true }

            WCheckBox {
                id: propOnlyNight
                objectName: "propOnlyNight"
                x: 20
                y: 225
                text: " Play only during night time (7 PM to 5 AM)"
                checked: MainWindow.properties.onlyNight
                onToggled: MainWindow.properties.onlyNight = checked
            }

            PropRow {
                y: 265
                caption: "Minimum hour to play"
                NumBox {
                    id: propMinHour
                    objectName: "propMinHour"
                    anchors.fill: parent
                    from: MainWindow.properties.hourFrom
                    to: MainWindow.properties.hourTo
                    enabled: MainWindow.properties.hoursEnabled
                    value: MainWindow.properties.minHour
                    onValueModified: MainWindow.properties.minHour = value
                }
            }
            PropRow {
                y: 305
                caption: "Maxmimum hour to play"
                NumBox {
                    id: propMaxHour
                    objectName: "propMaxHour"
                    anchors.fill: parent
                    from: MainWindow.properties.hourFrom
                    to: MainWindow.properties.hourTo
                    enabled: MainWindow.properties.hoursEnabled
                    value: MainWindow.properties.maxHour
                    onValueModified: MainWindow.properties.maxHour = value
                }
            }

            // "Details": the file's path and what its header says, closed until asked for.
            // A click, or Space or Return while it has the focus, opens or closes it.
            Item {
                id: detailsHeader
                objectName: "propDetailsHeader"
                property bool open: false
                x: 10
                y: 350
                width: detailsCaption.x + detailsCaption.implicitWidth + 8
                height: 28
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: "Details"
                Accessible.onPressAction: open = !open
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        if (!event.isAutoRepeat)
                            detailsHeader.open = !detailsHeader.open
                        event.accepted = true
                    }
                }
                // Once the box has grown: what fits of the Details comes into view.
                onOpenChanged: if (open) showDetails.restart()
                Timer {
                    id: showDetails
                    interval: 0
                    onTriggered: propsScroll.show(detailsFrame)
                }
                FocusOutline {
                    objectName: "focusOutline"
                    visible: detailsHeader.activeFocus && MainWindow.inputMode.keyboard
                }
                // A triangle that points right when closed and down when open.
                Canvas {
                    id: detailsArrow
                    x: 2
                    width: 14
                    height: 14
                    anchors.verticalCenter: parent.verticalCenter
                    rotation: detailsHeader.open ? 90 : 0
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        ctx.fillStyle = Theme.orange
                        ctx.beginPath()
                        ctx.moveTo(3, 1)
                        ctx.lineTo(12, 7)
                        ctx.lineTo(3, 13)
                        ctx.closePath()
                        ctx.fill()
                    }
                }
                PropsText {
                    id: detailsCaption
                    x: 22
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Details"
                    font.bold: true
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: detailsHeader.open = !detailsHeader.open
                }
            }
            // Read-only, and selectable so that the path can be copied.
            Rectangle {
                id: detailsFrame
                objectName: "propDetailsFrame"
                visible: detailsHeader.open
                x: 10
                y: detailsHeader.y + detailsHeader.height + 6
                width: propsScroll.contentWidth - 20
                height: detailsText.contentHeight + 12
                radius: 5
                color: Theme.controlFill
                border.width: 1
                border.color: Theme.lowFrame
                FocusOutline {
                    objectName: "focusOutline"
                    visible: detailsText.activeFocus && MainWindow.inputMode.keyboard
                }
                TextEdit {
                    id: detailsText
                    objectName: "propDetailsText"
                    x: 8
                    y: 6
                    width: parent.width - 16
                    text: MainWindow.properties.details
                    readOnly: true
                    selectByMouse: true
                    selectByKeyboard: true
                    activeFocusOnTab: true
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.text
                    selectionColor: Theme.textSelection
                    selectedTextColor: Theme.text
                    HoverHandler { cursorShape: Qt.IBeamCursor }
                }
            }
        }

        CBtn {
            objectName: "propSave"
            text: "Save"
            tag: "0"
            width: 100
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 120
            anchors.bottomMargin: 10
            onClicked: gridDialogProps.save()
        }
        CBtn {
            objectName: "propCancel"
            text: "Cancel"
            tag: "1"
            width: 100
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 10
            anchors.bottomMargin: 10
            onClicked: MainWindow.ButtonDialogProps_Click(tag)
        }
    }
}
