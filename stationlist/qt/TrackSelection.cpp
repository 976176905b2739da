/*
 * Keeps the list's selection in a QItemSelectionModel over the station list and turns clicks,
 * right presses and keyboard moves into selection commands, with anchor_ holding the row a Shift
 * range starts from. Each change to the selection, to the current row or to the list's rows
 * re-emits rowsChanged, so views bound to rows and current read them again. Handlers that work on
 * one track read SelectedIndex, the lowest selected row.
 */
#include "stationlist/qt/TrackSelection.h"

#include "stationlist/qt/StationListModel.h"

#include <algorithm>

TrackSelection::TrackSelection(StationListModel& list, QObject* parent)
    : QObject(parent), list_(list), selection_(&list) {
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, &TrackSelection::rowsChanged);
    // Removing rows shifts the selection without a selectionChanged signal.
    connect(&list_, &QAbstractItemModel::rowsRemoved, this, &TrackSelection::rowsChanged);
    // Inserted and moved rows also change which row numbers are selected, so the bound properties
    // must be read again.
    connect(&list_, &QAbstractItemModel::rowsInserted, this, &TrackSelection::rowsChanged);
    connect(&list_, &QAbstractItemModel::rowsMoved, this, &TrackSelection::rowsChanged);
    // Moving the current row alone fires no selectionChanged, and current is bound to rowsChanged
    // too.
    connect(&selection_, &QItemSelectionModel::currentChanged, this, &TrackSelection::rowsChanged);
}

int TrackSelection::current() const {
    return selection_.currentIndex().isValid() ? selection_.currentIndex().row() : -1;
}

void TrackSelection::Navigate(int row, int modifiers) {
    if (list_.rowCount() == 0) {
        return;
    }
    // On a five-row list, row -1 becomes 0 and row 7 becomes 4, so pressing past either end stays
    // on the last row.
    row = std::clamp(row, 0, list_.rowCount() - 1);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // Control alone adds the row and moves the current row without toggling, so passing over an
    // already selected row keeps it selected; that is unlike a Control click.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier)) {
        selection_.select(list_.index(row), QItemSelectionModel::Select);
        selection_.setCurrentIndex(list_.index(row), QItemSelectionModel::NoUpdate);
        anchor_ = row;
        return;
    }
    // Only the Shift and Control bits go on, so Shift with Control extends the range while keeping
    // what was selected.
    Select(row, static_cast<int>((mods & (Qt::ShiftModifier | Qt::ControlModifier)).toInt()));
}

void TrackSelection::SelectRows(const QList<int>& rows) {
    QItemSelection chosen;
    for (int row : rows) {
        // Rows outside the list are skipped without a message.
        if (row >= 0 && row < list_.rowCount()) {
            chosen.select(list_.index(row), list_.index(row));
        }
    }
    selection_.select(chosen, QItemSelectionModel::ClearAndSelect);
    // The first row given, not the lowest, becomes current and the anchor; when it is out of range
    // the current row is cleared even if other rows are selected.
    const int first = rows.isEmpty() ? -1 : rows.first();
    if (first >= 0 && first < list_.rowCount()) {
        selection_.setCurrentIndex(list_.index(first), QItemSelectionModel::NoUpdate);
        anchor_ = first;
    } else {
        selection_.clearCurrentIndex();
    }
}

void TrackSelection::SelectAll() {
    // Neither the current row nor the anchor changes here.
    if (list_.rowCount() > 0) {
        selection_.select(QItemSelection(list_.index(0), list_.index(list_.rowCount() - 1)),
                          QItemSelectionModel::ClearAndSelect);
    }
}

QList<int> TrackSelection::rows() const {
    QList<int> rows;
    for (const QModelIndex& index : selection_.selectedRows()) {
        rows << index.row();
    }
    // Sorted so the property and SelectedIndex see rising order, whatever order the model lists
    // them in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The same rows as a QVariantList of ints.
QVariant TrackSelection::rowList() const {
    QVariantList list;
    for (const int row : rows()) {
        list.append(row);
    }
    return list;
}

int TrackSelection::SelectedIndex() const {
    const QList<int> selected = rows();
    // Rows are sorted, so the first is the topmost.
    return selected.isEmpty() ? -1 : selected.first();
}

void TrackSelection::Select(int row, int modifiers) {
    if (row < 0 || row >= list_.rowCount()) {
        return;
    }
    const QModelIndex index = list_.index(row);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    if (mods & Qt::ShiftModifier) {
        // Without a usable anchor (unset, or past the end after rows were removed) the range is
        // just the clicked row. With anchor 2 and a Shift click on row 5, rows 2 to 5 are
        // selected. A Shift click leaves the anchor alone, so later Shift clicks extend from the
        // same row.
        const int anchor = anchor_ >= 0 && anchor_ < list_.rowCount() ? anchor_ : row;
        const QItemSelection range(list_.index(std::min(anchor, row)), list_.index(std::max(anchor, row)));
        selection_.select(range, (mods & Qt::ControlModifier) ? QItemSelectionModel::Select
                                                              : QItemSelectionModel::ClearAndSelect);
    } else if (mods & Qt::ControlModifier) {
        selection_.select(index, QItemSelectionModel::Toggle);
        anchor_ = row;
    } else {
        selection_.select(index, QItemSelectionModel::ClearAndSelect);
        anchor_ = row;
    }
    // The clicked row becomes current in every case; NoUpdate keeps this step from changing the
    // selection just made.
    selection_.setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void TrackSelection::SelectForMenu(int row) {
    // A row that is already selected keeps the whole selection, so the menu acts on every selected
    // track.
    if (row >= 0 && row < list_.rowCount() && !selection_.isRowSelected(row)) {
        Select(row, Qt::NoModifier);
    }
}
