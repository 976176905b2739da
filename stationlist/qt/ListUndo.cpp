#include "stationlist/qt/ListUndo.h"

#include "stationlist/qt/StationListModel.h"

#include <algorithm>

namespace {

// Rising, without duplicates, only positions of the list.
QList<int> ValidRows(QList<int> rows, int count) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([count](int row) { return row < 0 || row >= count; });
    return rows;
}

// Swaps the records of a change with the ones in the list: the same for both directions.
void Swap(StationListModel& list, std::vector<std::pair<int, ListEntry>>& records) {
    for (auto& [row, record] : records) {
        if (row >= 0 && row < list.count()) {
            ListEntry now = list.at(row);
            list.StoreAt(row, std::move(record));
            record = std::move(now);
        }
    }
}

} // namespace

ListUndo::ListUndo(StationListModel& list, QObject* parent) : QObject(parent), list_(list) {}

void ListUndo::Push(Step step) {
    const bool was = canUndo();
    steps_.push_back(std::move(step));
    if (steps_.size() > kMaxSteps) {
        steps_.erase(steps_.begin());
    }
    if (!was) {
        emit canUndoChanged();
    }
}

void ListUndo::Record(Step step) {
    Push(std::move(step));
    if (!redoSteps_.empty()) {
        redoSteps_.clear();
        emit canRedoChanged();
    }
}

bool ListUndo::Remove(QList<int> rows) {
    rows = ValidRows(std::move(rows), list_.count());
    if (rows.isEmpty()) {
        return false;
    }
    Step step;
    for (int row : rows) {
        step.removed.emplace_back(row, list_.at(row));
        removedFiles_.push_back(list_.at(row).FileName);
    }
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        list_.RemoveAt(*row);
    }
    Record(std::move(step));
    return true;
}

QList<int> ListUndo::Move(QList<int> rows, int before) {
    rows = ValidRows(std::move(rows), list_.count());
    before = std::clamp(before, 0, list_.count());
    if (rows.isEmpty()) {
        return {};
    }
    // Where the block starts once the moved tracks are out of the list.
    const int target = before - static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                                               [before](int row) { return row < before; }));
    QList<int> placed;
    for (int i = 0; i < rows.size(); ++i) {
        placed << target + i;
    }
    if (placed == rows) {
        return {};
    }
    // The new order, as positions in the current one.
    std::vector<int> order;
    for (int row = 0; row < list_.count(); ++row) {
        if (!rows.contains(row)) {
            order.push_back(row);
        }
    }
    order.insert(order.begin() + target, rows.begin(), rows.end());
    Reorder(order);
    Step step;
    step.order = std::move(order);
    step.placed = placed;
    Record(std::move(step));
    return placed;
}

QList<int> ListUndo::Shift(QList<int> rows, int delta) {
    rows = ValidRows(std::move(rows), list_.count());
    if (rows.isEmpty() || (delta != -1 && delta != 1)) {
        return {};
    }
    std::vector<int> order(static_cast<std::size_t>(list_.count()));
    std::vector<char> moved(order.size(), 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = static_cast<int>(k);
    }
    for (int row : rows) {
        moved[static_cast<std::size_t>(row)] = 1;
    }
    // Towards the end the block travels, the tracks nearest to it go first; a track that
    // has a moved or blocked one ahead of it waits, so a block at the edge stays whole.
    std::vector<char> blocked(order.size(), 0);
    const int count = list_.count();
    for (int step = 0; step < count; ++step) {
        const int k = delta < 0 ? step : count - 1 - step;
        if (!moved[static_cast<std::size_t>(k)]) {
            continue;
        }
        const int next = k + delta;
        if (next < 0 || next >= count || blocked[static_cast<std::size_t>(next)]) {
            blocked[static_cast<std::size_t>(k)] = 1;
            continue;
        }
        std::swap(order[static_cast<std::size_t>(k)], order[static_cast<std::size_t>(next)]);
        std::swap(moved[static_cast<std::size_t>(k)], moved[static_cast<std::size_t>(next)]);
        blocked[static_cast<std::size_t>(next)] = 1;
    }
    QList<int> placed;
    for (std::size_t k = 0; k < moved.size(); ++k) {
        if (moved[k]) {
            placed << static_cast<int>(k);
        }
    }
    if (placed == rows) {
        return {};
    }
    Reorder(order);
    Step step;
    step.order = std::move(order);
    step.placed = placed;
    Record(std::move(step));
    return placed;
}

void ListUndo::Reorder(const std::vector<int>& order) {
    // current[k]: the position before the reordering of the track now at k. Each move
    // brings the right track to position k from below it, so the rows above k stay put.
    std::vector<int> current(order.size());
    for (std::size_t k = 0; k < current.size(); ++k) {
        current[k] = static_cast<int>(k);
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto found =
            std::find(current.begin() + static_cast<std::ptrdiff_t>(k), current.end(), order[k]);
        const auto from = static_cast<std::size_t>(found - current.begin());
        if (from != k) {
            list_.Move(static_cast<int>(from), 1, static_cast<int>(k));
            std::rotate(current.begin() + static_cast<std::ptrdiff_t>(k), found, found + 1);
        }
    }
}

bool ListUndo::Change(const std::vector<std::pair<int, ListEntry>>& records) {
    Step step;
    for (const auto& [row, record] : records) {
        if (row >= 0 && row < list_.count()) {
            step.swapped.emplace_back(row, list_.at(row));
            list_.StoreAt(row, record);
        }
    }
    if (step.swapped.empty()) {
        return false;
    }
    Record(std::move(step));
    return true;
}

void ListUndo::Added(int first, int count) {
    if (first < 0 || count <= 0 || first + count > list_.count()) {
        return;
    }
    Step step;
    step.addedFirst = first;
    step.addedCount = count;
    Record(std::move(step));
}

bool ListUndo::NewestChangesSettings() const {
    return !steps_.empty() && steps_.back().ChangesSettings();
}

bool ListUndo::NextRedoChangesSettings() const {
    return !redoSteps_.empty() && redoSteps_.back().ChangesSettings();
}

QList<int> ListUndo::Undo() {
    if (steps_.empty()) {
        return {};
    }
    Step step = std::move(steps_.back());
    steps_.pop_back();
    QList<int> touched = TakeBack(step);
    const bool couldRedo = canRedo();
    redoSteps_.push_back(std::move(step));
    if (steps_.empty()) {
        emit canUndoChanged();
    }
    if (!couldRedo) {
        emit canRedoChanged();
    }
    return touched;
}

QList<int> ListUndo::Redo() {
    if (redoSteps_.empty()) {
        return {};
    }
    Step step = std::move(redoSteps_.back());
    redoSteps_.pop_back();
    QList<int> placed = MakeAgain(step);
    Push(std::move(step));
    if (redoSteps_.empty()) {
        emit canRedoChanged();
    }
    return placed;
}

QList<int> ListUndo::TakeBack(Step& step) {
    QList<int> touched;
    // Every later step is already taken back, so the added tracks are where they came.
    step.added.clear();
    for (int row = std::min(step.addedFirst + step.addedCount, list_.count()) - 1;
         step.addedCount > 0 && row >= step.addedFirst; --row) {
        step.added.insert(step.added.begin(), list_.at(row));
        list_.RemoveAt(row);
    }
    Swap(list_, step.swapped);
    for (const auto& [row, record] : step.swapped) {
        touched << row;
    }
    for (const auto& [row, record] : step.removed) {
        list_.InsertAt(row, record);
        touched << row;
    }
    if (!step.order.empty()) {
        // The inverse order; tracks appended since keep their places at the end.
        std::vector<int> back(static_cast<std::size_t>(list_.count()));
        for (std::size_t k = 0; k < back.size(); ++k) {
            back[k] = static_cast<int>(k);
        }
        for (std::size_t now = 0; now < step.order.size() && now < back.size(); ++now) {
            back[static_cast<std::size_t>(step.order[now])] = static_cast<int>(now);
        }
        Reorder(back);
        for (std::size_t now = 0; now < step.order.size(); ++now) {
            if (step.order[now] != static_cast<int>(now)) {
                touched << step.order[now];
            }
        }
    }
    return touched;
}

// The list is as the step's undo left it (every newer step is taken back, and no new change
// came since), so the positions it recorded hold.
QList<int> ListUndo::MakeAgain(Step& step) {
    QList<int> placed;
    if (step.addedCount > 0) {
        step.addedFirst = std::min(step.addedFirst, list_.count());
        step.addedCount = static_cast<int>(step.added.size());
        for (std::size_t k = 0; k < step.added.size(); ++k) {
            list_.InsertAt(step.addedFirst + static_cast<int>(k), std::move(step.added[k]));
            placed << step.addedFirst + static_cast<int>(k);
        }
        step.added.clear();
    }
    Swap(list_, step.swapped);
    for (const auto& [row, record] : step.swapped) {
        placed << row;
    }
    if (!step.removed.empty()) {
        // The records as they are now (a measurement may have come since the undo).
        for (auto& [row, record] : step.removed) {
            if (row < list_.count()) {
                record = list_.at(row);
            }
        }
        for (auto entry = step.removed.crbegin(); entry != step.removed.crend(); ++entry) {
            if (entry->first < list_.count()) {
                list_.RemoveAt(entry->first);
            }
        }
        const int next = std::min(step.removed.front().first, list_.count() - 1);
        if (next >= 0) {
            placed << next;
        }
    }
    if (!step.order.empty() && step.order.size() <= static_cast<std::size_t>(list_.count())) {
        Reorder(step.order);
        placed << step.placed;
    }
    return placed;
}
