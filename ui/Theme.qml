pragma Singleton
import QtQuick

// Colours, font and timings of the window's style.
QtObject {
    readonly property string fontFamily: "Nunito"
    readonly property color orange: "#F28C28"
    readonly property color controlFill: "#1B1B1B"
    readonly property color hoverFill: "#333333"
    readonly property color dialogFill: "#181818"
    readonly property color heading: "#FFA500"
    readonly property color textSelection: "#9C5A1A"
    readonly property color menuHighlight: "#9C5A19"
    readonly property color text: "#FFFFFF"
    readonly property color chromeGlyph: "#CCCCCC"
    readonly property color hitArea: "#01000000"

    // The dark variant of the simple control theme: the window and the theme's frames.
    readonly property color windowBackground: "#282828"
    readonly property color midFrame: "#5A5A5A"
    readonly property color lowFrame: "#3C3C3C"
    readonly property real disabledOpacity: 0.5
    readonly property int scrollBarSize: 12

    readonly property int fillFadeMs: 100
    // About what desktops wait before a tooltip, so one does not cover the rows at every move.
    readonly property int toolTipDelayMs: 700
}
