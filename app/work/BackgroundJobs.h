#pragma once

#include "app/work/HandOver.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

// How the window runs work off its own thread: one pool of threads per kind of work, each
// job a function that gets a stop flag to check between chunks (a packet, a piece of a
// file) and ends soon after it is set. Jobs never touch the window's objects: they hand
// their results back with Post, which runs a function on the receiver's thread through the
// event queue (and drops it when the receiver is gone).
//
// Stop sets the flag of every job, running or queued, and refuses new ones; the destructor
// stops and waits for every job, so no thread outlives its owner. A job that throws is
// caught on its thread and reported through the failure handler on the owner's thread.
class BackgroundJobs : public QObject {
    Q_OBJECT

public:
    using StopFlag = std::atomic_bool;
    using Job = std::function<void(const StopFlag& stop)>;

    // `threads` 0: every core but one (at least one).
    explicit BackgroundJobs(int threads = 0, QObject* parent = nullptr);
    ~BackgroundJobs() override;

    BackgroundJobs(const BackgroundJobs&) = delete;
    BackgroundJobs& operator=(const BackgroundJobs&) = delete;

    // Queues a job; false once stopped. Jobs start in the order they are queued. Throws
    // (and queues nothing) when the job cannot be queued.
    bool Run(Job job);

    // How many jobs may run at once from now on (running ones are not interrupted).
    void SetThreads(int threads);
    int Threads() const;

    // Sets the stop flag of every job and refuses new ones; returns at once.
    void Stop();
    bool Stopped() const { return stopped_; }
    // Waits up to `msecs` (negative: without limit) for every job to end; true when all did.
    bool Wait(int msecs = -1);

    // Jobs queued or running.
    int Pending() const { return pending_->load(); }

    // What a job that threw said, on this object's thread.
    void SetFailureHandler(std::function<void(const std::string& what)> handler) {
        onFailure_ = std::move(handler);
    }

    // Every core but one, at least one.
    static int DefaultThreads();

signals:
    // Every queued job has ended.
    void idle();

private:
    void Start(Job job);

    QThreadPool pool_;
    std::shared_ptr<StopFlag> stop_ = std::make_shared<StopFlag>(false);
    std::shared_ptr<std::atomic_int> pending_ = std::make_shared<std::atomic_int>(0);
    bool stopped_ = false;
    std::function<void(const std::string&)> onFailure_;
};

// Runs `function` on `receiver`'s thread through its event queue, unless the receiver is
// gone by then. Safe to call from any thread.
template <typename Function> void Post(QObject* receiver, Function function) {
    QMetaObject::invokeMethod(
        receiver, HandOver([guard = QPointer<QObject>(receiver), function = std::move(function)]() mutable {
            if (guard)
                function();
        }),
        Qt::QueuedConnection);
}
