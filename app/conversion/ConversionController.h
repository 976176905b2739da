#pragma once

#include "app/shell/LongTask.h"
#include "app/work/BackgroundJobs.h"
#include "stationlist/core/NumberText.h"
#include "stationlist/qt/TrackAdding.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class StationListModel;

// Tracks that need audio files converted on their way into the station list: picked or
// dropped files that are ordinary audio rather than WEM, and tracks of the list file whose
// converted file is gone while the audio it came from is still there. The conversions run
// on worker threads, one file per core, while the progress overlay shows them; the tracks
// of a batch enter the list in their order once the batch is done, and every problem of the
// batch is told in one message.
//
// Loading the list file reads it and checks its tracks on workers as well: the tracks show at
// once as "checking…" rows, in their order, and each fills in when its check is done.
class ConversionController : public LongTask {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MainWindow")
    // From LoadStationList until every track of the list file is checked (and the converted
    // copies that were gone are made again).
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    // `list` must outlive the controller.
    ConversionController(StationListModel& list, InfoDialog inform, QObject* parent = nullptr);
    ~ConversionController() override; // cancels and waits for conversions still running

    // The folder converted files go to: the user's data folder + "converted".
    static std::filesystem::path ConvertedFolder();
    // The folder opened packages keep their music in: the user's data folder + "packages".
    static std::filesystem::path PackagesFolder();

    // Picked or dropped files, in their order: WEM files as before, audio files converted
    // with the volume that evens out their loudness, and the tracks of packages (.qpk) with
    // what each package kept of them. Ignored while a batch runs.
    void AddFiles(const QStringList& paths);
    // The list file's tracks, converting again those whose converted file is gone. Returns
    // at once: the file is read on a worker, its tracks enter the list as rows still being
    // checked, and the checks run on workers, a few at a time. Their messages come in one,
    // once every track is in.
    void LoadStationList(const std::filesystem::path& path, const NumberSymbols& symbols);
    bool loading() const { return loading_; }
    // The list file has been read and its tracks are in the list (some maybe still being
    // checked): from now on the list may be written back.
    bool listRead() const { return listRead_; }
    // Shutdown() has run: nothing new starts.
    bool shutDown() const { return checks_.Stopped(); }
    // How many tracks are checked at once.
    static constexpr int kCheckThreads = 4;
    // Runs on the worker before each track of the list file is checked, or an unavailable
    // one looked at again (tests: a slow drive).
    void SetCheckHook(std::function<void(const std::string& path)> hook) { checkHook_ = std::move(hook); }

    // Tracks whose file could not be used are looked at again on a worker (a drive connected
    // since the list was loaded brings them back, with what the list said of them); `then`
    // runs on the window's thread once they are in, at once when there are none, never
    // after Shutdown().
    void RecheckUnavailable(std::function<void()> then);

    // The window is closing: stops a running batch and settles it at once, so that the
    // list saved next holds every track of the list file. Waits a moment for the
    // conversions to stop; one that does not (a file that never answers) is left behind.
    void Shutdown();
    static constexpr int kShutdownWaitMs = 200;

signals:
    // A batch has ended and its tracks are in the list (none when cancelled).
    void finished();
    // The list file's tracks have entered the list (listRead()).
    void listArrived();
    void loadingChanged();

protected:
    // The overlay's Cancel: the batch stops, nothing of it is added, and no file is left
    // half-written (what was already converted stays in the folder for the next time).
    void RequestStop() override;

private:
    struct Item;
    struct Batch;
    struct ListCheck;
    struct ListFile;

    void Start(const std::shared_ptr<Batch>& batch);
    // On a worker: what a picked or dropped file is (WEM, audio to convert, or neither).
    static void Probe(Item& item);
    // A checked track's messages, then the track itself at the end of the list.
    void Append(CheckedTrack& checked, const InfoDialog& collect);
    void UpdateProgress();
    void ConversionDone(std::uint64_t serial);
    void Finish(bool cancelled);

    // Loading: the list file's tracks enter the list, still to be checked.
    void ListFileRead(const std::shared_ptr<ListFile>& file);
    void StartCheck(std::uint64_t id);
    // `settled`: the track with its stored loudness settled against its file.
    void TrackChecked(std::uint64_t id, CheckedTrack checked, bool makeCopy, TrackRequest settled);
    // A check's record and messages; `track` as it was checked.
    static void Take(ListCheck& check, CheckedTrack& checked, const TrackRequest& track);
    // The checked record of a track into its row, with whatever the user changed meanwhile;
    // nothing when the row is gone.
    void FillIn(std::uint64_t id);
    // Rows still showing "checking…" whose check is over (a removal taken back): filled in.
    void FillInReturnedRows();
    void ChecksDone();
    void FinishLoading(bool tell);

    StationListModel& list_;
    InfoDialog inform_;

    std::uint64_t serial_ = 0;
    std::shared_ptr<Batch> batch_;
    QTimer progressTimer_;

    bool loading_ = false;
    bool listRead_ = false;
    std::shared_ptr<ListFile> listFile_;
    std::unordered_map<std::uint64_t, ListCheck> listChecks_; // by ListEntry::Checking
    std::uint64_t lastCheck_ = 0;
    int checksLeft_ = 0;
    std::vector<std::uint64_t> toCopyAgain_; // checked tracks whose converted copy is made again
    QStringList fileProblems_;               // the list file's own problems, told last
    bool fillInQueued_ = false;
    std::function<void(const std::string&)> checkHook_;

    BackgroundJobs checks_{kCheckThreads};
    BackgroundJobs jobs_; // last: the conversions end before the rest goes
};
