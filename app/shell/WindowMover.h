#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QQuickWindow>

// Moving the frameless window by its title bar. A left press starts a move handed to the
// window manager; where there is none (bare X servers) the pointer's moves until the
// release move the window here. The second press of a double click starts nothing.
class WindowMover {
public:
    void SetWindow(QQuickWindow* window) { window_ = window; }

    void Press(int button, QPointF globalPos);
    void Drag(QPointF globalPos);
    void Release();

private:
    QPointer<QQuickWindow> window_;
    // Counted here because the press alone decides whether a move starts.
    QElapsedTimer lastPress_;
    QPointF lastPressPos_;
    bool manualMove_ = false;
    QPointF moveOffset_;
};
