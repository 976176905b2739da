#include "app/conversion/LoudnessController.h"

#include "audio/Loudness.h"
#include "stationlist/core/ListEntry.h"
#include "stationlist/core/TrackCheck.h"
#include "stationlist/qt/StationListModel.h"

#include <algorithm>

LoudnessController::LoudnessController(StationListModel& list, unsigned threads, QObject* parent)
    : QObject(parent), list_(list) {
    if (threads == 0) {
        // Half the cores: the window, a package build and the rest of the desktop keep theirs.
        threads = std::clamp(std::thread::hardware_concurrency() / 2, 1U, 4U);
    }
    for (unsigned i = 0; i < threads; ++i) {
        workers_.emplace_back([this] { Work(); });
    }
    connect(&list_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { Queue(first, last); });
    // Rows that moved or went away change which rows show "measuring".
    const auto rowsShifted = [this] {
        if (!pending_.empty()) {
            emit measuringRowsChanged();
        }
    };
    connect(&list_, &QAbstractItemModel::rowsRemoved, this, rowsShifted);
    connect(&list_, &QAbstractItemModel::rowsMoved, this, rowsShifted);
    connect(&list_, &QAbstractItemModel::modelReset, this, [this] { Queue(0, list_.count() - 1); });
    Queue(0, list_.count() - 1);
}

LoudnessController::~LoudnessController() {
    Stop();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void LoudnessController::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
}

QList<int> LoudnessController::measuringRows() const {
    QList<int> rows;
    if (pending_.empty()) {
        return rows;
    }
    for (int row = 0; row < list_.count(); ++row) {
        const ListEntry& entry = list_.at(row);
        if (!entry.Loudness && pending_.count(entry.FileName) != 0) {
            rows.append(row);
        }
    }
    return rows;
}

QVariant LoudnessController::measuringRowList() const {
    QVariantList list;
    for (const int row : measuringRows()) {
        list.append(row);
    }
    return list;
}

void LoudnessController::Queue(int first, int last) {
    bool queued = false;
    for (int row = std::max(first, 0); row <= last && row < list_.count(); ++row) {
        const ListEntry& entry = list_.at(row);
        if (entry.Loudness || pending_.count(entry.FileName) != 0) {
            continue;
        }
        // Measured earlier in this run: a track added again, or one whose removal was undone.
        if (const auto found = known_.find(entry.FileName); found != known_.end()) {
            if (found->second.stamp == LoudnessStamp(entry.FileName)) {
                if (found->second.lufs) {
                    ListEntry measured = entry;
                    measured.Loudness = found->second.lufs;
                    measured.LoudnessStamp = found->second.stamp;
                    list_.StoreAt(row, std::move(measured));
                }
                continue;
            }
            known_.erase(found);
        }
        pending_.insert(entry.FileName);
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(entry.FileName);
        }
        queued = true;
    }
    if (queued) {
        wake_.notify_all();
        emit measuringRowsChanged();
    }
}

void LoudnessController::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) {
            return;
        }
        std::string path = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        const std::string stamp = LoudnessStamp(path);
        const WemLoudness loudness = MeasureWemLoudness(path);
        // Queued to the window's thread; dropped unread if the controller is gone by then.
        QMetaObject::invokeMethod(
            this, [this, path, lufs = loudness.lufs, stamp] { Finish(path, lufs, stamp); },
            Qt::QueuedConnection);
        lock.lock();
    }
}

void LoudnessController::Finish(const std::string& path, std::optional<double> lufs,
                                const std::string& stamp) {
    known_[path] = {lufs, stamp};
    pending_.erase(path);
    if (lufs) {
        for (int row = 0; row < list_.count(); ++row) {
            if (list_.at(row).FileName == path && !list_.at(row).Loudness) {
                ListEntry measured = list_.at(row);
                measured.Loudness = lufs;
                measured.LoudnessStamp = stamp;
                list_.StoreAt(row, std::move(measured));
            }
        }
    }
    emit measuringRowsChanged();
    emit measured();
}

bool LoudnessController::EvenOut() {
    std::vector<std::pair<int, ListEntry>> changes;
    for (int row = 0; row < list_.count(); ++row) {
        const ListEntry& entry = list_.at(row);
        if (!entry.Loudness) {
            continue;
        }
        const float volume = LevelledVolume(entry.Loudness);
        if (volume != entry.Volume || entry.Kept.volume) {
            ListEntry levelled = entry;
            levelled.Volume = volume;
            levelled.Kept.volume.reset();
            changes.emplace_back(row, std::move(levelled));
        }
    }
    if (changes.empty()) {
        return false;
    }
    if (store_) {
        store_(changes);
    } else {
        for (auto& [row, entry] : changes) {
            list_.StoreAt(row, std::move(entry));
        }
    }
    return true;
}
