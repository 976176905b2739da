#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class StationListModel;
struct ListEntry;

// The loudness of every track: each track that enters the list without a known loudness is
// measured on background threads (a file once, however often it is listed, and never again
// in a run), the result goes into the track's record, where the tooltip shows it and the list
// file keeps it. "Even out loudness" then sets every volume from it.
class LoudnessController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MainWindow")
    // The rows whose loudness is being measured (or waits its turn), in rising order.
    // The rows being measured, for the layout: a JavaScript array there.
    Q_PROPERTY(QVariant measuringRows READ measuringRowList NOTIFY measuringRowsChanged)

public:
    // Stores new records at their positions as one change the user can take back.
    using Store = std::function<void(const std::vector<std::pair<int, ListEntry>>& records)>;

    // `list` must outlive the controller. `threads` 0: about half the processor's cores.
    explicit LoudnessController(StationListModel& list, unsigned threads = 0, QObject* parent = nullptr);
    ~LoudnessController() override; // waits only for the measurements already running

    // No measuring from now on (the window is closing): queued files are dropped; those
    // being measured end on their own. Returns at once.
    void Stop();

    QList<int> measuringRows() const;
    QVariant measuringRowList() const;
    bool Measuring() const { return !pending_.empty(); }

    // How "Even out loudness" stores its volumes, so that they can be undone; plain
    // stores into the list until then.
    void SetStore(Store store) { store_ = std::move(store); }

    // Sets every track's volume from its loudness (LevelledVolume); a track whose loudness
    // is not known (still measuring, silent, or undecodable) keeps its volume. False when
    // nothing changed.
    bool EvenOut();

signals:
    void measuringRowsChanged();
    // One file has been measured (or found unmeasurable).
    void measured();

private:
    void Queue(int first, int last);
    void Work();
    void Finish(const std::string& path, std::optional<double> lufs, const std::string& stamp);

    StationListModel& list_;
    Store store_;
    // Files measured in this run, silent and undecodable ones too, with the stamp of the
    // file that was measured (a file replaced since is measured again).
    struct Known {
        std::optional<double> lufs;
        std::string stamp;
    };
    std::map<std::string, Known> known_;
    std::set<std::string> pending_; // queued or being measured

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};
