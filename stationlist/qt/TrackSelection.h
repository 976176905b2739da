#pragma once

#include <QItemSelectionModel>
#include <QList>
#include <QObject>

class StationListModel;

// Which tracks of the list are selected: a click selects one row, Control toggles one,
// Shift extends from the last row clicked without Shift. The keyboard moves the current
// row: alone it selects just that row, with Shift it extends the range, with Control it
// adds the row. The handlers that work on one track take the topmost selected.
class TrackSelection : public QObject {
    Q_OBJECT
    // The selected rows in rising order, for drawing.
    Q_PROPERTY(QList<int> rows READ rows NOTIFY rowsChanged)
    // The row the keyboard is on, or -1.
    Q_PROPERTY(int current READ current NOTIFY rowsChanged)
public:
    explicit TrackSelection(StationListModel& list, QObject* parent = nullptr);

    QList<int> rows() const;
    int current() const;
    // The topmost selected row, or -1.
    int SelectedIndex() const;
    QItemSelectionModel* Model() { return &selection_; }

    // A click on `row`; modifiers as Qt::KeyboardModifiers.
    void Select(int row, int modifiers);
    // A right press selects the row under the pointer unless it already is selected.
    void SelectForMenu(int row);
    // The keyboard moved to `row` (clamped to the list); modifiers as above.
    void Navigate(int row, int modifiers);
    // Exactly these rows, the first of them current.
    void SelectRows(const QList<int>& rows);
    void SelectAll();

signals:
    void rowsChanged();

private:
    StationListModel& list_;
    QItemSelectionModel selection_;
    int anchor_ = -1;
};
