#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

// What closing the window does, in this order and nowhere else:
//
//   1. Build     a package build still running is asked about ("Stop and close?"); the
//                answer stops it, or the window stays.
//   2. Playback  listening stops.
//   3. Work      conversions and loudness measuring stop.
//   4. Save      the station list is written (a failure asks where else to save it).
//   5. Clean     converted copies of removed tracks that the list no longer names are
//                deleted: no undo outlives the window.
//   6. Lock      the list's lock is released, so a new start is never refused by a
//                program that is only winding down.
//   7. Quit      the window goes, and with it the program.
//
// Each step is an action that either goes on or holds the sequence (it asked a question).
// The answer resumes it (the held step runs again, asking nothing), continues after it (the
// held step counts as done) or abandons closing (the window stays; the next close starts
// from the first step again). Steps never run twice in one closing, and nothing runs once
// the sequence has ended.
class ClosingSequence {
public:
    enum class Step { Build, Playback, Work, Save, Clean, Lock, Quit };
    static constexpr std::array<Step, 7> kOrder{Step::Build, Step::Playback, Step::Work, Step::Save,
                                                Step::Clean, Step::Lock,     Step::Quit};

    enum class Next { Go, Hold };
    // `ask` is false when nobody is left to answer (the session ends, a signal, an answer
    // already given): the step then decides alone.
    using Action = std::function<Next(bool ask)>;

    void Set(Step step, Action action);

    // Closing was asked for: runs the steps from the first one not yet done. True when the
    // sequence has ended (the window may go).
    bool Run(bool ask);
    // The held step's question was answered so that closing goes on: it runs again without
    // asking, then the rest.
    bool Resume();
    // The held step is settled by its answer: the rest runs.
    bool Continue();
    // The answer keeps the window open.
    void Abandon();

    std::optional<Step> Held() const { return held_ ? std::optional<Step>(kOrder[next_]) : std::nullopt; }
    bool Ended() const { return next_ == kOrder.size(); }

private:
    bool RunFrom(bool ask);

    std::array<Action, kOrder.size()> actions_;
    std::size_t next_ = 0; // the first step not yet done
    bool held_ = false;
    bool running_ = false; // a step's action closes the window again: that is no new run
};
