#pragma once

#include "app/shell/Fade.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The information and question overlays: what they show, whether they are shown, and the
// actions waiting for the answer to the question. The layout binds to the properties;
// the window's handlers call the operations.
class Overlays : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MainWindow")
    Q_PROPERTY(Fade* infoFade READ infoFade CONSTANT)
    Q_PROPERTY(Fade* askFade READ askFade CONSTANT)
    Q_PROPERTY(QString infoHeading READ infoHeading NOTIFY infoChanged)
    Q_PROPERTY(QString infoText READ infoText NOTIFY infoChanged)
    // Caption of the message's second button; empty when it has none.
    Q_PROPERTY(QString infoActionCaption READ infoActionCaption NOTIFY infoChanged)
    // An address or a path shown under the message as text to select or copy; empty when
    // the message has none.
    Q_PROPERTY(QString infoCopyable READ infoCopyable NOTIFY infoChanged)
    Q_PROPERTY(QString askHeading READ askHeading NOTIFY askChanged)
    Q_PROPERTY(QString askQuestion READ askQuestion NOTIFY askChanged)
    Q_PROPERTY(QString yesCaption READ yesCaption NOTIFY askChanged)
    Q_PROPERTY(QString noCaption READ noCaption NOTIFY askChanged)
    // The question also has a Cancel button (and a click beside its box cancels): for a
    // choice between two ways on, where neither is "no".
    Q_PROPERTY(bool askCancellable READ askCancellable NOTIFY askChanged)

public:
    explicit Overlays(QObject* parent = nullptr);

    // Information overlay: replaces heading and text and fades the overlay in. Returns at
    // once; the message has no answer.
    void OpenInfoDialog(const QString& heading, const QString& text);
    // The same with a second button beside Close that runs `action` and closes the message.
    void OpenInfoDialog(const QString& heading, const QString& text, const QString& actionCaption,
                        std::function<void()> action);
    // The same with `copyable` (an address, a path) under the text, to select or copy.
    void OpenCopyableInfo(const QString& heading, const QString& text, const QString& copyable);
    // The Copy button beside that text: it goes to the clipboard.
    void CopyInfoText();
    // The Close button.
    void CloseInfo();
    // The second button.
    void RunInfoAction();

    // Question overlay: the caller's remaining work goes into the two actions; the answer
    // runs exactly one of them. A new question replaces a pending one.
    void OpenAskDialog(const QString& heading, const QString& question, const QString& yesCaption,
                       const QString& noCaption, std::function<void()> yes, std::function<void()> no,
                       bool cancellable = false);
    // An answer button: tag "1" runs the yes action, "0" the no action, any other tag
    // neither. The overlay fades out unless the action asked a new question.
    void Answer(const QString& tag);
    // The question no longer applies (what it was about is over): it fades out, and
    // neither action runs.
    void Withdraw();

    Fade& Info() { return info_; }
    Fade& Ask() { return ask_; }
    Fade* infoFade() { return &info_; }
    Fade* askFade() { return &ask_; }
    QString infoHeading() const { return infoHeading_; }
    QString infoText() const { return infoText_; }
    QString infoActionCaption() const { return infoActionCaption_; }
    QString infoCopyable() const { return infoCopyable_; }
    QString askHeading() const { return askHeading_; }
    QString askQuestion() const { return askQuestion_; }
    QString yesCaption() const { return yesCaption_; }
    QString noCaption() const { return noCaption_; }
    bool askCancellable() const { return askCancellable_; }

signals:
    void infoChanged();
    void askChanged();

private:
    Fade info_{false};
    Fade ask_{false};
    QString infoHeading_ = QStringLiteral("Info");
    QString infoText_ = QStringLiteral("Some description.");
    QString infoActionCaption_;
    std::function<void()> infoAction_;
    QString infoCopyable_;
    quint64 infoSerial_ = 0; // tells whether the second button's action showed a new message
    QString askHeading_ = QStringLiteral("--name--");
    QString askQuestion_ = QStringLiteral("--desc--");
    QString yesCaption_ = QStringLiteral("Yes");
    QString noCaption_ = QStringLiteral("No");
    bool askCancellable_ = false;

    std::function<void()> yesAction_;
    std::function<void()> noAction_;
    quint64 questionSerial_ = 0; // tells whether an answer's action asked a new question
};
