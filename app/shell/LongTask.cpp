/*
 * Base class for tasks shown behind the progress overlay. SetBusy shows or hides the overlay's
 * fade, cancel marks the task as cancelling and calls the subclass's RequestStop, and SetProgress
 * stores the values the overlay displays.
 */
#include "app/shell/LongTask.h"

#include <QtGlobal>
#include <utility>

LongTask::LongTask(QString heading, QObject* parent) : QObject(parent), heading_(std::move(heading)) {}

void LongTask::cancel() {
    // This guard ignores cancel when the task is idle or already stopping, so RequestStop runs at
    // most once per run.
    if (!busy_ || cancelling_) {
        return;
    }
    cancelling_ = true;
    emit busyChanged();
    RequestStop();
}

void LongTask::SetBusy(bool value) {
    if (busy_ == value) {
        return;
    }
    busy_ = value;
    // Both starting and ending a run clear the cancelling state, so the next run can be cancelled
    // again.
    cancelling_ = false;
    if (busy_) {
        fade_.Show();
    } else {
        fade_.Hide();
    }
    emit busyChanged();
}

void LongTask::SetProgress(const QString& name, const QString& text, double fraction) {
    trackName_ = name;
    trackText_ = text;
    // Out-of-range fractions are clamped: 1.3 becomes 1.0 and -0.2 becomes 0.0.
    progress_ = qBound(0.0, fraction, 1.0);
    emit progressChanged();
}
