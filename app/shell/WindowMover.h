#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QQuickWindow>

// Moving and resizing the frameless window by its title bar and its edges. A left press
// starts a move (or a resize) handed to the window manager; where there is none (bare X
// servers) the pointer's moves until the release move or resize the window here. A move
// starts once the pointer has moved from the press; the second press of a double click
// starts nothing: the title bar then maximises or restores.
class WindowMover {
public:
    void SetWindow(QQuickWindow* window) { window_ = window; }

    // True for the second press of a double click, which starts nothing.
    bool Press(int button, QPointF globalPos);
    // A left press on the window's edges: `edges` as Qt::Edges.
    void PressEdge(int button, int edges, QPointF globalPos);
    void Drag(QPointF globalPos);
    void Release();
    // A maximised window is restored to `normal`, any other one maximised.
    void ToggleMaximized(const QRect& normal);

private:
    QPointer<QQuickWindow> window_;
    // Counted here because the press alone decides whether a move starts.
    QElapsedTimer lastPress_;
    QPointF lastPressPos_;
    bool movePending_ = false;
    bool manualMove_ = false;
    QPointF moveOffset_;
    Qt::Edges resizeEdges_;
    QPointF resizeStart_;
    QRect startGeometry_;
};
