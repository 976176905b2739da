import QtQuick
import Wavelore

// The first screen: logo, product name, version, and one button per game.
Item {
    id: selGameGrid
    required property Fade fade
    visible: fade.visible
    opacity: fade.opacity
    enabled: fade.controlsEnabled
    Behavior on opacity { NumberAnimation { duration: selGameGrid.fade.fadeMs } }
    Component.onCompleted: buttonFC5.forceActiveFocus()

    component GameButton: CBtn {
        width: 230
        anchors.horizontalCenter: parent.horizontalCenter
        onClicked: MainWindow.buttonSelGame_Click(tag)
    }

    // Laid out for the first window size; a shorter window shows it smaller, whole.
    Item {
        readonly property real fit: Math.min(1, selGameGrid.height / 690)
        width: parent.width / fit
        height: 690 - 75
        x: (parent.width - width) / 2
        y: 75 * fit
        scale: fit
        transformOrigin: Item.Top

        Image {
            objectName: "logo"
            source: "image://resources/logo"
            width: 100
            height: 100
            anchors.horizontalCenter: parent.horizontalCenter
            smooth: true
            mipmap: true
        }
        Text {
            objectName: "productLabel"
            text: "Wavelore"
            y: 110
            anchors.horizontalCenter: parent.horizontalCenter
            font.family: Theme.fontFamily
            font.pixelSize: 30
            font.bold: true
            color: "#FFFFFF"
        }
        Text {
            id: verLabel
            objectName: "verLabel"
            text: MainWindow.verLabelText
            y: 160
            anchors.horizontalCenter: parent.horizontalCenter
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.bold: true
            color: "#D3D3D3"
        }
        Text {
            objectName: "promptText"
            text: "Select a game for that you want to create wavelore:"
            y: 270
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, selGameGrid.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 16
            color: "#FFFFFF"
        }
        // The first game has the keyboard from the start; the arrows move between the three.
        GameButton {
            id: buttonFC5
            objectName: "buttonFC5"; text: "Far Cry 5"; tag: "0"; y: 320
            focus: true
            KeyNavigation.down: buttonFCND
            KeyNavigation.up: buttonFC6
        }
        GameButton {
            id: buttonFCND
            objectName: "buttonFCND"; text: "Far Cry New Dawn"; tag: "1"; y: 370
            KeyNavigation.down: buttonFC6
            KeyNavigation.up: buttonFC5
        }
        GameButton {
            id: buttonFC6
            objectName: "buttonFC6"; text: "Far Cry 6"; tag: "2"; y: 420
            KeyNavigation.down: buttonFC5
            KeyNavigation.up: buttonFCND
        }
        Text {
            objectName: "creditLabel"
            text: "Your music on the air, made by modders for modders"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            font.family: Theme.fontFamily
            font.pixelSize: 17
            color: "#777777"
        }
    }
}
