#include "app/conversion/ConversionController.h"

#include "app/shell/UserFiles.h"
#include "audio/AudioConverter.h"
#include "audio/ConvertedFiles.h"
#include "stationlist/core/StationListFile.h"
#include "stationlist/core/TrackCheck.h"
#include "stationlist/qt/PackageTracks.h"
#include "stationlist/qt/StationListModel.h"
#include "wem/WEMFile.h"

#include <QFile>
#include <QThread>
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
    bool probe = false;        // a picked or dropped file: the worker finds out its kind
    bool convert = false;      // a job runs for it
    std::size_t listIndex = 0; // ListTrack: its place in the list file's tracks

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
    StationListContents contents; // the list file's tracks, for a batch from the list file
};

ConversionController::ConversionController(StationListModel& list, InfoDialog inform, QObject* parent)
    : LongTask(QStringLiteral("Converting music"), parent), list_(list), inform_(std::move(inform)),
      // One file per core: each conversion is one thread's work from start to end.
      jobs_(QThread::idealThreadCount()) {
    progressTimer_.setInterval(kProgressInterval);
    connect(&progressTimer_, &QTimer::timeout, this, &ConversionController::UpdateProgress);
}

ConversionController::~ConversionController() {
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
    auto batch = std::make_shared<Batch>();
    batch->fromList = true;
    batch->contents = ReadStationList(path, symbols);
    for (std::size_t i = 0; i < batch->contents.tracks.size(); ++i) {
        const TrackRequest& track = batch->contents.tracks[i];
        // A converted file is only a copy: when it is gone (a cleaned-up data folder, another
        // machine) it is made again from the music it came from.
        // So is one plainly changed since it was made.
        if ((!IsFile(track.FileName) || ConvertedCopyChanged(track.FileName)) && track.Source &&
            IsFile(*track.Source)) {
            auto item = std::make_unique<Item>();
            item->kind = Item::Kind::ListTrack;
            item->path = *track.Source;
            item->convert = true;
            item->listIndex = i;
            batch->items.push_back(std::move(item));
        }
    }
    if (busy()) {
        // Loading comes first in a run; should a batch run anyway, its tracks stay as listed.
        batch->items.clear();
    }
    Start(batch);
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
                    if (item->kind == Item::Kind::Audio &&
                        item->converted.result.outcome == ConversionOutcome::Converted) {
                        item->checked = CheckTrack(ConvertedTrackRequest(item->path, item->converted, true));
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

void ConversionController::RequestStop() {
    if (batch_) {
        batch_->cancel = true;
    }
}

void ConversionController::Shutdown() {
    if (!batch_) {
        return;
    }
    batch_->cancel = true;
    jobs_.Wait(kShutdownWaitMs);
    ++serial_; // the workers' queued ends find nothing left to do
    Finish(true);
}

void ConversionController::Finish(bool cancelled) {
    const std::shared_ptr<Batch> batch = std::move(batch_);
    progressTimer_.stop();
    SetBusy(false);

    if (batch->fromList) {
        // Every track of the list file goes in, converted or not, so that none is lost when
        // the list is saved; one whose file could not be made again is reported as missing.
        for (const Item* item : batch->toConvert) {
            if (item->done && item->converted.result.outcome == ConversionOutcome::Converted) {
                batch->contents.tracks[item->listIndex].FileName = item->converted.wemPath.string();
            }
        }
        AddStationListTracks(list_, inform_, batch->contents);
        emit finished();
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
