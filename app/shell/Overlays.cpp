/*
 * Keeps the text and pending actions of the information and question overlays and shows or hides
 * their fades. Opening a message or a question bumps a serial counter, and after an action runs
 * the overlay is hidden only if that serial is unchanged. This keeps visible any message or
 * question the action opened itself. Answer and Withdraw both empty the pending actions, so each
 * question runs at most one action.
 */
#include "app/shell/Overlays.h"

#include <QClipboard>
#include <QGuiApplication>
#include <utility>

Overlays::Overlays(QObject* parent) : QObject(parent) {}

void Overlays::OpenInfoDialog(const QString& heading, const QString& text) {
    OpenInfoDialog(heading, text, QString(), nullptr);
}

void Overlays::OpenInfoDialog(const QString& heading, const QString& text, const QString& actionCaption,
                              std::function<void()> action) {
    infoHeading_ = heading;
    infoText_ = text;
    // With no action the caption is dropped, so the layout shows no second button that would do
    // nothing.
    infoActionCaption_ = action ? actionCaption : QString();
    infoAction_ = std::move(action);
    // A plain message never inherits the previous message's copyable text; OpenCopyableInfo sets
    // it after this call and emits again.
    infoCopyable_.clear();
    ++infoSerial_;
    emit infoChanged();
    info_.Show();
}

void Overlays::OpenCopyableInfo(const QString& heading, const QString& text, const QString& copyable) {
    OpenInfoDialog(heading, text);
    infoCopyable_ = copyable;
    emit infoChanged();
}

void Overlays::CopyInfoText() {
    if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard && !infoCopyable_.isEmpty()) {
        clipboard->setText(infoCopyable_);
    }
}

void Overlays::CloseInfo() {
    info_.Hide();
}

void Overlays::RunInfoAction() {
    // A click is ignored while the info fade reports its controls as disabled.
    if (!info_.controlsEnabled()) {
        return;
    }
    // The action may show a message of its own (that it did not work): that one stays.
    const std::function<void()> action = infoAction_;
    const quint64 serial = infoSerial_;
    if (action) {
        action();
    }
    if (serial == infoSerial_) {
        info_.Hide();
    }
}

void Overlays::OpenAskDialog(const QString& heading, const QString& question, const QString& yesCaption,
                             const QString& noCaption, std::function<void()> yes, std::function<void()> no,
                             bool cancellable) {
    askHeading_ = heading;
    askCancellable_ = cancellable;
    askQuestion_ = question;
    yesCaption_ = yesCaption;
    noCaption_ = noCaption;
    emit askChanged();
    yesAction_ = std::move(yes);
    noAction_ = std::move(no);
    ++questionSerial_;
    ask_.Show();
}

void Overlays::Answer(const QString& tag) {
    // The slots are emptied before the action runs: an action may ask a new question,
    // and that question's actions must survive this answer.
    std::function<void()> yes = std::exchange(yesAction_, nullptr);
    std::function<void()> no = std::exchange(noAction_, nullptr);
    const quint64 serial = questionSerial_;
    // Tag "0" with no no-action set runs nothing and only hides the overlay.
    if (tag == QLatin1String("0") && no) {
        no();
    }
    if (tag == QLatin1String("1") && yes) {
        yes();
    }
    if (serial == questionSerial_) {
        ask_.Hide();
    }
}

void Overlays::Withdraw() {
    yesAction_ = nullptr;
    noAction_ = nullptr;
    // Bumping the serial keeps an Answer whose action called Withdraw from hiding a question asked
    // afterwards.
    ++questionSerial_;
    ask_.Hide();
}
