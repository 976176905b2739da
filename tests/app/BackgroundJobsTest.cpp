// The window's pool of background jobs: stopping, failures, and the end of its owner.
#include "app/work/BackgroundJobs.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// A job that works in small chunks until it is told to stop.
struct Looping {
    std::shared_ptr<std::atomic_int> started = std::make_shared<std::atomic_int>(0);
    std::shared_ptr<std::atomic_int> ended = std::make_shared<std::atomic_int>(0);

    BackgroundJobs::Job operator()() const {
        return [started = started, ended = ended](const BackgroundJobs::StopFlag& stop) {
            ++*started;
            while (!stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ++*ended;
        };
    }
};

} // namespace

class BackgroundJobsTest : public QObject {
    Q_OBJECT
private slots:
    void stopEndsRunningJobsAndSkipsQueuedOnes();
    void aThrowingJobIsReportedOnTheOwnersThread_data();
    void aThrowingJobIsReportedOnTheOwnersThread();
    void destructorWaitsForRunningJobs();
    void idleOnceEveryJobHasEnded();
};

// Stop sets every job's flag: running ones end at their next check, queued ones never start,
// and nothing new is taken.
void BackgroundJobsTest::stopEndsRunningJobsAndSkipsQueuedOnes() {
    BackgroundJobs jobs(2);
    Looping loop;
    for (int i = 0; i < 6; ++i) {
        QVERIFY(jobs.Run(loop()));
    }
    QTRY_COMPARE(loop.started->load(), 2);
    jobs.Stop();
    QVERIFY(jobs.Stopped());
    QVERIFY(!jobs.Run(loop()));
    // Generous: the jobs check their flag every millisecond.
    QVERIFY(jobs.Wait(5000));
    QCOMPARE(loop.started->load(), 2);
    QCOMPARE(loop.ended->load(), 2);
    QCOMPARE(jobs.Pending(), 0);
}

void BackgroundJobsTest::aThrowingJobIsReportedOnTheOwnersThread_data() {
    QTest::addColumn<bool>("standardException");
    QTest::addColumn<QString>("reported");
    QTest::newRow("std::exception") << true << QStringLiteral("disk on fire");
    QTest::newRow("anything else") << false << QStringLiteral("unknown failure");
}

// A job that throws takes neither its thread nor the program down: what it said arrives on
// the owner's thread, and the jobs after it still run.
void BackgroundJobsTest::aThrowingJobIsReportedOnTheOwnersThread() {
    QFETCH(bool, standardException);
    QFETCH(QString, reported);
    BackgroundJobs jobs(1);
    QStringList failures;
    bool onOwnersThread = true;
    jobs.SetFailureHandler([&](const std::string& what) {
        onOwnersThread = onOwnersThread && QThread::currentThread() == thread();
        failures << QString::fromStdString(what);
    });
    std::atomic_bool after{false};
    QVERIFY(jobs.Run([standardException](const BackgroundJobs::StopFlag&) {
        if (standardException) {
            throw std::runtime_error("disk on fire");
        }
        throw 42;
    }));
    QVERIFY(jobs.Run([&after](const BackgroundJobs::StopFlag&) { after = true; }));
    QTRY_COMPARE(failures, QStringList{reported});
    QVERIFY(onOwnersThread);
    QVERIFY(jobs.Wait(5000));
    QVERIFY(after);
}

// The owner going away stops its jobs and waits for them: no job outlives the objects it
// reports to.
void BackgroundJobsTest::destructorWaitsForRunningJobs() {
    Looping loop;
    {
        BackgroundJobs jobs(3);
        for (int i = 0; i < 5; ++i) {
            QVERIFY(jobs.Run(loop()));
        }
        QTRY_COMPARE(loop.started->load(), 3);
    }
    QCOMPARE(loop.ended->load(), loop.started->load());
    QCOMPARE(loop.started->load(), 3);
}

void BackgroundJobsTest::idleOnceEveryJobHasEnded() {
    BackgroundJobs jobs(2);
    QSignalSpy idle(&jobs, &BackgroundJobs::idle);
    std::atomic_int done{0};
    std::atomic_bool go{false}; // none ends before all are queued
    for (int i = 0; i < 4; ++i) {
        QVERIFY(jobs.Run([&done, &go](const BackgroundJobs::StopFlag&) {
            while (!go) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ++done;
        }));
    }
    go = true;
    QTRY_COMPARE(idle.count(), 1);
    QCOMPARE(done.load(), 4);
    QCOMPARE(jobs.Pending(), 0);
}

QTEST_GUILESS_MAIN(BackgroundJobsTest)
#include "BackgroundJobsTest.moc"
