/*
 * Keeps the three values a panel binds to. Show sets all of them at once. Hide turns off the
 * controls and drops the opacity at once, but it leaves the panel visible until hideTimer_ fires.
 * This lets the fade-out play before the panel leaves hit testing.
 */
#include "app/shell/Fade.h"

Fade::Fade(bool shown, QObject* parent)
    : QObject(parent), controlsEnabled_(shown), visible_(shown), opacity_(shown ? 1.0 : 0.0) {
    hideTimer_.setSingleShot(true);
    hideTimer_.setTimerType(Qt::PreciseTimer);
    hideTimer_.setInterval(kHideDelayMs);
    // Only visibility changes when the timer fires. Show stops the timer, so a panel shown again
    // in time stays visible.
    connect(&hideTimer_, &QTimer::timeout, this, [this] { SetVisible(false); });
}

void Fade::Show() {
    // A hide still pending would make the panel vanish right after it came back.
    hideTimer_.stop();
    SetControlsEnabled(true);
    SetVisible(true);
    SetOpacity(1.0);
}

void Fade::Hide() {
    SetControlsEnabled(false);
    SetOpacity(0.0);
    hideTimer_.start();
}

void Fade::SetControlsEnabled(bool value) {
    if (controlsEnabled_ != value) {
        controlsEnabled_ = value;
        emit controlsEnabledChanged();
    }
}

void Fade::SetVisible(bool value) {
    if (visible_ != value) {
        visible_ = value;
        emit visibleChanged();
    }
}

void Fade::SetOpacity(qreal value) {
    if (opacity_ != value) {
        opacity_ = value;
        emit opacityChanged();
    }
}
