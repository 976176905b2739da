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
        // Below the messages and the question: "Stop and close?" comes over a build.
        ProgressOverlay {
            id: gridDialogProgress
            objectName: "gridDialogProgress"
            fade: MainWindow.packageController.fade
            task: MainWindow.packageController
        }
        ProgressOverlay {
            id: gridDialogConversion
            objectName: "gridDialogConversion"
            fade: MainWindow.conversion.fade
            task: MainWindow.conversion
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
    }

    // The keyboard works the topmost shown overlay, or else the shown screen; when an
    // overlay goes, the one beneath (or the screen) gets back the focus it had.
    readonly property var overlays: [gridDialogAsk, gridDialogInfo, gridDialogProgress, gridDialogConversion,
                                    gridDialogProps]
    readonly property bool overlayShown: gridDialogAsk.shown || gridDialogInfo.shown
                                         || gridDialogProgress.shown || gridDialogConversion.shown
                                         || gridDialogProps.shown
    readonly property bool mainScreenUsable: mainGrid.fade.controlsEnabled && !overlayShown
    property Item mainLastFocus: null

    function panelOf(item) {
        for (let i = item; i; i = i.parent) {
            if (i === mainGrid || overlays.indexOf(i) >= 0)
                return i
        }
        return null
    }
    onActiveFocusItemChanged: {
        const panel = panelOf(activeFocusItem)
        if (panel === mainGrid)
            mainLastFocus = activeFocusItem
        else if (panel)
            panel.lastFocus = activeFocusItem
    }
    function settleFocus() {
        const keyboard = MainWindow.inputMode.keyboard
        for (const overlay of overlays) {
            if (overlay.shown) {
                if (panelOf(activeFocusItem) !== overlay || activeFocusItem === overlay.keyTrap)
                    overlay.takeFocus(keyboard)
                return
            }
        }
        // A hidden overlay's focus is forgotten: it opens on its default control next time.
        for (const overlay of overlays)
            overlay.lastFocus = null
        if (mainGrid.fade.controlsEnabled && panelOf(activeFocusItem) !== mainGrid) {
            const target = mainLastFocus && mainLastFocus.visible && mainLastFocus.enabled
                           ? mainLastFocus : mainGrid.mainList
            target.forceActiveFocus(keyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }
    }
    // After the current event, when every overlay has taken its new state.
    Timer {
        id: settleTimer
        interval: 0
        onTriggered: root.settleFocus()
    }
    Connections {
        target: gridDialogAsk
        function onShownChanged() { settleTimer.restart() }
    }
    Connections {
        target: gridDialogInfo
        function onShownChanged() { settleTimer.restart() }
    }
    Connections {
        target: gridDialogProgress
        function onShownChanged() { settleTimer.restart() }
    }
    Connections {
        target: gridDialogConversion
        function onShownChanged() { settleTimer.restart() }
    }
    Connections {
        target: gridDialogProps
        function onShownChanged() { settleTimer.restart() }
    }
    Connections {
        target: mainGrid.fade
        function onControlsEnabledChanged() { settleTimer.restart() }
    }

    // The main screen's commands; an overlay shown takes them away.
    Shortcut {
        sequence: "Ctrl+O"
        enabled: root.mainScreenUsable
        onActivated: MainWindow.button3_Click()
    }
    Shortcut {
        sequences: ["Ctrl+Shift+S", "Ctrl+E"]
        enabled: root.mainScreenUsable
        onActivated: MainWindow.button1_Click()
    }
    Shortcut {
        sequence: "Ctrl+Z"
        enabled: root.mainScreenUsable
        onActivated: MainWindow.UndoListChange()
    }

    TitleBar {
        objectName: "titleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }
}
