#pragma once

#include "app/playback/AudioOutput.h"
#include "app/work/BackgroundJobs.h"
#include "stationlist/qt/TrackAdding.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class PlaybackStream;
class StationListModel;

// Listening to a track of the list before packing: one track at a time, opened and decoded
// by a background job at the file's own rate and channels, at the track's volume (which it
// follows while playing). The playing row follows its track when rows are added, removed or
// moved; removing the track stops it. What cannot be played (no audio device, a file that
// cannot be decoded) is told through the message sink and nothing plays.
class PlaybackController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MainWindow")
    // The row that is playing, or -1.
    Q_PROPERTY(int playingRow READ playingRow NOTIFY playingRowChanged)
    // How far the playing track is, 0 to 1.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    // The volume the playing track is heard at, in dB ("-4.3 dB"); empty while nothing plays.
    Q_PROPERTY(QString volumeText READ volumeText NOTIFY volumeChanged)

public:
    using OutputFactory = std::function<std::unique_ptr<AudioOutput>()>;
    static const QString kHeading; // "Play music"

    // `list` must outlive the controller.
    PlaybackController(const StationListModel& list, InfoDialog inform, QObject* parent = nullptr);
    ~PlaybackController() override;

    // Where audio goes; the system's default device unless replaced (tests).
    void SetOutputFactory(OutputFactory factory);
    // Makes the output ahead of the first track and has it get ready (the sound server
    // connected), so that the first key press sounds as soon as the next ones. Does nothing
    // once there is an output.
    void PrepareOutput();

    int playingRow() const { return playingRow_; }
    double progress() const { return progress_; }
    QString volumeText() const;
    // The gain a track's volume plays at: 10^(dB/20), the volume kept inside the range a
    // track may have; 1 for a value that is no number.
    static float Gain(float volumeDb);
    // The frame the output reads next, and the track's length; 0 while nothing plays.
    std::uint64_t PositionFrames() const;
    std::uint64_t TotalFrames() const;

    // Plays `row`; when it is the row playing, stops instead.
    Q_INVOKABLE void Toggle(int row);
    // Plays `row` from its start, after stopping whatever played.
    void Play(int row);
    Q_INVOKABLE void Stop();
    // Goes on from `fraction` (0 to 1) of the playing track.
    Q_INVOKABLE void SeekTo(double fraction);

    // Closing: stops playing and every job, and opens nothing more; returns at once. Wait
    // then waits up to `msecs` (negative: without limit) for the jobs; true when all ended.
    void Shutdown();
    bool Wait(int msecs = -1);

signals:
    void playingRowChanged();
    void progressChanged();
    void volumeChanged();
    // The output has started pulling the track (for observers such as benchmarks).
    void started();

private:
    void Opened();
    void FollowVolume();
    void Tick();
    void SetPlayingRow(int row);
    void Fail(const QString& text);

    const StationListModel& list_;
    InfoDialog inform_;
    OutputFactory makeOutput_;
    std::unique_ptr<AudioOutput> output_;
    // The last output, stopped, for the next track: its thread is ready at once.
    std::unique_ptr<AudioOutput> spareOutput_;
    std::unique_ptr<PlaybackStream> stream_;
    int playingRow_ = -1;
    double progress_ = 0.0;
    QTimer ticker_;
    QElapsedTimer drained_;             // since the last frame went to the output
    float volume_ = 0.0f;               // dB, of the playing track
    std::optional<double> seekOnStart_; // asked for while the file was being opened
    // Opening and decoding; one stream plays, one may still be ending after a switch.
    BackgroundJobs jobs_{3};
};
