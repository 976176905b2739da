/*
 * Runs the closing actions in kOrder from next_. A holding step stays recorded, so Resume,
 * Continue or Abandon can pick up from there.
 */
#include "app/shell/ClosingSequence.h"

namespace {

std::size_t IndexOf(ClosingSequence::Step step) {
    for (std::size_t i = 0; i < ClosingSequence::kOrder.size(); ++i) {
        if (ClosingSequence::kOrder[i] == step) {
            return i;
        }
    }
    // A step not found in kOrder falls back to index 0.
    return 0;
}

} // namespace

void ClosingSequence::Set(Step step, Action action) {
    actions_[IndexOf(step)] = std::move(action);
}

bool ClosingSequence::Run(bool ask) {
    // A call made while a step runs is no new run; it only reports whether the sequence has ended.
    if (running_) {
        return Ended();
    }
    held_ = false;
    return RunFrom(ask);
}

bool ClosingSequence::Resume() {
    if (!held_ || running_) {
        return Ended();
    }
    held_ = false;
    return RunFrom(false);
}

bool ClosingSequence::Continue() {
    if (!held_ || running_) {
        return Ended();
    }
    held_ = false;
    // The held step is passed over and counted as done.
    ++next_;
    return RunFrom(false);
}

void ClosingSequence::Abandon() {
    // Has no effect during a run or after the end; otherwise the next Run starts again from the
    // first step.
    if (running_ || Ended()) {
        return;
    }
    held_ = false;
    next_ = 0;
}

bool ClosingSequence::RunFrom(bool ask) {
    running_ = true;
    while (next_ < kOrder.size()) {
        // Counted as done while it runs: the last step closes the window, and the close
        // event it sends finds the sequence ended.
        const std::size_t step = next_++;
        // A step without an action is passed over.
        if (actions_[step] && actions_[step](ask) == Next::Hold) {
            // next_ is put back, so the held step runs again on Resume.
            next_ = step;
            held_ = true;
            running_ = false;
            return false;
        }
    }
    running_ = false;
    return true;
}
