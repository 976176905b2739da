import QtQuick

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
    title: mainWindow.windowTitle

    Item {
        objectName: "contentGrid"
        anchors.fill: parent

        SelGameScreen {
            id: selGameGrid
            objectName: "selGameGrid"
            fade: mainWindow.selGameGridFade
            anchors.fill: parent
            anchors.margins: 10
            anchors.topMargin: 50
        }
        MainScreen {
            id: mainGrid
            objectName: "mainGrid"
            fade: mainWindow.mainGridFade
            anchors.fill: parent
            anchors.margins: 10
            anchors.topMargin: 50
        }
        PropsOverlay {
            id: gridDialogProps
            objectName: "gridDialogProps"
            fade: mainWindow.gridDialogPropsFade
        }
        InfoOverlay {
            id: gridDialogInfo
            objectName: "gridDialogInfo"
            fade: mainWindow.gridDialogInfoFade
        }
        AskOverlay {
            id: gridDialogAsk
            objectName: "gridDialogAsk"
            fade: mainWindow.gridDialogAskFade
        }
    }

    TitleBar {
        objectName: "titleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }
}
