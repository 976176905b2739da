// Handing work and results from one thread to another: what arrives, where and in which
// order. Under ThreadSanitizer a hand-off it cannot follow fails these tests; they run with
// Qt's own event loop (not GLib's), whose wake-up it does not mistake for the hand-off.
#include "app/work/HandOver.h"

#include "app/work/BackgroundJobs.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Waits without telling ThreadSanitizer that anything was handed over (a relaxed load
// orders nothing); gives up after a generous while.
void SpinUntil(const std::atomic_bool& flag) {
    QElapsedTimer watchdog;
    watchdog.start();
    while (!flag.load(std::memory_order_relaxed) && watchdog.elapsed() < 10'000) {
    }
}

// Queues a call of the window's own that keeps it busy until `until` is set, and sets `busy`
// once it has started: what is posted meanwhile is taken in the same pass, unwoken.
void KeepBusy(QObject* window, std::atomic_bool& busy, const std::atomic_bool& until,
              const std::function<void()>& atTheEnd = {}) {
    QMetaObject::invokeMethod(
        window,
        [&busy, &until, atTheEnd] {
            busy.store(true, std::memory_order_relaxed);
            SpinUntil(until);
            if (atTheEnd) {
                atTheEnd();
            }
        },
        Qt::QueuedConnection);
}

// The i-th result a job hands over: long enough to live on the heap.
std::string Result(int i) {
    return std::string(100, static_cast<char>('a' + i % 26)) + std::to_string(i);
}

} // namespace

class HandOverTest : public QObject {
    Q_OBJECT
private slots:
    void resultsPostedWhileTheWindowIsBusyArriveWholeAndInOrder();
    void aPostToAnObjectThatIsGoneRunsNothing();
    void callAndWaitRunsOnTheOtherThreadAndShowsWhatItWrote();
};

void HandOverTest::resultsPostedWhileTheWindowIsBusyArriveWholeAndInOrder() {
    constexpr int kResults = 20;
    BackgroundJobs jobs(1);
    std::atomic_bool busy{false};
    std::atomic_bool posted{false};
    std::vector<std::string> received;
    bool onWindowThread = true;
    KeepBusy(this, busy, posted);
    QObject* window = this;
    QThread* windowThread = thread();
    QVERIFY(jobs.Run([&, window, windowThread](const BackgroundJobs::StopFlag&) {
        SpinUntil(busy);
        for (int i = 0; i < kResults; ++i) {
            Post(window, [&, windowThread, text = Result(i)] {
                onWindowThread = onWindowThread && QThread::currentThread() == windowThread;
                received.push_back(text);
            });
        }
        posted.store(true, std::memory_order_relaxed);
    }));
    QTRY_COMPARE(received.size(), std::size_t{kResults});
    QVERIFY(onWindowThread);
    for (int i = 0; i < kResults; ++i) {
        QCOMPARE(received[i], Result(i));
    }
    QVERIFY(jobs.Wait(5000));
}

// The receiver goes while the call is queued: the call is dropped unrun (and destroyed on
// the window's thread, which saw none of its making).
void HandOverTest::aPostToAnObjectThatIsGoneRunsNothing() {
    BackgroundJobs jobs(1);
    std::atomic_bool busy{false};
    std::atomic_bool posted{false};
    auto* receiver = new QObject;
    bool ran = false;
    KeepBusy(this, busy, posted, [&receiver] {
        delete receiver;
        receiver = nullptr;
    });
    QVERIFY(jobs.Run([&, target = receiver](const BackgroundJobs::StopFlag&) {
        SpinUntil(busy);
        Post(target, [&ran, text = std::string(200, 'x')] { ran = !text.empty(); });
        posted.store(true, std::memory_order_relaxed);
    }));
    QTRY_VERIFY(receiver == nullptr);
    QVERIFY(jobs.Wait(5000));
    QCoreApplication::processEvents();
    QVERIFY(!ran);
}

void HandOverTest::callAndWaitRunsOnTheOtherThreadAndShowsWhatItWrote() {
    QThread other;
    QObject anchor;
    anchor.moveToThread(&other);
    other.start();
    QThread* ranOn = nullptr;
    std::vector<int> written;
    const std::vector<int> given{1, 2, 3};
    CallAndWait(&anchor, [&] {
        ranOn = QThread::currentThread();
        written = given;
        written.push_back(4);
    });
    QCOMPARE(ranOn, &other);
    QCOMPARE(written, (std::vector<int>{1, 2, 3, 4}));
    // Again on the same thread: the second call sees what the first wrote there.
    CallAndWait(&anchor, [&] { written.push_back(static_cast<int>(written.size()) + 1); });
    QCOMPARE(written.size(), std::size_t{5});
    other.quit();
    other.wait();
}

QTEST_GUILESS_MAIN(HandOverTest)
#include "HandOverTest.moc"
