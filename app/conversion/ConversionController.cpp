#include "app/conversion/ConversionController.h"

#include "app/shell/UserFiles.h"
#include "audio/AudioConverter.h"
#include "audio/ConvertedFiles.h"
#include "audio/Loudness.h"
#include "stationlist/core/StationListFile.h"
#include "stationlist/core/TrackCheck.h"
#include "stationlist/qt/PackageTracks.h"
#include "stationlist/qt/StationListModel.h"
#include "wem/WEMFile.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(33); // about 30 updates a second

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

bool IsFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(fs::path(path), error);
}

bool HasWemExtension(const fs::path& path) {
    return QString::fromStdString(path.extension().string())
               .compare(QStringLiteral(".wem"), Qt::CaseInsensitive) == 0;
}

// A file that is neither a WEM file (whatever its extension) nor audio libsndfile reads.
bool IsNeitherWemNorAudio(const std::string& path) {
    if (!IsFile(path) || HasWemExtension(path)) {
        return false; // the WEM checks tell what is wrong
    }
    WEMFile wem;
    return !wem.LoadWEM(path) && wem.ParseErrorStr() == std::optional<std::string>("not a wem file");
}

} // namespace

struct ConversionController::Item {
    enum class Kind {
        Wem,       // a WEM file, checked as before
        Audio,     // an audio file to convert into a new track
        Unusable,  // neither WEM nor audio; `problem` says so
        ListTrack, // a track of the list file; converted again when `convert` is set
        Package,   // a package whose tracks are added
    };
    Kind kind = Kind::Wem;
    std::string path;
    QString problem;
    bool probe = false;          // a picked or dropped file: the worker finds out its kind
    bool convert = false;        // a job runs for it
    std::uint64_t listCheck = 0; // ListTrack: the check of its row
    TrackRequest request;        // ListTrack: the track as the list file has it

    // Written by the worker; read on the window's thread once `done` is set.
    ConvertedTrack converted;
    std::optional<CheckedTrack> checked; // Wem, and Audio once converted
    OpenedPackage package;               // Package
    std::atomic<double> fraction{0.0};
    std::atomic<bool> done{false};
};

struct ConversionController::Batch {
    std::vector<std::unique_ptr<Item>> items;
    std::vector<Item*> toConvert;
    std::size_t finished = 0; // counted on the window's thread
    std::atomic<bool> cancel{false};
    fs::path folder;
    fs::path packagesFolder; // where the music of opened packages goes
    bool fromList = false;
    bool showProgress = true;
};

// One track of the list file on its way into the list.
struct ConversionController::ListCheck {
    std::size_t index = 0; // its place in the list file, for the order of the messages
    TrackRequest request;  // as the list file has it
    ListEntry placeholder; // the row while it is checked
    bool done = false;     // `result` holds the checked record
    bool shown = false;    // its row was there when it was filled in: its messages are told
    ListEntry result;      // the row once checked
    QStringList messages;  // what its check has to tell
};

// The list file as a worker read it.
struct ConversionController::ListFile {
    StationListContents contents;
    std::atomic<bool> done{false};
};

ConversionController::ConversionController(StationListModel& list, InfoDialog inform, QObject* parent)
    : LongTask(QStringLiteral("Converting music"), parent), list_(list), inform_(std::move(inform)),
      // One file per core: each conversion is one thread's work from start to end.
      jobs_(QThread::idealThreadCount()) {
    progressTimer_.setInterval(kProgressInterval);
    connect(&progressTimer_, &QTimer::timeout, this, &ConversionController::UpdateProgress);
    // A removal of rows still being checked, taken back after their checks were done, brings
    // back "checking…" rows: they are filled in at once.
    const auto returned = [this](int first, int last) {
        if (fillInQueued_) {
            return;
        }
        for (int row = std::max(first, 0); row <= last && row < list_.count(); ++row) {
            const auto found = listChecks_.find(list_.at(row).Checking);
            if (found != listChecks_.end() && found->second.done) {
                fillInQueued_ = true;
                QMetaObject::invokeMethod(this, &ConversionController::FillInReturnedRows,
                                          Qt::QueuedConnection);
                return;
            }
        }
    };
    connect(&list_, &QAbstractItemModel::rowsInserted, this,
            [returned](const QModelIndex&, int first, int last) { returned(first, last); });
    connect(
        &list_, &QAbstractItemModel::dataChanged, this,
        [returned](const QModelIndex& first, const QModelIndex& last) { returned(first.row(), last.row()); });
}

ConversionController::~ConversionController() {
    checks_.Stop();
    if (batch_) {
        batch_->cancel = true;
    }
}

fs::path ConversionController::ConvertedFolder() {
    return UserFiles::InDataDirectory("converted");
}

fs::path ConversionController::PackagesFolder() {
    return UserFiles::InDataDirectory("packages");
}

void ConversionController::AddFiles(const QStringList& paths) {
    if (batch_) {
        return; // a batch is still being checked or converted
    }
    // Every file is looked at on a worker: a file on a slow drive, or one that never answers,
    // must not stop the window.
    auto batch = std::make_shared<Batch>();
    batch->showProgress = false;
    for (const QString& path : paths) {
        auto item = std::make_unique<Item>();
        item->path = LocalPath(path);
        item->probe = true;
        item->convert = true;
        // Only music to convert shows the progress overlay; WEM files are checked quietly.
        batch->showProgress = batch->showProgress || !HasWemExtension(item->path);
        batch->items.push_back(std::move(item));
    }
    Start(batch);
}

void ConversionController::LoadStationList(const fs::path& path, const NumberSymbols& symbols) {
    if (loading_ || listRead_) {
        return; // a run loads its list once
    }
    loading_ = true;
    emit loadingChanged();
    // Even reading the file waits for the drive it is on: a worker does it.
    auto file = std::make_shared<ListFile>();
    listFile_ = file;
    checks_.Run([this, file, path, symbols](const BackgroundJobs::StopFlag&) {
        // Each track's stored loudness is settled by its own check: reading the list never
        // waits for the drives its tracks are on.
        file->contents =
            ReadStationList(path, symbols, UnusableListFile::MoveAside, StoredLoudness::CheckLater);
        file->done = true;
        Post(this, [this, file] {
            if (!checks_.Stopped()) {
                ListFileRead(file); // closing takes it in itself, or leaves the file as it is
            }
        });
    });
}

void ConversionController::ListFileRead(const std::shared_ptr<ListFile>& file) {
    if (listRead_ || file != listFile_) {
        return; // taken in already (closing came first)
    }
    listRead_ = true;
    listFile_.reset();
    StationListContents& contents = file->contents;
    list_.SetKept(std::move(contents.kept));
    std::vector<std::uint64_t> started;
    std::vector<ListEntry> rows;
    rows.reserve(contents.tracks.size());
    for (std::size_t i = 0; i < contents.tracks.size(); ++i) {
        TrackRequest& track = contents.tracks[i];
        // A number the list file holds as unreadable text is told with the file's problems;
        // the track stays, dimmed, and goes back into the file as it came.
        if (const auto problem = UnreadableNumberProblem(track.Kept)) {
            rows.push_back(UnavailableTrack(track, *problem));
            continue;
        }
        const std::uint64_t id = ++lastCheck_;
        ListCheck& check = listChecks_[id];
        check.index = i;
        check.placeholder = UnavailableTrack(track, {});
        check.placeholder.Checking = id;
        check.request = std::move(track);
        rows.push_back(check.placeholder);
        started.push_back(id);
    }
    list_.Append(std::move(rows)); // in one go: the list lays them out once
    for (const std::string& problem : contents.problems) {
        fileProblems_.append(Text(problem));
    }
    emit listArrived();
    for (const std::uint64_t id : started) {
        StartCheck(id);
    }
    if (checksLeft_ == 0 && !checks_.Stopped()) {
        ChecksDone();
    }
}

void ConversionController::StartCheck(std::uint64_t id) {
    const ListCheck& check = listChecks_.at(id);
    const bool queued = checks_.Run([this, id, track = check.request,
                                     hook = checkHook_](const BackgroundJobs::StopFlag& stop) mutable {
        if (hook) {
            hook(track.FileName);
        }
        if (stop) {
            return; // closing: the row goes back into the file as it came
        }
        SettleStoredLoudness(track, LoudnessStamp(track.FileName));
        // A converted file is only a copy: when it is gone (a cleaned-up data folder, another
        // machine) it is made again from the music it came from. So is one plainly changed
        // since it was made.
        const bool makeCopy = (!IsFile(track.FileName) || ConvertedCopyChanged(track.FileName)) &&
                              track.Source && IsFile(*track.Source);
        CheckedTrack checked = CheckTrack(track);
        Post(this, [this, id, checked = std::move(checked), makeCopy, track = std::move(track)]() mutable {
            TrackChecked(id, std::move(checked), makeCopy, std::move(track));
        });
    });
    if (queued) {
        ++checksLeft_;
    }
}

void ConversionController::TrackChecked(std::uint64_t id, CheckedTrack checked, bool makeCopy,
                                        TrackRequest settled) {
    const auto found = listChecks_.find(id);
    if (found == listChecks_.end() || found->second.done || !loading_) {
        return;
    }
    ListCheck& check = found->second;
    check.request = std::move(settled);
    Take(check, checked, check.request);
    if (makeCopy) {
        toCopyAgain_.push_back(id); // the row stays "checking…" until the copy is made
    } else {
        check.done = true;
        FillIn(id);
    }
    if (--checksLeft_ == 0) {
        ChecksDone();
    }
}

void ConversionController::Take(ListCheck& check, CheckedTrack& checked, const TrackRequest& track) {
    check.messages.clear();
    for (const std::string& message : checked.messages) {
        QString text = Text(message);
        if (!checked.entry) {
            text += QStringLiteral(" The track stays in the list, dimmed, until its file can be used again.");
        }
        check.messages.append(text);
    }
    // Nothing the user set up is dropped because a drive is not mounted: the track stays,
    // and goes back into the file as it came.
    check.result =
        checked.entry
            ? std::move(*checked.entry)
            : UnavailableTrack(track, checked.messages.empty() ? std::string() : checked.messages.front());
}

void ConversionController::FillIn(std::uint64_t id) {
    ListCheck& check = listChecks_.at(id);
    const int row = list_.RowOfCheck(id);
    if (row < 0) {
        return; // removed meanwhile: the result waits in case the removal is taken back
    }
    check.shown = true;
    // What the user changed on the row while it was checked stays.
    const ListEntry& now = list_.at(row);
    const ListEntry& before = check.placeholder;
    ListEntry entry = check.result;
    if (now.Name != before.Name) {
        entry.Name = now.Name;
    }
    if (now.Volume != before.Volume || now.Kept.volume != before.Kept.volume) {
        entry.Volume = now.Volume;
        entry.Kept.volume = now.Kept.volume;
    }
    if (now.Duration != before.Duration || now.Kept.duration != before.Kept.duration) {
        entry.Duration = now.Duration;
        entry.Kept.duration = now.Kept.duration;
    }
    if (now.Condition != before.Condition) {
        entry.Condition = now.Condition;
        entry.ConditionR = now.ConditionR;
    }
    entry.Checking = 0;
    list_.FillIn(row, std::move(entry));
}

void ConversionController::FillInReturnedRows() {
    fillInQueued_ = false;
    for (int row = 0; row < list_.count(); ++row) {
        const std::uint64_t id = list_.at(row).Checking;
        if (const auto found = listChecks_.find(id); found != listChecks_.end() && found->second.done) {
            FillIn(id);
        }
    }
}

void ConversionController::ChecksDone() {
    std::vector<std::uint64_t> copies = std::move(toCopyAgain_);
    toCopyAgain_.clear();
    // Loading comes first in a run; should a batch of the user's run anyway, those tracks stay
    // as checked.
    if (copies.empty() || batch_) {
        for (const std::uint64_t id : copies) {
            listChecks_.at(id).done = true;
            FillIn(id);
        }
        FinishLoading(true);
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->fromList = true;
    for (const std::uint64_t id : copies) {
        const ListCheck& check = listChecks_.at(id);
        auto item = std::make_unique<Item>();
        item->kind = Item::Kind::ListTrack;
        item->path = *check.request.Source;
        item->convert = true;
        item->listCheck = id;
        item->request = check.request;
        batch->items.push_back(std::move(item));
    }
    Start(batch);
}

void ConversionController::FinishLoading(bool tell) {
    if (!loading_) {
        return;
    }
    loading_ = false;
    if (tell) {
        std::vector<const ListCheck*> checks;
        for (const auto& [id, check] : listChecks_) {
            if (check.shown) {
                checks.push_back(&check);
            }
        }
        std::sort(checks.begin(), checks.end(),
                  [](const ListCheck* a, const ListCheck* b) { return a->index < b->index; });
        MessageBatch messages(inform_); // tells at the end of this block
        const InfoDialog collect = messages.Collect();
        for (const ListCheck* check : checks) {
            for (const QString& message : check->messages) {
                collect(QStringLiteral("Add music"), message);
            }
        }
        for (const QString& problem : fileProblems_) {
            collect(QStringLiteral("Station list"), problem);
        }
    }
    fileProblems_.clear();
    emit loadingChanged();
}

void ConversionController::Start(const std::shared_ptr<Batch>& batch) {
    for (const auto& item : batch->items) {
        if (item->convert) {
            batch->toConvert.push_back(item.get());
        }
    }
    batch_ = batch;
    const std::uint64_t serial = ++serial_;
    if (batch->toConvert.empty()) {
        Finish(false);
        return;
    }
    batch->folder = ConvertedFolder();
    batch->packagesFolder = PackagesFolder();
    if (batch->showProgress) {
        UpdateProgress();
        SetBusy(true);
        progressTimer_.start();
    }
    for (Item* item : batch->toConvert) {
        jobs_.Run([this, batch, item, serial](const BackgroundJobs::StopFlag&) {
            ConversionControl control;
            control.cancel = &batch->cancel;
            control.progress = [item](const ConversionProgress& progress) {
                item->fraction = progress.Fraction();
            };
            if (item->probe && !batch->cancel) {
                Probe(*item);
            }
            if (batch->cancel) {
                item->converted.result.outcome = ConversionOutcome::Cancelled;
            } else if (item->kind == Item::Kind::Wem) {
                TrackRequest request(item->path, std::nullopt, std::nullopt, -1, kDefaultVolume);
                request.NewlyAdded = item->probe; // picked or dropped by the user just now
                item->checked = CheckTrack(request);
            } else if (item->kind == Item::Kind::Package) {
                item->package = OpenPackage(item->path, batch->packagesFolder);
            } else if (item->kind == Item::Kind::Unusable) {
                // `problem` says why
            } else if (batch->folder.empty()) {
                item->converted.result.message =
                    "can't be converted: there is no folder for converted music (HOME is not set)";
            } else {
                try {
                    item->converted = ConvertToFolder(item->path, batch->folder, {}, control);
                    if (item->converted.result.outcome != ConversionOutcome::Converted) {
                        // reported below, or the list file's track stays as checked
                    } else if (item->kind == Item::Kind::Audio) {
                        item->checked = CheckTrack(ConvertedTrackRequest(item->path, item->converted, true));
                    } else if (item->kind == Item::Kind::ListTrack) {
                        TrackRequest again = item->request;
                        again.FileName = item->converted.wemPath.string();
                        item->checked = CheckTrack(again);
                    }
                } catch (const std::exception& e) {
                    // Out of memory, say: the file is reported, and the batch still ends.
                    item->converted.result.message = std::string("can't be converted: ") + e.what();
                }
            }
            item->done = true;
            Post(this, [this, serial] { ConversionDone(serial); });
        });
    }
}

void ConversionController::Probe(Item& item) {
    item.kind = Item::Kind::Wem; // unless it is something else: the WEM checks tell what is wrong
    if (IsPackageFile(item.path)) {
        item.kind = Item::Kind::Package;
        return;
    }
    if (HasWemExtension(item.path) || !IsFile(item.path)) {
        return;
    }
    const auto problem = AudioReadProblem(item.path);
    if (!problem) {
        item.kind = Item::Kind::Audio;
    } else if (IsNeitherWemNorAudio(item.path)) {
        item.kind = Item::Kind::Unusable;
        // Audio with something wrong says what; anything else is neither kind.
        const QString path = QFile::decodeName(QByteArray::fromStdString(item.path));
        item.problem = *problem != kNotAudioProblem
                           ? QStringLiteral("File %1 %2.").arg(path, Text(*problem))
                           : QStringLiteral("File %1 is neither a WEM file nor music Wavelore can convert "
                                            "(WAV, AIFF, FLAC, MP3, Ogg Vorbis or Opus).")
                                 .arg(path);
    }
}

void ConversionController::Append(CheckedTrack& checked, const InfoDialog& collect) {
    for (const std::string& message : checked.messages) {
        collect(QStringLiteral("Add music"), Text(message));
    }
    if (checked.entry) {
        list_.Append(std::move(*checked.entry));
    }
}

void ConversionController::ConversionDone(std::uint64_t serial) {
    if (serial != serial_ || !batch_) {
        return; // a batch settled early by Shutdown()
    }
    if (++batch_->finished == batch_->toConvert.size()) {
        Finish(batch_->cancel);
    }
}

void ConversionController::UpdateProgress() {
    if (!batch_ || batch_->toConvert.empty()) {
        return;
    }
    const std::size_t count = batch_->toConvert.size();
    double sum = 0.0;
    // The name and the counter tell the same file: the first one still converting, by its
    // place in the batch (files finish out of order on several cores).
    std::size_t current = count - 1;
    bool found = false;
    for (std::size_t k = 0; k < count; ++k) {
        const Item* item = batch_->toConvert[k];
        sum += item->done ? 1.0 : item->fraction.load();
        if (!item->done && !found) {
            current = k;
            found = true;
        }
    }
    const Item* shown = batch_->toConvert[current];
    SetProgress(QFile::decodeName(QByteArray::fromStdString(fs::path(shown->path).filename().string())),
                QStringLiteral("%1 of %2").arg(current + 1).arg(count), sum / static_cast<double>(count));
}

void ConversionController::RecheckUnavailable(std::function<void()> then) {
    std::vector<ListEntry> tracks;
    for (const ListEntry& track : list_.entries()) {
        if (!track.Unavailable.empty() && track.Checking == 0) {
            tracks.push_back(track);
        }
    }
    if (tracks.empty()) {
        then();
        return;
    }
    checks_.Run([this, tracks = std::move(tracks), then = std::move(then),
                 hook = checkHook_](const BackgroundJobs::StopFlag& stop) {
        // Each as it was listed, and as it can be used now.
        std::vector<std::pair<ListEntry, ListEntry>> usable;
        for (const ListEntry& track : tracks) {
            if (hook) {
                hook(track.FileName);
            }
            if (stop) {
                return; // closing: the tracks stay as they are
            }
            // Everything the list holds of the track goes with it, the music a converted file
            // came from too (its loudness is in what the list file kept, or measured again).
            TrackRequest request{
                track.FileName,  track.Name,
                track.Condition, track.Duration,
                track.Volume,    track.Source.empty() ? std::nullopt : std::optional(track.Source)};
            request.Kept = track.Kept;
            if (CheckedTrack checked = CheckTrack(request); checked.entry) {
                usable.emplace_back(track, std::move(*checked.entry));
            }
        }
        Post(this, [this, usable = std::move(usable), then]() mutable {
            for (auto& [listed, now] : usable) {
                // Wherever the row is now; one changed or removed meanwhile stays as it is.
                for (int row = 0; row < list_.count(); ++row) {
                    if (list_.at(row) == listed) {
                        list_.StoreAt(row, std::move(now));
                        break;
                    }
                }
            }
            if (!checks_.Stopped()) {
                then();
            }
        });
    });
}

void ConversionController::RequestStop() {
    if (batch_) {
        batch_->cancel = true;
    }
}

void ConversionController::Shutdown() {
    // Checks still queued or running end; their rows go back into the file as they came.
    checks_.Stop();
    if (listFile_) {
        // The list file is being read: its tracks join the list if it comes in a moment.
        checks_.Wait(kShutdownWaitMs);
        if (listFile_->done) {
            const std::shared_ptr<ListFile> file = listFile_; // ListFileRead lets go of the member
            ListFileRead(file);
        }
    }
    if (batch_) {
        batch_->cancel = true;
        jobs_.Wait(kShutdownWaitMs);
        ++serial_; // the workers' queued ends find nothing left to do
        Finish(true);
    }
    FinishLoading(false);
}

void ConversionController::Finish(bool cancelled) {
    const std::shared_ptr<Batch> batch = std::move(batch_);
    progressTimer_.stop();
    SetBusy(false);

    if (batch->fromList) {
        // Every track of the list file stays, converted or not, so that none is lost when the
        // list is saved; one whose file could not be made again is told as checked before.
        for (Item* item : batch->toConvert) {
            ListCheck& check = listChecks_.at(item->listCheck);
            if (item->done && item->checked) {
                TrackRequest again = item->request;
                again.FileName = item->converted.wemPath.string();
                Take(check, *item->checked, again);
            }
            check.done = true;
            FillIn(item->listCheck);
        }
        emit finished();
        FinishLoading(!cancelled);
        return;
    }

    if (!cancelled) {
        MessageBatch messages(inform_); // tells at the end of this block
        const InfoDialog collect = messages.Collect();
        const QString heading = QStringLiteral("Add music");
        for (const auto& item : batch->items) {
            switch (item->kind) {
            case Item::Kind::Wem:
                if (item->checked) {
                    Append(*item->checked, collect);
                }
                break;
            case Item::Kind::Unusable:
                collect(heading, item->problem);
                break;
            case Item::Kind::Package:
                AddPackageTracks(list_, collect, std::move(item->package));
                break;
            case Item::Kind::Audio:
            case Item::Kind::ListTrack: {
                const ConvertedTrack& converted = item->converted;
                if (converted.result.outcome != ConversionOutcome::Converted) {
                    collect(heading, QStringLiteral("File %1 %2.")
                                         .arg(QFile::decodeName(QByteArray::fromStdString(item->path)),
                                              Text(converted.result.message)));
                    break;
                }
                if (!converted.result.warning.empty()) {
                    collect(heading, QStringLiteral("File %1 %2.")
                                         .arg(QFile::decodeName(QByteArray::fromStdString(item->path)),
                                              Text(converted.result.warning)));
                }
                if (item->checked) {
                    Append(*item->checked, collect);
                }
                break;
            }
            }
        }
    }
    emit finished();
}
