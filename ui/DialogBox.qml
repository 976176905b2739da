import QtQuick

// The centred box of an overlay: an orange-framed dark frame and the heading.
Item {
    id: box
    property alias heading: headingLabel.text
    property alias headingLabel: headingLabel
    width: 500
    anchors.centerIn: parent
    // On a small screen (a high scale factor) the box shrinks to fit the window, whole.
    scale: parent ? Math.min(1, (parent.width - 10) / width, (parent.height - 90) / height) : 1

    Rectangle {
        objectName: "DialogRect"
        anchors.fill: parent
        radius: 8
        color: Theme.dialogFill
        border.width: 1
        border.color: Theme.orange
    }
    Text {
        id: headingLabel
        x: 10
        y: 5
        font.family: Theme.fontFamily
        font.pixelSize: 25
        font.bold: true
        color: Theme.heading
    }
}
