#include "app/shell/WindowMover.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStyleHints>

void WindowMover::Press(int button, QPointF globalPos) {
    if (button != Qt::LeftButton || !window_) {
        return;
    }
    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool secondClick =
        lastPress_.isValid() && lastPress_.elapsed() < hints->mouseDoubleClickInterval() &&
        (globalPos - lastPressPos_).manhattanLength() <= hints->mouseDoubleClickDistance();
    lastPressPos_ = globalPos;
    if (secondClick) {
        lastPress_.invalidate(); // a third press starts a new count
        return;
    }
    lastPress_.start();
    window_->setCursor(Qt::SizeAllCursor);
    if (window_->startSystemMove()) {
        window_->setCursor(Qt::ArrowCursor);
        return;
    }
    // No window manager took the move: follow the pointer here.
    manualMove_ = true;
    moveOffset_ = globalPos - QPointF(window_->position());
}

void WindowMover::Drag(QPointF globalPos) {
    if (manualMove_ && window_) {
        window_->setPosition((globalPos - moveOffset_).toPoint());
    }
}

void WindowMover::Release() {
    if (manualMove_) {
        manualMove_ = false;
        if (window_) {
            window_->setCursor(Qt::ArrowCursor);
        }
    }
}
