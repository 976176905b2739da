#include "app/conversion/LoudnessController.h"

#include "audio/Loudness.h"
#include "stationlist/core/ListEntry.h"
#include "stationlist/core/TrackCheck.h"
#include "stationlist/qt/StationListModel.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Measuring gives way to the window, to playback and to a build: its threads run at a lower
// priority (Linux sets the nice value per thread). Done once per thread of the pool.
void LowerThisThreadsPriority() {
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
    }
}

} // namespace

LoudnessController::LoudnessController(StationListModel& list, int threads, QObject* parent)
    : QObject(parent), list_(list), fixedThreads_(threads > 0), jobs_(threads) {
    connect(&list_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { Queue(first, last); });
    // Rows that moved or went away change which rows show "measuring".
    const auto rowsShifted = [this] {
        if (!pending_.empty()) {
            RowsChanged();
        }
    };
    connect(&list_, &QAbstractItemModel::rowsRemoved, this, rowsShifted);
    connect(&list_, &QAbstractItemModel::rowsMoved, this, rowsShifted);
    connect(&list_, &QAbstractItemModel::modelReset, this, [this] { Queue(0, list_.count() - 1); });
    // A track of the list file is measured once its check has said which file it is.
    connect(&list_, &StationListModel::checked, this, [this](int row) { Queue(row, row); });
    Queue(0, list_.count() - 1);
}

LoudnessController::~LoudnessController() {
    Shutdown();
    Wait();
}

void LoudnessController::Shutdown() {
    jobs_.Stop();
}

bool LoudnessController::Wait(int msecs) {
    return jobs_.Wait(msecs);
}

void LoudnessController::SetForegroundWork(bool playing, bool building) {
    if (fixedThreads_) {
        return;
    }
    // A build or a conversion uses every core; playing needs about one.
    const int idle = BackgroundJobs::DefaultThreads();
    jobs_.SetThreads(building ? 1 : playing ? std::max(1, idle - 1) : idle);
}

const std::string& LoudnessController::Key(const ListEntry& entry) {
    return entry.FileName;
}

bool LoudnessController::isMeasuring(int row) const {
    if (row < 0 || row >= list_.count()) {
        return false;
    }
    const ListEntry& entry = list_.at(row);
    return !entry.Loudness && pending_.count(Key(entry)) != 0;
}

void LoudnessController::RowsChanged() {
    ++revision_;
    emit measuringRowsChanged();
}

void LoudnessController::Queue(int first, int last) {
    bool queued = false;
    for (int row = std::max(first, 0); row <= last && row < list_.count(); ++row) {
        const ListEntry& entry = list_.at(row);
        const std::string& key = Key(entry);
        if (entry.Loudness || entry.Checking != 0 || pending_.count(key) != 0) {
            continue;
        }
        // Measured earlier in this run: a track added again, or one whose removal was undone,
        // unless its file has been replaced since. Its check (on a worker) stamped the file:
        // the window's thread does not wait for a drive.
        if (const auto found = known_.find(key); found != known_.end()) {
            if (!entry.FileStamp.empty() && found->second.stamp == entry.FileStamp) {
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
        const bool started =
            jobs_.Run([this, path = entry.FileName, key](const BackgroundJobs::StopFlag& stop) {
                LowerThisThreadsPriority();
                // The stamp of the file before it is read: a file replaced meanwhile is
                // measured again the next time it is listed.
                std::string stamp = LoudnessStamp(path);
                WemLoudness loudness = MeasureWemLoudness(path, &stop);
                if (stop || loudness.stopped) {
                    return; // closing: nobody waits for the result
                }
                Post(this, [this, key,
                            measurement = Measurement{loudness.lufs, std::move(loudness.error),
                                                      std::move(stamp)}] { Finish(key, measurement); });
            });
        if (!started) {
            break; // closing
        }
        pending_.insert(key);
        queued = true;
    }
    if (queued) {
        RowsChanged();
    }
}

void LoudnessController::Finish(const std::string& key, const Measurement& measurement) {
    known_[key] = measurement;
    pending_.erase(key);
    if (measurement.lufs) {
        for (int row = 0; row < list_.count(); ++row) {
            const ListEntry& entry = list_.at(row);
            if (Key(entry) != key || entry.Loudness) {
                continue;
            }
            ListEntry measured = entry;
            measured.Loudness = measurement.lufs;
            measured.LoudnessStamp = measurement.stamp;
            // A WEM file added as it is in this run, whose volume is still the one every new
            // track gets, takes the levelled volume, as a converted one does when it is
            // added. A volume from the list file or set by the user stays.
            if (measured.VolumeProposed && measured.Volume == kDefaultVolume) {
                measured.Volume = LevelledVolume(measurement.lufs);
            }
            measured.VolumeProposed = false;
            list_.StoreAt(row, std::move(measured));
        }
    }
    RowsChanged();
    emit measured();
}

LoudnessController::EvenOutResult LoudnessController::EvenOut() {
    EvenOutResult result;
    std::vector<std::pair<int, ListEntry>> changes;
    for (int row = 0; row < list_.count(); ++row) {
        const ListEntry& entry = list_.at(row);
        if (!entry.Loudness) {
            const auto found = known_.find(Key(entry));
            if (found == known_.end()) {
                ++result.measuring;
            } else if (found->second.error.empty()) {
                ++result.silent;
            } else {
                ++result.unreadable;
            }
            continue;
        }
        const float volume = LevelledVolume(entry.Loudness);
        if (volume == entry.Volume && !entry.Kept.volume) {
            ++result.alreadyLevel;
            continue;
        }
        ListEntry levelled = entry;
        levelled.Volume = volume;
        levelled.VolumeProposed = false;
        levelled.Kept.volume.reset(); // a volume the list file held as text is set now
        changes.emplace_back(row, std::move(levelled));
    }
    result.changed = static_cast<int>(changes.size());
    if (changes.empty()) {
        return result;
    }
    if (store_) {
        store_(changes);
    } else {
        for (auto& [row, entry] : changes) {
            list_.StoreAt(row, std::move(entry));
        }
    }
    return result;
}

QString LoudnessController::Describe(const EvenOutResult& result) {
    const auto tracks = [](int count) {
        return count == 1 ? QStringLiteral("1 track") : QStringLiteral("%1 tracks").arg(count);
    };
    QStringList lines;
    lines << (result.changed > 0 ? QStringLiteral("The volume of %1 changed.").arg(tracks(result.changed))
                                 : QStringLiteral("No volume changed."));
    const std::pair<int, QString> kept[] = {
        {result.alreadyLevel, QStringLiteral("Already levelled: %1.")},
        {result.measuring, QStringLiteral("Not measured yet: %1 (try again when the measuring is done).")},
        {result.silent, QStringLiteral("Silent or too short to measure: %1.")},
        {result.unreadable, QStringLiteral("Could not be read: %1.")},
    };
    for (const auto& [count, text] : kept) {
        if (count > 0) {
            lines << text.arg(tracks(count));
        }
    }
    return lines.join(QLatin1Char('\n'));
}
