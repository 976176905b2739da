#include "app/packaging/PackageController.h"

#include "app/shell/WindowPlacement.h"
#include "package/Games.h"
#include "stationlist/qt/StationListModel.h"
#include "stationlist/qt/TrackAdding.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <exception>
#include <string>
#include <utility>
#include <vector>

const QString PackageController::kPickerFilter = QStringLiteral("Modkeeper package (*.qpk)");
const QString PackageController::kDefaultPackageFileName = QStringLiteral("Wavelore.qpk");

// One build: the worker owns a copy of the tracks, so the list on screen may be
// anything by the time the archive is written.
struct PackageController::Job {
    std::vector<ListEntry> tracks;
    PackageRequest request;
    std::atomic<bool> cancel{false};
    BuildResult result; // written by the worker before it posts its end
    std::chrono::steady_clock::time_point lastPost;
    bool posted = false;
    std::atomic<bool> ended{false}; // the worker has written `result`
};

QString DesktopSavePicker(const SavePickerRequest& request) {
    QFileDialog dialog(nullptr, request.caption, request.initialPath, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without the extension still becomes a file of the right type (a package
    // the installer lists).
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

PackageController::PackageController(const StationListModel& list, InfoDialog inform, QObject* parent)
    : LongTask(QString::fromUtf8(kCreatePackageTitle), parent), list_(list), inform_(std::move(inform)),
      picker_(DesktopSavePicker) {}

PackageController::~PackageController() {
    // The window is going away: nothing is left to tell, only the build to end (the
    // worker's destructor waits for it).
    if (job_) {
        job_->cancel = true;
    }
}

void PackageController::SetSavePicker(SavePicker picker) {
    picker_ = picker ? std::move(picker) : SavePicker(DesktopSavePicker);
}

SavePickerRequest PackageController::PickerRequest(const QString& caption, int gameCode) const {
    QString folder = WindowPlacement::LastFolder(settingsFile_, QStringLiteral("package"));
    if (folder.isEmpty()) {
        // Desktop lookups name $HOME/Desktop even where there is no such folder; a picker
        // started there would open somewhere unexpected.
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    QString name;
    if (list_.count() > 0) {
        // Characters no file system takes, or that mean something to a shell, become blanks.
        static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1F]+"));
        name = QString::fromStdString(list_.at(0).Name).replace(unsafe, QStringLiteral(" ")).simplified();
        while (name.startsWith(u'.')) {
            name.remove(0, 1);
        }
        name.truncate(100);
        name = name.trimmed();
    }
    const Game* game = FindGame(gameCode);
    if (game && !name.isEmpty()) {
        name = QLatin1String(game->shortName.data(), qsizetype(game->shortName.size())) + u' ' + name;
    }
    const QString file = name.isEmpty() ? kDefaultPackageFileName : name + QStringLiteral(".qpk");
    return {caption, QDir(folder).filePath(file), kPickerFilter};
}

void PackageController::MakePackage(int gameCode, PackageType type, const QString& pickerCaption) {
    if (busy() || shutDown_) {
        return;
    }
    if (auto refusal = CheckingTracksRefusal(list_)) {
        inform_(QString::fromUtf8(kCreatePackageTitle), *refusal);
        return;
    }
    if (auto refusal = CheckStationList(list_.entries().size(), type)) {
        inform_(QString::fromUtf8(kCreatePackageTitle), QString::fromStdString(*refusal));
        return;
    }
    if (auto refusal = UnavailableTracksRefusal(list_)) {
        inform_(QString::fromUtf8(kCreatePackageTitle), *refusal);
        return;
    }
    // The question that led here fades out before the picker opens over the window.
    QTimer::singleShot(0, this, [this, gameCode, type, pickerCaption] {
        AskForTargetAndBuild(gameCode, type, pickerCaption);
    });
}

void PackageController::AskForTargetAndBuild(int gameCode, PackageType type, const QString& pickerCaption) {
    // The window may have closed since the answer; no picker without it.
    if (busy() || shutDown_) {
        return;
    }
    const QString target = picker_(PickerRequest(pickerCaption, gameCode));
    if (target.isEmpty()) {
        return;
    }
    WindowPlacement::SetLastFolder(settingsFile_, QStringLiteral("package"),
                                   QFileInfo(target).absolutePath());
    Start(gameCode, type, target);
}

void PackageController::Start(int gameCode, PackageType type, const QString& targetPath) {
    auto job = std::make_shared<Job>();
    job->tracks = list_.entries();
    job->request.gameCode = gameCode;
    job->request.type = type;
    job->request.tracks = job->tracks;
    job->request.symbols = SystemNumberSymbols();
    job->request.targetPath = QFile::encodeName(targetPath).toStdString();

    job_ = job;
    const std::uint64_t serial = ++serial_;
    if (!job->tracks.empty()) {
        ShowProgress(1, job->tracks.size(), QString::fromStdString(job->tracks.front().Name), 0.0);
    }
    SetBusy(true);

    const bool started = worker_.Run([this, job, serial](const BackgroundJobs::StopFlag&) {
        BuildControl control;
        control.cancel = &job->cancel;
        control.progress = [this, job = job.get(), serial](const BuildProgress& progress) {
            // Every block read reports; the window needs a few updates a second.
            const auto now = std::chrono::steady_clock::now();
            if (job->posted && now - job->lastPost < kProgressInterval) {
                return;
            }
            job->posted = true;
            job->lastPost = now;
            const double fraction =
                progress.bytesTotal == 0 ? 0.0 : double(progress.bytesWritten) / double(progress.bytesTotal);
            Post(this,
                 [this, serial, track = progress.track, count = progress.trackCount,
                  name = QString::fromUtf8(progress.trackName.data(), qsizetype(progress.trackName.size())),
                  fraction] {
                     if (serial == serial_ && busy()) {
                         ShowProgress(track, count, name, fraction);
                     }
                 });
        };
        try {
            job->result = BuildPackage(job->request, control);
        } catch (const std::exception& e) {
            job->result = {BuildOutcome::Failed,
                           std::string("The package could not be created: ") + e.what()};
        }
        job->ended = true;
        Post(this, [this, serial] { Finish(serial); });
    });
    if (!started) { // shut down meanwhile
        job_.reset();
        SetBusy(false);
    }
}

void PackageController::RequestStop() {
    if (job_) {
        job_->cancel = true;
    }
}

void PackageController::Shutdown() {
    shutDown_ = true;
    cancel();
}

void PackageController::WaitAndFinish() {
    if (job_) {
        worker_.Wait();
    }
    Finish(serial_);
}

void PackageController::Finish(std::uint64_t serial) {
    // WaitAndFinish() may have settled this build already; its posted end then arrives late.
    if (serial != serial_ || !job_ || !job_->ended) {
        return;
    }
    const BuildResult result = std::move(job_->result);
    const QString target = QFile::decodeName(QByteArray::fromStdString(job_->request.targetPath));
    job_.reset();
    SetBusy(false);
    QString message = QString::fromStdString(result.message);
    if (result.outcome == BuildOutcome::Saved) {
        // Where it went, in full: the picker may have added the extension.
        message += QLatin1Char('\n') + target;
        if (savedNotice_) {
            savedNotice_(message, target);
        } else {
            inform_(QString::fromUtf8(kCreatePackageTitle), message);
        }
    } else if (result.outcome != BuildOutcome::Cancelled) {
        inform_(QString::fromUtf8(kCreatePackageTitle), message);
    }
    emit finished(result.outcome, message);
}

void PackageController::ShowProgress(std::size_t track, std::size_t trackCount, const QString& name,
                                     double fraction) {
    SetProgress(name, QStringLiteral("Track %1 of %2").arg(track).arg(trackCount), fraction);
}
