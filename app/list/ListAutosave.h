#pragma once

#include "app/work/BackgroundJobs.h"
#include "stationlist/core/StationListFile.h"

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemModel;

// Saves the station list shortly after every change, so that a logout, a lost display
// or a killed process costs at most the last moment's edit. Changes that come in a burst
// (a batch of files, "Copy volume to all") are saved once, when the burst is over.
class ListAutosave : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 700;

    // A change of the rows whose roles include `notEditRole` is no edit of the user's (a
    // track's check filling in its row) and saves nothing by itself.
    ListAutosave(const QAbstractItemModel& list, std::function<void()> save, int notEditRole = -1,
                 QObject* parent = nullptr);

    // Nothing is saved before Start(): the list must have been loaded first.
    void Start();
    // Nothing is saved any more: the list was saved at closing and its lock released.
    void Stop();

private:
    void Changed();

    std::function<void()> save_;
    QTimer timer_;
    bool started_ = false;
};

// Writes the station list on a worker of its own, one write after another, so that saving
// as the user goes never holds the window for a slow drive (a flush to a USB stick, a
// network share). A write not yet begun gives way to a newer one: only the newest list
// matters.
class ListWriter {
public:
    struct Snapshot {
        std::filesystem::path path;
        std::vector<ListEntry> tracks;
        NumberSymbols symbols;
        KeptListContent kept;
    };

    ListWriter();
    ~ListWriter();
    ListWriter(const ListWriter&) = delete;
    ListWriter& operator=(const ListWriter&) = delete;

    // Writes `list` after the writes before it; returns at once. Failures go to the terminal:
    // the file keeps the previous list, and closing saves (and asks) anyway.
    void Write(Snapshot list);
    // Waits until every list handed over is written: before the list is written at closing,
    // and before another start may take the list.
    void Wait();

    // For tests: runs on the worker before each write (a drive that answers slowly).
    void SetWriteHook(std::function<void()> hook) { hook_ = std::move(hook); }

private:
    void WriteNewest();

    BackgroundJobs jobs_{1};
    std::mutex mutex_;
    std::optional<Snapshot> newest_; // handed over and not yet begun
    std::function<void()> hook_;
};

// SIGTERM and SIGHUP (logout, `kill`, a closed terminal) arrive as a Qt signal on the
// window's thread: the handler only writes the signal's number into a pipe, and the
// event loop does the rest, where saving is safe.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signal);
};
