import QtQuick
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
        objectName: "dialogPropsBox"
        heading: "Edit params of music"
        height: 470

        PropsText { x: 10; y: 65; text: "Edit params of selected music:"; font.bold: true }

        PropRow {
            y: 100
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
            y: 140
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
            y: 180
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

        PropsText { x: 10; y: 250; text: "Play condition (hours are including):"; font.bold: true }

        WCheckBox {
            id: propOnlyNight
            objectName: "propOnlyNight"
            x: 20
            y: 280
            text: " Play only during night time (7 PM to 5 AM)"
            checked: MainWindow.properties.onlyNight
            onToggled: MainWindow.properties.onlyNight = checked
        }

        PropRow {
            y: 320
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
            y: 360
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
