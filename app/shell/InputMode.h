#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QWindow;

// Whether the user is working the window with the keyboard: a key press says yes, a
// pointer press no. The focus outline is drawn only then, as desktops do.
//
// It also keeps Tab inside a panel that asks for it (an overlay): when the focused item
// lies inside an item whose `keepsTabInside` property is true, Tab and Shift+Tab go to
// that item's moveFocus(forward) instead of Qt's focus chain, which would go on to the
// controls beneath.
class InputMode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MainWindow")
    Q_PROPERTY(bool keyboard READ keyboard NOTIFY keyboardChanged)
public:
    explicit InputMode(QObject* parent = nullptr);
    void Watch(QWindow* window);
    bool keyboard() const { return keyboard_; }

signals:
    void keyboardChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Set(bool keyboard);
    bool keyboard_ = false;
};
