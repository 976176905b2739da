#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The show/hide state of one faded panel (a screen or an overlay). The panel binds its
// visibility, opacity and the enabled state of its controls to it and animates opacity
// changes itself.
class Fade : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MainWindow")
    Q_PROPERTY(bool controlsEnabled READ controlsEnabled NOTIFY controlsEnabledChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(qreal opacity READ opacity NOTIFY opacityChanged)
    Q_PROPERTY(int fadeMs READ fadeMs CONSTANT)
public:
    static constexpr int kFadeMs = 200;      // length of the opacity transition
    static constexpr int kHideDelayMs = 300; // after this the hidden panel leaves hit testing

    Fade(bool shown, QObject* parent = nullptr);

    // Controls usable, visible at once; fades in.
    void Show();
    // Controls unusable at once; fades out and becomes invisible kHideDelayMs later,
    // unless it is shown again before then.
    void Hide();

    bool controlsEnabled() const { return controlsEnabled_; }
    bool visible() const { return visible_; }
    qreal opacity() const { return opacity_; }
    int fadeMs() const { return kFadeMs; }

signals:
    void controlsEnabledChanged();
    void visibleChanged();
    void opacityChanged();

private:
    void SetControlsEnabled(bool value);
    void SetVisible(bool value);
    void SetOpacity(qreal value);

    bool controlsEnabled_;
    bool visible_;
    qreal opacity_;
    QTimer hideTimer_;
};
