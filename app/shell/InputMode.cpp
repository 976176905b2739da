/*
 * An event filter on the window tracks whether the keyboard or a pointer is in use, and redirects
 * Tab. Every key press switches to keyboard mode. A mouse press, a double click or the start of a
 * touch switches back. Tab and Backtab without Ctrl or Alt are consumed when a fencing ancestor
 * exists.
 */
#include "app/shell/InputMode.h"

#include <QEvent>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

namespace {

// Walks up from the active focus item, and the nearest ancestor with keepsTabInside wins. Returns
// null when the watched object is not a QQuickWindow or nothing has focus.
QQuickItem* TabFence(QObject* watched) {
    auto* window = qobject_cast<QQuickWindow*>(watched);
    for (QQuickItem* item = window ? window->activeFocusItem() : nullptr; item; item = item->parentItem()) {
        if (item->property("keepsTabInside").toBool()) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

InputMode::InputMode(QObject* parent) : QObject(parent) {}

void InputMode::Watch(QWindow* window) {
    window->installEventFilter(this);
}

bool InputMode::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        Set(true);
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (QQuickItem* fence = TabFence(watched)) {
                // Backtab, or Tab with Shift held, moves backward.
                const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                QMetaObject::invokeMethod(fence, "moveFocus", Q_ARG(QVariant, forward));
                // Returning true consumes the key, so Qt's own focus chain never sees it.
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        Set(false);
        break;
    default:
        break;
    }
    // All other events, and Tab without a fence, continue to the window.
    return QObject::eventFilter(watched, event);
}

void InputMode::Set(bool keyboard) {
    if (keyboard_ != keyboard) {
        keyboard_ = keyboard;
        emit keyboardChanged();
    }
}
