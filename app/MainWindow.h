#pragma once

#include "app/Fade.h"
#include "app/PackageController.h"
#include "stationlist/qt/StationListModel.h"
#include "stationlist/qt/TrackAdding.h"
#include "stationlist/qt/TrackPropertiesEditor.h"

#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QJSEngine;
class QQmlApplicationEngine;
class QQmlEngine;

// The program's only window and the owner of all state of a run. The layout (QML) binds
// to the properties below and calls the handlers; the handlers stay short and leave the
// work to the station list, the package builder and the overlay state.
class MainWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString windowTitle READ windowTitle NOTIFY windowTitleChanged)
    Q_PROPERTY(QString wndTitleText READ wndTitleText NOTIFY wndTitleTextChanged)
    Q_PROPERTY(QString verLabelText READ verLabelText NOTIFY verLabelTextChanged)
    Q_PROPERTY(QUrl headerPicture READ headerPicture NOTIFY headerPictureChanged)
    Q_PROPERTY(int gameCode READ gameCode NOTIFY gameCodeChanged)
    Q_PROPERTY(QString helpUrl READ helpUrl CONSTANT)

    // The track list's items: empty until the window has loaded.
    Q_PROPERTY(QAbstractItemModel* stationList READ boundStationList NOTIFY stationListChanged)
    // The selected rows, for drawing; handlers read SelectedIndex().
    Q_PROPERTY(QList<int> selectedRows READ selectedRows NOTIFY selectedRowsChanged)

    Q_PROPERTY(Fade* selGameGridFade READ selGameGridFade CONSTANT)
    Q_PROPERTY(Fade* mainGridFade READ mainGridFade CONSTANT)
    Q_PROPERTY(Fade* gridDialogPropsFade READ gridDialogPropsFade CONSTANT)
    Q_PROPERTY(Fade* gridDialogInfoFade READ gridDialogInfoFade CONSTANT)
    Q_PROPERTY(Fade* gridDialogAskFade READ gridDialogAskFade CONSTANT)
    Q_PROPERTY(PackageController* packageBuild READ packageBuild CONSTANT)

    Q_PROPERTY(QString dialogInfoNameText READ dialogInfoNameText NOTIFY infoDialogChanged)
    Q_PROPERTY(QString dialogInfoLabelText READ dialogInfoLabelText NOTIFY infoDialogChanged)
    Q_PROPERTY(QString dialogAskNameText READ dialogAskNameText NOTIFY askDialogChanged)
    Q_PROPERTY(QString dialogAskDescText READ dialogAskDescText NOTIFY askDialogChanged)
    Q_PROPERTY(QString dialogAskYesCaption READ dialogAskYesCaption NOTIFY askDialogChanged)
    Q_PROPERTY(QString dialogAskNoCaption READ dialogAskNoCaption NOTIFY askDialogChanged)

    // The properties overlay's controls, bound both ways. The setters keep every value
    // inside its box's range, so what the box shows is what Save stores.
    Q_PROPERTY(QString propNameText READ propNameText WRITE setPropNameText NOTIFY propNameTextChanged)
    Q_PROPERTY(
        double propVolumeValue READ propVolumeValue WRITE setPropVolumeValue NOTIFY propVolumeValueChanged)
    Q_PROPERTY(
        int propLengthValue READ propLengthValue WRITE setPropLengthValue NOTIFY propLengthValueChanged)
    Q_PROPERTY(bool propOnlyNightChecked READ propOnlyNightChecked WRITE setPropOnlyNightChecked NOTIFY
                   propOnlyNightCheckedChanged)
    Q_PROPERTY(
        int propMinHourValue READ propMinHourValue WRITE setPropMinHourValue NOTIFY propMinHourValueChanged)
    Q_PROPERTY(
        int propMaxHourValue READ propMaxHourValue WRITE setPropMaxHourValue NOTIFY propMaxHourValueChanged)
    Q_PROPERTY(
        bool propHoursEnabled READ propHoursEnabled WRITE setPropHoursEnabled NOTIFY propHoursEnabledChanged)

public:
    static const QString kVersion;                // "v4.01"
    static const QString kProductTitle;           // "Wavelore v4.01"
    static const QString kCredit;                 // "Package created using Wavelore v4.01"
    static const QString kDefaultPackageFileName; // "Wavelore.qpk"

    // baseDirectory: where the station list file lives; empty means the executable's
    // folder (tests pass a temporary one).
    // Not default-constructible on purpose: QML would otherwise build a second window for
    // its singleton instead of asking create().
    explicit MainWindow(QString baseDirectory, QObject* parent = nullptr);
    ~MainWindow() override;

    // The layout reaches its window as the singleton MainWindow: the one whose engine loads it.
    static MainWindow* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Shows the window in the centre of the screen and fills in what depends on it.
    void Show();

    // Information overlay: replaces heading and text and fades the overlay in. Returns at
    // once; the message has no answer.
    void OpenInfoDialog(const QString& heading, const QString& text);
    // Question overlay: the caller's remaining work goes into the two actions; the answer
    // runs exactly one of them. A new question replaces a pending one.
    void OpenAskDialog(const QString& heading, const QString& question, const QString& yesCaption,
                       const QString& noCaption, std::function<void()> yes, std::function<void()> no);

    // Shows or hides one panel with a fade (see Fade).
    void Animation(bool show, Fade& element);

    int gameCode() const { return gameCode_; }
    const QString& BaseDirectory() const { return baseDirectory_; }
    StationListModel& StationList() { return stationList_; }
    TrackPropertiesEditor& PropsEditor() { return propsEditor_; }
    // The station list file beside the executable.
    std::filesystem::path StationListPath() const;

    // The track the list reports as selected: the topmost selected row, or -1.
    int SelectedIndex() const;

    Fade& SelGameGrid() { return selGameGrid_; }
    Fade& MainGrid() { return mainGrid_; }
    Fade& GridDialogProps() { return gridDialogProps_; }
    Fade& GridDialogInfo() { return gridDialogInfo_; }
    Fade& GridDialogAsk() { return gridDialogAsk_; }
    PackageController* packageBuild() { return &packageBuild_; }

    // Checks the list against the package type's limit, asks where to save and builds
    // away from the window's thread; the outcome arrives in the information overlay.
    void MakePackage(bool legacy, int trackLimit);

    QQuickWindow* Window() const { return window_; }
    QQmlApplicationEngine& Engine() const { return *engine_; }

    QString windowTitle() const { return windowTitle_; }
    QString wndTitleText() const { return wndTitleText_; }
    QString verLabelText() const { return verLabelText_; }
    QUrl headerPicture() const { return headerPicture_; }
    QString helpUrl() const;
    QAbstractItemModel* boundStationList() { return listBound_ ? &stationList_ : nullptr; }
    QList<int> selectedRows() const;
    QItemSelectionModel* selection() { return &selection_; }
    Fade* selGameGridFade() { return &selGameGrid_; }
    Fade* mainGridFade() { return &mainGrid_; }
    Fade* gridDialogPropsFade() { return &gridDialogProps_; }
    Fade* gridDialogInfoFade() { return &gridDialogInfo_; }
    Fade* gridDialogAskFade() { return &gridDialogAsk_; }
    QString dialogInfoNameText() const { return dialogInfoName_; }
    QString dialogInfoLabelText() const { return dialogInfoLabel_; }
    QString dialogAskNameText() const { return dialogAskName_; }
    QString dialogAskDescText() const { return dialogAskDesc_; }
    QString dialogAskYesCaption() const { return dialogAskYes_; }
    QString dialogAskNoCaption() const { return dialogAskNo_; }

    // The overlay's values live in the properties editor; these forward to it.
    QString propNameText() const { return propsEditor_.name(); }
    double propVolumeValue() const { return propsEditor_.volume(); }
    int propLengthValue() const { return propsEditor_.length(); }
    bool propOnlyNightChecked() const { return propsEditor_.onlyNight(); }
    int propMinHourValue() const { return propsEditor_.minHour(); }
    int propMaxHourValue() const { return propsEditor_.maxHour(); }
    bool propHoursEnabled() const { return propsEditor_.hoursEnabled(); }
    void setPropNameText(const QString& value);
    void setPropVolumeValue(double value);
    void setPropLengthValue(int value);
    // Like the check box's own events: a change runs checkBox1_Checked or
    // checkBox1_Unchecked, whether the user or a handler made it.
    void setPropOnlyNightChecked(bool value);
    void setPropMinHourValue(int value);
    void setPropMaxHourValue(int value);
    void setPropHoursEnabled(bool value);

public slots:
    void Window_Loaded();
    void Window_Closing();
    void buttonSelGame_Click(const QString& tag);

    // Title bar: a left press starts moving the window; a double click does nothing.
    void MoveWnd(int button, QPointF globalPos);
    // Where the window manager does not move the window itself, the title bar's pointer
    // moves and release arrive here.
    void DragWnd(QPointF globalPos);
    void EndMoveWnd();
    void ButtonChrome_Click(const QString& tag);
    void link_PointerReleased();

    void ButtonDialogInfoClose_Click();
    void ButtonDialogAskClose_Click(const QString& tag);

    // Track list selection: modifiers as Qt::KeyboardModifiers (toggle with Control,
    // range with Shift).
    void SelectTrack(int row, int modifiers);
    // A right press selects the row under the pointer unless it already is selected.
    void SelectTrackForMenu(int row);

    // Tracks, properties and packages.
    void button3_Click();
    void button2_Click();
    bool listView1_DragEnter(bool hasFiles);
    void listView1_DragDrop(bool hasFiles, const QList<QUrl>& urls);
    void listView1_MouseDoubleClick(int clickCount, int button);
    void ButtonDialogProps_Click(const QString& tag);
    void checkBox1_Checked();
    void checkBox1_Unchecked();
    void copyVolumeToAllMusicFilesToolStripMenuItem_Click();
    void button1_Click();

signals:
    void windowTitleChanged();
    void wndTitleTextChanged();
    void verLabelTextChanged();
    void headerPictureChanged();
    void gameCodeChanged();
    void stationListChanged();
    void selectedRowsChanged();
    void infoDialogChanged();
    void askDialogChanged();
    void propNameTextChanged();
    void propVolumeValueChanged();
    void propLengthValueChanged();
    void propOnlyNightCheckedChanged();
    void propMinHourValueChanged();
    void propMaxHourValueChanged();
    void propHoursEnabledChanged();

private:
    void SetWindowTitle(const QString& title);
    void SetWndTitleText(const QString& text);
    void LoadStationList();
    void SaveStationList();
    InfoDialog Inform();

    QString baseDirectory_;
    QString baseDirectoryOverride_;
    int gameCode_ = -1;
    StationListModel stationList_;
    QItemSelectionModel selection_{&stationList_};
    TrackPropertiesEditor propsEditor_{stationList_};
    int selectionAnchor_ = -1;
    bool listBound_ = false;
    bool loaded_ = false;

    std::function<void()> yesAction_;
    std::function<void()> noAction_;
    quint64 questionSerial_ = 0; // tells whether an answer's action asked a new question

    QString windowTitle_ = QStringLiteral("appName");
    QString wndTitleText_ = QStringLiteral("Wnd title");
    QString verLabelText_ = QStringLiteral("v3.0");
    QUrl headerPicture_ = QUrl(QStringLiteral("image://resources/hdr.jpg"));
    QString dialogInfoName_ = QStringLiteral("Info");
    QString dialogInfoLabel_ = QStringLiteral("Some description.");
    QString dialogAskName_ = QStringLiteral("--name--");
    QString dialogAskDesc_ = QStringLiteral("--desc--");
    QString dialogAskYes_ = QStringLiteral("Yes");
    QString dialogAskNo_ = QStringLiteral("No");

    Fade selGameGrid_{true};
    Fade mainGrid_{false};
    Fade gridDialogProps_{false};
    Fade gridDialogInfo_{false};
    Fade gridDialogAsk_{false};

    // Title bar presses: counted here because the press alone decides whether a move starts.
    QElapsedTimer lastPress_;
    QPointF lastPressPos_;
    bool manualMove_ = false;
    QPointF moveOffset_;

    PackageController packageBuild_{*this};

    std::unique_ptr<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> window_;
};
