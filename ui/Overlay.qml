import QtQuick
import Wavelore

// A panel over the whole window: a dark backdrop that takes every click, hover and
// wheel turn, so nothing beneath reacts while the overlay is visible, including the
// fade-out, when its own controls are already disabled.
//
// The keyboard stays inside too: Tab and Shift+Tab cycle through the overlay's own
// controls, every other key ends here, Escape does what the overlay's Cancel or Close
// does and Return activates the focused button (or the overlay's default answer).
Item {
    id: overlay
    required property Fade fade
    default property alias contents: controls.data
    property alias keyTrap: keyTrap
    // The control that gets the focus when the overlay is shown.
    property Item defaultFocus: null
    // The focus the overlay had when another overlay came over it.
    property Item lastFocus: null
    // The overlay is shown and usable.
    readonly property bool shown: fade.controlsEnabled
    // Tab and Shift+Tab come to moveFocus() while the focus is inside (see InputMode).
    readonly property bool keepsTabInside: true
    signal escapePressed()
    // A click on the backdrop, beside the overlay's box.
    signal backdropClicked()
    // Return or Enter while no button has the focus.
    signal returnPressed()
    anchors.fill: parent
    visible: fade.visible
    opacity: fade.opacity
    Behavior on opacity { NumberAnimation { duration: overlay.fade.fadeMs } }

    Rectangle {
        anchors.fill: parent
        color: "#99000000"
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && overlay.shown)
                overlay.backdropClicked()
        }
    }
    // Holds the focus while none of the controls can (during the fade-out, or before the
    // first control is focused), so keys never reach the control beneath that had it.
    Item {
        id: keyTrap
    }
    onVisibleChanged: {
        if (!visible || overlay.contains(Window.activeFocusItem))
            return
        if (shown)
            takeFocus(MainWindow.inputMode.keyboard)
        else
            keyTrap.forceActiveFocus()
    }

    Item {
        id: controls
        anchors.fill: parent
        enabled: overlay.fade.controlsEnabled
    }

    // True when `item` is this overlay or lies inside it.
    function contains(item) {
        for (let i = item; i; i = i.parent) {
            if (i === overlay)
                return true
        }
        return false
    }

    // The overlay's controls that Tab visits, in the order they are laid out.
    function focusChain() {
        const chain = []
        const visit = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible || !child.enabled)
                    continue
                if (child.activeFocusOnTab)
                    chain.push(child)
                else
                    visit(child)
            }
        }
        visit(controls)
        return chain
    }

    function moveFocus(forward) {
        const chain = focusChain()
        if (chain.length === 0) {
            keyTrap.forceActiveFocus()
            return
        }
        let at = -1
        for (let i = 0; i < chain.length; ++i) {
            if (chain[i].activeFocus)
                at = i
        }
        const next = at < 0 ? (forward ? 0 : chain.length - 1)
                            : (at + (forward ? 1 : chain.length - 1)) % chain.length
        chain[next].forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    // Gives the focus to the control that had it last, or to the default one.
    function takeFocus(keyboard) {
        const reason = keyboard ? Qt.TabFocusReason : Qt.OtherFocusReason
        const chain = focusChain()
        if (lastFocus && chain.indexOf(lastFocus) >= 0) {
            lastFocus.forceActiveFocus(reason)
        } else if (defaultFocus && defaultFocus.visible && defaultFocus.enabled) {
            defaultFocus.forceActiveFocus(reason)
        } else {
            keyTrap.forceActiveFocus()
        }
    }

    Keys.onPressed: (event) => {
        event.accepted = true
        if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
            overlay.moveFocus(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
        } else if (!overlay.shown) {
            return
        } else if (event.key === Qt.Key_Escape) {
            overlay.escapePressed()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            overlay.returnPressed()
        }
    }
    Keys.onReleased: (event) => event.accepted = true
}
