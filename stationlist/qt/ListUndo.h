#pragma once

#include "stationlist/core/ListEntry.h"

#include <QList>
#include <QObject>
#include <string>
#include <utility>
#include <vector>

class StationListModel;

// Changes to the station list that Ctrl+Z takes back, newest first: tracks added (they go
// again), tracks removed (they return at their places with their settings), tracks moved
// (the order returns), and settings changed on tracks (the earlier records return). Ctrl+Shift+Z
// and Ctrl+Y make a taken-back step again, until a new change makes those steps moot. Every
// change that moves tracks around goes through here, so the positions an older step recorded
// still hold when it is taken back or made again; appending at the end shifts nothing.
class ListUndo : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
public:
    static constexpr std::size_t kMaxSteps = 100;

    explicit ListUndo(StationListModel& list, QObject* parent = nullptr);

    bool canUndo() const { return !steps_.empty(); }
    bool canRedo() const { return !redoSteps_.empty(); }

    // Removes the tracks at `rows` (any order, duplicates and positions outside the list
    // ignored) as one step. Returns false when nothing was removed.
    bool Remove(QList<int> rows);
    // Moves the tracks at `rows` together so that they stand, in their order, before the
    // track that is now at `before` (the list's length for the end). Returns the new
    // positions of the moved tracks; empty when the order did not change.
    QList<int> Move(QList<int> rows, int before);
    // Moves each of the tracks at `rows` one place up (delta -1) or down (+1), past the
    // next track that is not moved; a track at the end it moves towards stays. Returns the
    // new positions of the moved tracks; empty when nothing moved.
    QList<int> Shift(QList<int> rows, int delta);
    // Stores new records at their positions as one step (a batch of settings, such as
    // one volume for every track).
    bool Change(const std::vector<std::pair<int, ListEntry>>& records);

    // Records that the tracks at [first, first + count) were just appended, as one step that
    // takes them out again.
    void Added(int first, int count);
    // The newest step changed settings only (no track came, went or moved).
    bool NewestChangesSettings() const;
    // The step Redo would make again changes settings only.
    bool NextRedoChangesSettings() const;

    // Takes back the newest step. Returns the positions of the tracks it brought back or
    // touched (for the selection); empty when there was nothing to undo.
    QList<int> Undo();
    // Makes the step taken back last again. Returns the positions to select, as the step
    // left them the first time: the tracks added, moved or changed, or after a removal the
    // track that took the first removed one's place; empty when there was nothing to redo.
    QList<int> Redo();

    // The files of every track a removal took out of the list in this session, even when an
    // undo brought it back: what may have lost its last use once no undo is left.
    const std::vector<std::string>& RemovedFiles() const { return removedFiles_; }

signals:
    void canUndoChanged();
    void canRedoChanged();

private:
    struct Step {
        std::vector<std::pair<int, ListEntry>> removed; // positions before the removal, rising
        // A change of settings: the records to swap in, the earlier ones while the step is
        // made and the later ones while it is taken back.
        std::vector<std::pair<int, ListEntry>> swapped;
        std::vector<int> order; // after a move: where each track was before
        QList<int> placed;      // after a move: the moved tracks' positions
        int addedFirst = -1;    // tracks appended: the first one's position
        int addedCount = 0;
        std::vector<ListEntry> added; // appended tracks, while the adding is taken back
        bool ChangesSettings() const {
            return !swapped.empty() && removed.empty() && order.empty() && addedCount == 0;
        }
    };
    // A new change: the steps taken back can no longer be made again.
    void Record(Step step);
    void Push(Step step);
    QList<int> TakeBack(Step& step);
    QList<int> MakeAgain(Step& step);
    // Puts the list in `order`: order[k] is the present position of the track that goes to k.
    void Reorder(const std::vector<int>& order);

    StationListModel& list_;
    std::vector<Step> steps_;
    std::vector<Step> redoSteps_; // the one taken back last at the end
    std::vector<std::string> removedFiles_;
};
