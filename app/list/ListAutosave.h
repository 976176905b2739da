#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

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
