#pragma once

#include "app/shell/LongTask.h"
#include "app/work/BackgroundJobs.h"
#include "package/PackageBuilder.h"
#include "package/PackageType.h"
#include "stationlist/qt/TrackAdding.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class StationListModel;

// What the save picker is asked: the window's title as caption, the start folder with
// the suggested file name, the one file type, and the extension a name typed without one gets.
struct SavePickerRequest {
    QString caption;
    QString initialPath;
    QString filter;
    QString defaultSuffix = QStringLiteral("qpk");
};

// The desktop's own save dialog where the platform theme offers one, Qt's otherwise.
// Returns the chosen path, or an empty text when the user cancelled.
QString DesktopSavePicker(const SavePickerRequest& request);

// "Create package" after the package type is chosen: the list checks, the save picker,
// then the build itself on a worker thread while the progress overlay covers the window.
// Every message goes to the message sink it is given (the window's information
// overlay); a saved package is announced through its own sink, which can offer to show
// the package's folder.
class PackageController : public LongTask {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MainWindow")

public:
    // Returns the chosen path, or an empty text when the user cancelled.
    using SavePicker = std::function<QString(const SavePickerRequest&)>;
    // A package was saved: the message to show and the package's full path.
    using SavedNotice = std::function<void(const QString& message, const QString& packagePath)>;

    static constexpr auto kProgressInterval = std::chrono::milliseconds(33); // about 30 updates a second
    static const QString kPickerFilter;                                      // "Modkeeper package (*.qpk)"
    static const QString kDefaultPackageFileName;                            // "Wavelore.qpk"

    // `list`: the station list the packages are built from; it must outlive the controller.
    PackageController(const StationListModel& list, InfoDialog inform, QObject* parent = nullptr);
    ~PackageController() override; // stops a build still running and waits for its end

    // Where the news of a saved package goes; without one it goes to the message sink.
    void SetSavedNotice(SavedNotice notice) { savedNotice_ = std::move(notice); }
    // The picker the build asks for its target; the desktop's own save dialog by default.
    void SetSavePicker(SavePicker picker);
    // The request the picker gets: `caption` as its title, the Desktop as start folder
    // only when it exists.
    // The save picker proposes "<game> <first track's name>.qpk" (cleaned for file names; the
    // old "Wavelore.qpk" when the list gives no name) in the folder the last package went
    // to, or the desktop (the home folder where there is none).
    SavePickerRequest PickerRequest(const QString& caption, int gameCode = -1) const;
    // Where the folder of the last package is kept between runs.
    void SetSettingsFile(const QString& file) { settingsFile_ = file; }

    // Refuses an empty or too long list with a message and shows no picker; otherwise
    // asks for the target once the current event is done (so the question overlay starts
    // to fade first) and starts a build of the game's package of `type`. Does nothing
    // while a build runs or after Shutdown().
    void MakePackage(int gameCode, PackageType type, const QString& pickerCaption);

    // cancel() (LongTask) asks a running build to stop; it removes its temporary file on the
    // way out, and an earlier package at the target stays as it was.
    // The window is closing: a running build is asked to stop, and no picker opens any more.
    void Shutdown();
    // Waits for a running build to end and tells its outcome at once (nothing if cancelled),
    // instead of when the worker's end arrives through the event loop.
    void WaitAndFinish();

signals:
    // After the outcome is shown; for observers such as tests.
    void finished(BuildOutcome outcome, const QString& message);

protected:
    void RequestStop() override;

private:
    struct Job;

    void AskForTargetAndBuild(int gameCode, PackageType type, const QString& pickerCaption);
    void Start(int gameCode, PackageType type, const QString& targetPath);
    void ShowProgress(std::size_t track, std::size_t trackCount, const QString& name, double fraction);
    void Finish(std::uint64_t serial);

    const StationListModel& list_;
    InfoDialog inform_;
    SavePicker picker_;
    SavedNotice savedNotice_;
    bool shutDown_ = false;

    std::uint64_t serial_ = 0; // tells a late result of an earlier build from the current one
    std::shared_ptr<Job> job_;
    QString settingsFile_;
    BackgroundJobs worker_{1}; // last: the build ends before the rest goes
};
