#pragma once

#include <QQuickItem>
#include <QString>

// Rows of a list view and items built by the layout are items, not QObject children:
// findChild() does not see them, so search the item tree by objectName.
inline QQuickItem* FindItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = FindItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}
