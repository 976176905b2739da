import QtQuick
import Wavelore

// The main window: two screens, three overlays and the title bar, in drawing order.
Window {
    id: root
    objectName: "MainWindow"
    // The first size; the window opens as it was left, and the list takes any extra room.
    // MainWindow lowers the minimum on a screen too small for it.
    width: 570
    height: 750
    minimumWidth: 480
    minimumHeight: 560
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
    Shortcut {
        objectName: "redoShortcut"
        sequences: ["Ctrl+Shift+Z", "Ctrl+Y"]
        enabled: root.mainScreenUsable
        onActivated: MainWindow.RedoListChange()
    }
    // Quitting asks what closing the window asks.
    Shortcut {
        objectName: "quitShortcut"
        sequence: "Ctrl+Q"
        onActivated: MainWindow.ButtonChrome_Click("0")
    }
    // The track list's menu commands (the menu shows these keys).
    Shortcut {
        objectName: "copyVolumeShortcut"
        sequence: "Ctrl+Shift+V"
        enabled: root.mainScreenUsable
        onActivated: MainWindow.copyVolumeToAllMusicFilesToolStripMenuItem_Click()
    }
    Shortcut {
        objectName: "evenOutShortcut"
        sequence: "Ctrl+L"
        enabled: root.mainScreenUsable && mainGrid.canEvenOut
        onActivated: MainWindow.evenOutLoudnessMenuItem_Click()
    }

    TitleBar {
        objectName: "titleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }

    // The window has no frame of its own: a few pixels along each edge and corner resize it.
    component ResizeEdge: MouseArea {
        id: edge
        required property int edges
        enabled: edge.Window.window !== null && edge.Window.window.visibility === Window.Windowed
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        onPressed: (mouse) => MainWindow.ResizeWnd(mouse.button, edge.edges, edge.mapToGlobal(mouse.x, mouse.y))
        onPositionChanged: (mouse) => MainWindow.DragWnd(edge.mapToGlobal(mouse.x, mouse.y))
        onReleased: MainWindow.EndMoveWnd()
        onCanceled: MainWindow.EndMoveWnd()
    }
    readonly property int edgeSize: 5
    ResizeEdge {
        objectName: "resizeLeft"; edges: Qt.LeftEdge; cursorShape: Qt.SizeHorCursor
        x: 0; y: root.edgeSize; width: root.edgeSize; height: root.height - 2 * root.edgeSize
    }
    ResizeEdge {
        objectName: "resizeRight"; edges: Qt.RightEdge; cursorShape: Qt.SizeHorCursor
        x: root.width - root.edgeSize; y: root.edgeSize; width: root.edgeSize; height: root.height - 2 * root.edgeSize
    }
    ResizeEdge {
        objectName: "resizeTop"; edges: Qt.TopEdge; cursorShape: Qt.SizeVerCursor
        x: root.edgeSize; y: 0; width: root.width - 2 * root.edgeSize; height: root.edgeSize
    }
    ResizeEdge {
        objectName: "resizeBottom"; edges: Qt.BottomEdge; cursorShape: Qt.SizeVerCursor
        x: root.edgeSize; y: root.height - root.edgeSize; width: root.width - 2 * root.edgeSize; height: root.edgeSize
    }
    ResizeEdge {
        objectName: "resizeTopLeft"; edges: Qt.TopEdge | Qt.LeftEdge; cursorShape: Qt.SizeFDiagCursor
        x: 0; y: 0; width: root.edgeSize * 2; height: root.edgeSize * 2
    }
    ResizeEdge {
        objectName: "resizeTopRight"; edges: Qt.TopEdge | Qt.RightEdge; cursorShape: Qt.SizeBDiagCursor
        x: root.width - 2 * root.edgeSize; y: 0; width: root.edgeSize * 2; height: root.edgeSize * 2
    }
    ResizeEdge {
        objectName: "resizeBottomLeft"; edges: Qt.BottomEdge | Qt.LeftEdge; cursorShape: Qt.SizeBDiagCursor
        x: 0; y: root.height - 2 * root.edgeSize; width: root.edgeSize * 2; height: root.edgeSize * 2
    }
    ResizeEdge {
        objectName: "resizeBottomRight"; edges: Qt.BottomEdge | Qt.RightEdge; cursorShape: Qt.SizeFDiagCursor
        x: root.width - 2 * root.edgeSize; y: root.height - 2 * root.edgeSize
        width: root.edgeSize * 2; height: root.edgeSize * 2
    }
}
