#pragma once

#include "app/shell/Fade.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Work that runs for a while behind the progress overlay, which shows what the task
// reports here and offers Cancel: the overlay works for any such task.
class LongTask : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A task of the window")
    Q_PROPERTY(Fade* fade READ fade CONSTANT)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool cancelling READ cancelling NOTIFY busyChanged)
    Q_PROPERTY(QString trackName READ trackName NOTIFY progressChanged)
    Q_PROPERTY(QString trackText READ trackText NOTIFY progressChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)

public:
    explicit LongTask(QString heading, QObject* parent = nullptr);

    // The overlay's Cancel: asks the task to stop; it ends (and the overlay goes) once
    // the work has wound down.
    Q_INVOKABLE void cancel();

    Fade* fade() { return &fade_; }
    Fade& ProgressFade() { return fade_; }
    QString heading() const { return heading_; }
    bool busy() const { return busy_; }
    bool cancelling() const { return cancelling_; }
    QString trackName() const { return trackName_; }
    QString trackText() const { return trackText_; }
    double progress() const { return progress_; }

signals:
    void busyChanged();
    void progressChanged();

protected:
    // What stopping means for the task; called once per run.
    virtual void RequestStop() = 0;
    // Shows the overlay (busy) or hides it (idle).
    void SetBusy(bool value);
    // What is being worked on, "Track 2 of 9" and the fraction done (0 to 1).
    void SetProgress(const QString& name, const QString& text, double fraction);

private:
    Fade fade_{false};
    QString heading_;
    bool busy_ = false;
    bool cancelling_ = false;
    QString trackName_;
    QString trackText_;
    double progress_ = 0.0;
};
