/*
 * Saves the list through a single-shot timer that each model change restarts once started, so a
 * burst of changes leads to one save 700 ms after its last change. ListWriter hands snapshots to a
 * one-worker job queue, and a snapshot handed over while a queued job has not yet taken the
 * previous one replaces it. TerminationSignals turns SIGTERM and SIGHUP into the received signal
 * on the object's thread through a non-blocking pipe that a socket notifier watches.
 */
#include "app/list/ListAutosave.h"

#include <QAbstractItemModel>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

ListAutosave::ListAutosave(const QAbstractItemModel& list, std::function<void()> save, int notEditRole,
                           QObject* parent)
    : QObject(parent), save_(std::move(save)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { save_(); });
    connect(&list, &QAbstractItemModel::rowsInserted, this, &ListAutosave::Changed);
    connect(&list, &QAbstractItemModel::rowsRemoved, this, &ListAutosave::Changed);
    connect(&list, &QAbstractItemModel::rowsMoved, this, &ListAutosave::Changed);
    connect(&list, &QAbstractItemModel::dataChanged, this,
            [this, notEditRole](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // A negative notEditRole counts every dataChanged as an edit, and so does an empty
                // roles list.
                if (notEditRole < 0 || !roles.contains(notEditRole)) {
                    Changed();
                }
            });
    connect(&list, &QAbstractItemModel::modelReset, this, &ListAutosave::Changed);
}

void ListAutosave::Start() {
    started_ = true;
}

void ListAutosave::Stop() {
    started_ = false;
    timer_.stop();
}

void ListAutosave::Changed() {
    if (started_) {
        // start() on a running timer restarts it, so each change pushes the save back by kDelayMs.
        timer_.start();
    }
}

ListWriter::ListWriter() = default;

ListWriter::~ListWriter() {
    Wait(); // a list handed over is written, even by a window that goes without closing
}

void ListWriter::Write(Snapshot list) {
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        // If a snapshot is still waiting, the job already queued will swap in this newer one, so
        // no second job is run.
        queued = newest_.has_value(); // a job is queued and will take this one
        newest_ = std::move(list);
    }
    if (!queued) {
        jobs_.Run([this](const BackgroundJobs::StopFlag&) { WriteNewest(); });
    }
}

void ListWriter::WriteNewest() {
    std::optional<Snapshot> list;
    {
        std::lock_guard lock(mutex_);
        // Leaves newest_ empty, so the next Write queues a job of its own, which the single worker
        // runs after this write.
        list.swap(newest_);
    }
    if (!list) {
        return;
    }
    if (hook_) {
        hook_();
    }
    const SaveOutcome outcome = WriteStationList(list->path, list->tracks, list->symbols, list->kept);
    if (!outcome.saved) {
        std::fprintf(stderr, "%s\n", outcome.error.c_str());
    }
}

void ListWriter::Wait() {
    jobs_.Wait();
}

namespace {

int g_signalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int signal) {
    // Kept so that the write cannot change errno for the code the signal interrupted.
    const int saved = errno;
    const char number = static_cast<char>(signal);
    (void)!::write(g_signalPipe[1], &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // The pipe is made once per process; non-blocking, so the handler never blocks on a full pipe
    // and the read loop ends once it is drained.
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char number = 0;
        // One activation may follow several signals, so every byte waiting is read.
        while (::read(g_signalPipe[0], &number, 1) == 1) {
            emit received(number);
        }
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}
