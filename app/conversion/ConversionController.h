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
#include <memory>

class StationListModel;

// Tracks that need audio files converted on their way into the station list: picked or
// dropped files that are ordinary audio rather than WEM, and tracks of the list file whose
// converted file is gone while the audio it came from is still there. The conversions run
// on worker threads, one file per core, while the progress overlay shows them; the tracks
// of a batch enter the list in their order once the batch is done, and every problem of the
// batch is told in one message.
class ConversionController : public LongTask {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MainWindow")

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
    // The list file's tracks, converting again those whose converted file is gone.
    void LoadStationList(const std::filesystem::path& path, const NumberSymbols& symbols);

    // The window is closing: stops a running batch and settles it at once, so that the
    // list saved next holds every track of the list file. Waits a moment for the
    // conversions to stop; one that does not (a file that never answers) is left behind.
    void Shutdown();
    static constexpr int kShutdownWaitMs = 200;

signals:
    // A batch has ended and its tracks are in the list (none when cancelled).
    void finished();

protected:
    // The overlay's Cancel: the batch stops, nothing of it is added, and no file is left
    // half-written (what was already converted stays in the folder for the next time).
    void RequestStop() override;

private:
    struct Item;
    struct Batch;

    void Start(const std::shared_ptr<Batch>& batch);
    // On a worker: what a picked or dropped file is (WEM, audio to convert, or neither).
    static void Probe(Item& item);
    // A checked track's messages, then the track itself at the end of the list.
    void Append(CheckedTrack& checked, const InfoDialog& collect);
    void UpdateProgress();
    void ConversionDone(std::uint64_t serial);
    void Finish(bool cancelled);

    StationListModel& list_;
    InfoDialog inform_;

    std::uint64_t serial_ = 0;
    std::shared_ptr<Batch> batch_;
    QTimer progressTimer_;
    BackgroundJobs jobs_; // last: the conversions end before the rest goes
};
