#include "app/shell/WindowMover.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStyleHints>
#include <algorithm>

bool WindowMover::Press(int button, QPointF globalPos) {
    if (button != Qt::LeftButton || !window_) {
        return false;
    }
    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool secondClick =
        lastPress_.isValid() && lastPress_.elapsed() < hints->mouseDoubleClickInterval() &&
        (globalPos - lastPressPos_).manhattanLength() <= hints->mouseDoubleClickDistance();
    lastPressPos_ = globalPos;
    if (secondClick) {
        lastPress_.invalidate(); // a third press starts a new count
        return true;
    }
    lastPress_.start();
    // The move starts once the pointer moves: a window manager that takes the move also
    // takes the button's release, and a click (or the first of a double click) must stay ours.
    movePending_ = true;
    moveOffset_ = globalPos - QPointF(window_->position());
    return false;
}

void WindowMover::PressEdge(int button, int edges, QPointF globalPos) {
    if (button != Qt::LeftButton || !window_ || edges == 0 || window_->visibility() == QWindow::Maximized) {
        return;
    }
    const Qt::Edges which(edges);
    if (window_->startSystemResize(which)) {
        return;
    }
    resizeEdges_ = which;
    resizeStart_ = globalPos;
    startGeometry_ = window_->geometry();
}

void WindowMover::Drag(QPointF globalPos) {
    if (!window_) {
        return;
    }
    if (movePending_ &&
        (globalPos - lastPressPos_).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance()) {
        movePending_ = false;
        if (window_->startSystemMove()) {
            return;
        }
        // No window manager took the move: follow the pointer here.
        manualMove_ = true;
        window_->setCursor(Qt::SizeAllCursor);
    }
    if (manualMove_) {
        window_->setPosition((globalPos - moveOffset_).toPoint());
        return;
    }
    if (resizeEdges_ == Qt::Edges()) {
        return;
    }
    // The edge that is not dragged stays where it was, also when the minimum stops the other.
    const QPoint delta = (globalPos - resizeStart_).toPoint();
    const QSize minimum = window_->minimumSize();
    QRect geometry = startGeometry_;
    if (resizeEdges_ & Qt::LeftEdge) {
        geometry.setLeft(std::min(geometry.left() + delta.x(), geometry.right() + 1 - minimum.width()));
    }
    if (resizeEdges_ & Qt::RightEdge) {
        geometry.setRight(std::max(geometry.right() + delta.x(), geometry.left() - 1 + minimum.width()));
    }
    if (resizeEdges_ & Qt::TopEdge) {
        geometry.setTop(std::min(geometry.top() + delta.y(), geometry.bottom() + 1 - minimum.height()));
    }
    if (resizeEdges_ & Qt::BottomEdge) {
        geometry.setBottom(std::max(geometry.bottom() + delta.y(), geometry.top() - 1 + minimum.height()));
    }
    window_->setGeometry(geometry);
}

void WindowMover::ToggleMaximized(const QRect& normal) {
    if (!window_) {
        return;
    }
    if (window_->visibility() == QWindow::Maximized) {
        window_->showNormal();
        // A window that opened maximised has no size of its own to go back to.
        if (normal.isValid()) {
            window_->setGeometry(normal);
        }
    } else {
        window_->showMaximized();
    }
}

void WindowMover::Release() {
    resizeEdges_ = Qt::Edges();
    movePending_ = false;
    if (manualMove_) {
        manualMove_ = false;
        if (window_) {
            window_->setCursor(Qt::ArrowCursor);
        }
    }
}
