import QtQuick
import Wavelore

// The main window: two screens, three overlays and the title bar, in drawing order.
Window {
    id: root
    objectName: "MainWindow"
    width: 570
    height: 750
    minimumWidth: 570
    maximumWidth: 570
    minimumHeight: 750
    maximumHeight: 750
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false
    color: Theme.windowBackground
    title: MainWindow.windowTitle

    Item {
        objectName: "contentGrid"
        anchors.fill: parent

        SelGameScreen {
            id: selGameGrid
            objectName: "selGameGrid"
            fade: MainWindow.selGameGridFade
            anchors.fill: parent
            anchors.margins: 10
            anchors.topMargin: 50
        }
        MainScreen {
            id: mainGrid
            objectName: "mainGrid"
            fade: MainWindow.mainGridFade
            anchors.fill: parent
            anchors.margins: 10
            anchors.topMargin: 50
        }
        PropsOverlay {
            id: gridDialogProps
            objectName: "gridDialogProps"
            fade: MainWindow.gridDialogPropsFade
        }
        InfoOverlay {
            id: gridDialogInfo
            objectName: "gridDialogInfo"
            fade: MainWindow.overlays.infoFade
        }
        AskOverlay {
            id: gridDialogAsk
            objectName: "gridDialogAsk"
            fade: MainWindow.overlays.askFade
        }
        ProgressOverlay {
            id: gridDialogProgress
            objectName: "gridDialogProgress"
            fade: MainWindow.packageController.fade
            heading: "Create package"
            trackName: MainWindow.packageController.trackName
            trackText: MainWindow.packageController.trackText
            progress: MainWindow.packageController.progress
        }
        ProgressOverlay {
            id: gridDialogConversion
            objectName: "gridDialogConversion"
            fade: MainWindow.conversion.fade
            heading: MainWindow.conversion.heading
            trackName: MainWindow.conversion.trackName
            trackText: MainWindow.conversion.trackText
            progress: MainWindow.conversion.progress
            cancellable: true
            cancelling: MainWindow.conversion.cancelling
            onCancelClicked: MainWindow.conversion.cancel()
        }
    }

    TitleBar {
        objectName: "titleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }
}
