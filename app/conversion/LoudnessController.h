#pragma once

#include "app/work/BackgroundJobs.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class StationListModel;
struct ListEntry;

// The loudness of every track: each track that enters the list without a known loudness is
// measured by background jobs (a file once, however often it is listed, and never again in a
// run), the result goes into the track's record, where the tooltip shows it and the list
// file keeps it. A track measured while it still has the volume a new track gets takes the
// levelled volume, as a converted track does. "Even out loudness" sets every volume from it.
//
// Measuring uses every core but one while the window is otherwise idle, and fewer while a
// track plays or a package is built or music is converted. Every measurement stops between
// two blocks of audio when asked (Shutdown), so closing never waits for a long track.
class LoudnessController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MainWindow")
    // Whether any track waits for its loudness.
    Q_PROPERTY(bool measuring READ Measuring NOTIFY measuringRowsChanged)
    // Changes with every change of the rows being measured (or waiting their turn): a row's
    // binding that reads it and calls isMeasuring is worked out again then.
    Q_PROPERTY(int measuringRevision READ measuringRevision NOTIFY measuringRowsChanged)

public:
    // Stores new records at their positions as one change the user can take back.
    using Store = std::function<void(const std::vector<std::pair<int, ListEntry>>& records)>;

    // What "Even out loudness" did, and why the tracks it left alone kept their volume.
    struct EvenOutResult {
        int changed = 0;
        int alreadyLevel = 0; // had the levelled volume already
        int measuring = 0;    // not measured yet
        int silent = 0;       // measured, but too quiet or too short for a level
        int unreadable = 0;   // the file could not be decoded (missing, damaged)
    };

    // `list` must outlive the controller. `threads` 0: every core but one, fewer while the
    // user plays or builds (SetForegroundWork); otherwise that many at all times.
    explicit LoudnessController(StationListModel& list, int threads = 0, QObject* parent = nullptr);
    ~LoudnessController() override; // stops every measurement and waits for it

    int measuringRevision() const { return revision_; }
    Q_INVOKABLE bool isMeasuring(int row) const;
    bool Measuring() const { return !pending_.empty(); }

    // Closing: asks every measurement to end (each does within a block of audio) and
    // starts no more; returns at once. Wait then waits up to `msecs` (negative: without
    // limit) for them; true when all ended.
    void Shutdown();
    bool Wait(int msecs = -1);

    // What else the user has the machine do; measuring makes room for it.
    void SetForegroundWork(bool playing, bool building);
    // How many measurements run at once now.
    int Threads() const { return jobs_.Threads(); }

    // How "Even out loudness" stores its volumes, so that they can be undone; plain
    // stores into the list until then.
    void SetStore(Store store) { store_ = std::move(store); }

    // Sets every track's volume from its loudness (LevelledVolume); a track whose loudness
    // is not known (still measuring, silent, or undecodable) keeps its volume.
    EvenOutResult EvenOut();
    // What the user is told after "Even out loudness".
    static QString Describe(const EvenOutResult& result);

signals:
    void measuringRowsChanged();
    // One file has been measured (or found unmeasurable).
    void measured();

private:
    // What a measurement found: a level, or nothing with the reason (empty: silent).
    struct Measurement {
        std::optional<double> lufs;
        std::string error;
        std::string stamp; // of the file that was measured (LoudnessStamp)
    };

    void Queue(int first, int last);
    void Finish(const std::string& key, const Measurement& measurement);
    void RowsChanged();
    // What the measurement of a track is filed under.
    static const std::string& Key(const ListEntry& entry);

    StationListModel& list_;
    Store store_;
    const bool fixedThreads_;
    // Files measured in this run, silent and undecodable ones too.
    std::map<std::string, Measurement> known_;
    std::set<std::string> pending_; // queued or being measured
    int revision_ = 0;
    BackgroundJobs jobs_;
};
