#include "app/work/BackgroundJobs.h"

#include <QThread>
#include <algorithm>
#include <exception>
#include <optional>

BackgroundJobs::BackgroundJobs(int threads, QObject* parent) : QObject(parent) {
    SetThreads(threads);
    // Threads stay a while for the next job, but not so long that an idle window keeps them.
    pool_.setExpiryTimeout(5000);
}

BackgroundJobs::~BackgroundJobs() {
    Stop();
    pool_.clear();
    pool_.waitForDone();
}

int BackgroundJobs::DefaultThreads() {
    return std::max(1, QThread::idealThreadCount() - 1);
}

void BackgroundJobs::SetThreads(int threads) {
    pool_.setMaxThreadCount(threads > 0 ? threads : DefaultThreads());
}

int BackgroundJobs::Threads() const {
    return pool_.maxThreadCount();
}

bool BackgroundJobs::Run(Job job) {
    if (stopped_)
        return false;
    ++*pending_;
    // The job holds what it needs by value: the pool may outlive a queued lambda's owner only
    // until the destructor's wait, and the stop flag and counter outlive both.
    try {
        Start(std::move(job));
    } catch (...) {
        --*pending_; // not queued (out of memory, no thread): nothing will count it down
        throw;
    }
    return true;
}

void BackgroundJobs::Start(Job job) {
    auto task = TaskHandedOver(
        [this, job = std::move(job), stop = stop_, pending = pending_, guard = QPointer<QObject>(this)] {
            std::optional<std::string> failure; // a job may throw with an empty text
            if (!stop->load()) {
                try {
                    job(*stop);
                } catch (const std::exception& e) {
                    failure = e.what();
                } catch (...) {
                    failure = "unknown failure";
                }
            }
            const bool last = --*pending == 0;
            if (failure || last) {
                Post(guard.data(), [this, failure, last] {
                    if (failure && onFailure_)
                        onFailure_(*failure);
                    if (last)
                        emit idle();
                });
            }
        });
    pool_.start(task.get());
    // The pool's once queued: it deletes the task after its run, or when it is cleared.
    static_cast<void>(task.release());
}

void BackgroundJobs::Stop() {
    stopped_ = true;
    stop_->store(true);
}

bool BackgroundJobs::Wait(int msecs) {
    return pool_.waitForDone(msecs);
}
