import QtQuick

Window {
    width: 570
    height: 750
    visible: true
    color: "#202020"
    title: "Wavelore v4.01"
}
