#pragma once

#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <memory>
#include <type_traits>
#include <utility>

// What one thread hands to another through Qt, made visible to ThreadSanitizer.
//
// Qt's locks and event queue live in the Qt libraries, which are not built with the
// sanitizer: it does not see that a task given to a pool, or a call queued to an object on
// another thread, is written before the other thread reads it, and it would report every
// such call as a race. The three hand-offs below mark the storage of what they hand over
// as released once it is written (and again once it ran) and acquire it before it runs or
// is destroyed: exactly the order that the pool and the queue guarantee. Whatever the
// function does with other data is still checked in full.
//
//   HandOver       a function for a queued call (Post, and the call below);
//   TaskHandedOver a task for a QThreadPool;
//   CallAndWait    a call on another thread's object that the caller waits for.
//
// Outside a ThreadSanitizer build the marks compile to nothing and HandOver returns the
// function itself.

#if defined(__SANITIZE_THREAD__)
#define WAVELORE_HAND_OVER_MARKS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WAVELORE_HAND_OVER_MARKS 1
#endif
#endif

#ifdef WAVELORE_HAND_OVER_MARKS
#include <sanitizer/tsan_interface.h>
#endif

namespace handover {

// On the giving thread, after the last write of what `token` stands for.
inline void Released([[maybe_unused]] const void* token) {
#ifdef WAVELORE_HAND_OVER_MARKS
    __tsan_release(const_cast<void*>(token));
#endif
}

// On the taking thread, before the first read of what `token` stands for.
inline void Acquired([[maybe_unused]] const void* token) {
#ifdef WAVELORE_HAND_OVER_MARKS
    __tsan_acquire(const_cast<void*>(token));
#endif
}

#ifdef WAVELORE_HAND_OVER_MARKS
// A function whose storage is released after each time it is written and acquired before
// it is used. A queued call's holder constructs it last (it is the holder's one member), so
// the release follows the holder's own writes as well.
template <typename Function> class Marked {
public:
    explicit Marked(Function function) : function_(std::move(function)) { Released(this); }
    Marked(const Marked& other) : function_(other.function_) { Released(this); }
    Marked(Marked&& other) noexcept(std::is_nothrow_move_constructible_v<Function>)
        : function_(std::move(other.function_)) {
        Released(this);
    }
    Marked& operator=(const Marked&) = delete;
    Marked& operator=(Marked&&) = delete;
    // A call that is dropped (its receiver gone, the pool cleared) is destroyed unrun.
    ~Marked() { Acquired(this); }

    // Released again once it ran: the holder may be destroyed on yet another thread (a
    // blocking call's holder goes on the caller's).
    decltype(auto) operator()() {
        Acquired(this);
        const ReleaseOnReturn release{this};
        return function_();
    }

private:
    struct ReleaseOnReturn {
        const void* token;
        ~ReleaseOnReturn() { Released(token); }
    };
    Function function_;
};
#endif

} // namespace handover

// `function`, ready to be handed to another thread by a pool or a queued call.
template <typename Function> auto HandOver(Function function) {
#ifdef WAVELORE_HAND_OVER_MARKS
    return handover::Marked<Function>(std::move(function));
#else
    return function;
#endif
}

// `function` as a task for a thread pool (deleted by the pool once it ran): the task is
// released once it is made and acquired when it runs or is deleted.
template <typename Function> std::unique_ptr<QRunnable> TaskHandedOver(Function function) {
    class Task final : public QRunnable {
    public:
        explicit Task(Function function) : function_(std::move(function)) {}
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;
        Task(Task&&) = delete;
        Task& operator=(Task&&) = delete;
        ~Task() override { handover::Acquired(this); }
        void run() override {
            handover::Acquired(this);
            function_();
            handover::Released(this);
        }

    private:
        Function function_;
    };
    auto task = std::make_unique<Task>(std::move(function));
    handover::Released(task.get());
    return task;
}

// Runs `function` on `receiver`'s thread and waits for it; the caller must be on another
// thread, whose event loop the receiver's thread never waits for. What the function wrote
// is visible to the caller afterwards.
template <typename Function> void CallAndWait(QObject* receiver, Function function) {
    const char done = 0; // stands for everything the function wrote
    QMetaObject::invokeMethod(receiver, HandOver([&function, &done] {
                                  function();
                                  handover::Released(&done);
                              }),
                              Qt::BlockingQueuedConnection);
    handover::Acquired(&done);
}
