#include "app/shell/Overlays.h"

#include <utility>

Overlays::Overlays(QObject* parent) : QObject(parent) {}

void Overlays::OpenInfoDialog(const QString& heading, const QString& text) {
    OpenInfoDialog(heading, text, QString(), nullptr);
}

void Overlays::OpenInfoDialog(const QString& heading, const QString& text, const QString& actionCaption,
                              std::function<void()> action) {
    infoHeading_ = heading;
    infoText_ = text;
    infoActionCaption_ = action ? actionCaption : QString();
    infoAction_ = std::move(action);
    emit infoChanged();
    info_.Show();
}

void Overlays::CloseInfo() {
    info_.Hide();
}

void Overlays::RunInfoAction() {
    if (!info_.controlsEnabled()) {
        return;
    }
    if (infoAction_) {
        infoAction_();
    }
    info_.Hide();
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
    ++questionSerial_;
    ask_.Hide();
}
