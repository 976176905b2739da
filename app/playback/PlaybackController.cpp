/*
 * Plays one list row at a time. Play builds a PlaybackStream whose background job opens the file
 * and posts opened; Opened then takes the spare output or makes one and starts it pulling from the
 * stream. A 40 ms timer runs Tick, which publishes progress and stops once the stream has finished
 * and a drain margin has passed. Stop stops the output before the stream is destroyed and keeps
 * that output as the spare for the next track. Failures go through Stop before the user is told,
 * and model signals keep playingRow_ on the same track.
 */
#include "app/playback/PlaybackController.h"

#include "app/playback/PlaybackStream.h"
#include "stationlist/core/TrackCheck.h"
#include "stationlist/qt/StationListModel.h"

#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <utility>

const QString PlaybackController::kHeading = QStringLiteral("Play music");

namespace {

// How often the progress line moves.
constexpr int kTickMs = 40;
// What the output still holds when the last frame has gone to it (its buffer and a margin):
// stopping earlier would cut the end of the track.
constexpr qint64 kDrainMs = 300;

} // namespace

PlaybackController::PlaybackController(const StationListModel& list, InfoDialog inform, QObject* parent)
    : QObject(parent), list_(list), inform_(std::move(inform)), makeOutput_(MakeSystemAudioOutput) {
    ticker_.setInterval(kTickMs);
    connect(&ticker_, &QTimer::timeout, this, &PlaybackController::Tick);

    // The playing row follows its track; a removed track stops.
    connect(&list_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // A -1 row is never at or after a valid first row, so nothing starts. Example: inserting
        // rows 3 to 4 while row 5 plays moves it to 7.
        if (playingRow_ >= first) {
            SetPlayingRow(playingRow_ + (last - first + 1));
        }
    });
    connect(&list_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (playingRow_ < first) {
            return;
        }
        // Removing the playing row stops playback, and removing rows before it moves it up by
        // their count. A -1 row has already returned above.
        if (playingRow_ <= last) {
            Stop();
        } else {
            SetPlayingRow(playingRow_ - (last - first + 1));
        }
    });
    connect(&list_, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int end, const QModelIndex&, int destination) {
                if (playingRow_ < 0) {
                    return;
                }
                const int moved = end - start + 1;
                if (playingRow_ >= start && playingRow_ <= end) {
                    // destination is numbered before the move. Example: rows 2 to 3 moved to 6
                    // start at 4, so a playing row 3 becomes 5.
                    const int newStart = destination > end ? destination - moved : destination;
                    SetPlayingRow(newStart + (playingRow_ - start));
                } else if (playingRow_ > end && playingRow_ < destination) {
                    // Rows between the moved block and the destination close the gap. Example:
                    // with rows 2 to 3 moved to 6, row 5 becomes 3.
                    SetPlayingRow(playingRow_ - moved);
                } else if (playingRow_ >= destination && playingRow_ < start) {
                    SetPlayingRow(playingRow_ + moved);
                }
            });
    // After a reset no row can be traced to its track, so playback stops.
    connect(&list_, &QAbstractItemModel::modelReset, this, &PlaybackController::Stop);
    // The volume of the playing track is heard as soon as it is changed.
    connect(&list_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                if (playingRow_ >= first.row() && playingRow_ <= last.row()) {
                    FollowVolume();
                }
            });
}

// Stop has the output stop pulling before stream_, its source, is destroyed.
PlaybackController::~PlaybackController() {
    Stop();
}

void PlaybackController::SetOutputFactory(OutputFactory factory) {
    // Stop moves the current output to the spare, and the spare is then dropped, so the next track
    // uses an output from the new factory.
    Stop();
    spareOutput_.reset();
    makeOutput_ = std::move(factory);
}

void PlaybackController::PrepareOutput() {
    // At most one output is kept ready. A null factory, or a factory that returns null, leaves
    // nothing to prepare.
    if (output_ || spareOutput_ || !makeOutput_) {
        return;
    }
    spareOutput_ = makeOutput_();
    if (spareOutput_) {
        spareOutput_->Prepare();
    }
}

std::uint64_t PlaybackController::PositionFrames() const {
    return stream_ ? stream_->Position() : 0;
}

std::uint64_t PlaybackController::TotalFrames() const {
    return stream_ ? stream_->TotalFrames() : 0;
}

void PlaybackController::Toggle(int row) {
    // With nothing playing, Toggle(-1) goes to Play, which returns on its bounds check.
    if (row >= 0 && row == playingRow_) {
        Stop();
    } else {
        Play(row);
    }
}

void PlaybackController::Play(int row) {
    Stop();
    if (row < 0 || row >= list_.count()) {
        return;
    }
    // The file is opened by the job: the window never waits for the disk.
    auto stream = std::make_unique<PlaybackStream>(list_.at(row).FileName);
    connect(stream.get(), &PlaybackStream::opened, this, &PlaybackController::Opened);
    // If the jobs take no more, the stream is destroyed here and playingRow_ stays -1 from the
    // Stop above.
    if (!stream->Start(jobs_)) {
        return; // closing
    }
    stream_ = std::move(stream);
    SetPlayingRow(row);
    // This runs after stream_ and playingRow_ are both set, so the gain is in place before the
    // output reads a frame.
    FollowVolume();
}

void PlaybackController::Opened() {
    // A stream stopped meanwhile, or an output already running, leaves nothing to start.
    if (!stream_ || output_) {
        return;
    }
    // The path is read here because Stop resets playingRow_ to -1.
    const std::string path = list_.at(playingRow_).FileName;
    if (const QString why = stream_->OpenError(); !why.isEmpty()) {
        Stop();
        inform_(kHeading,
                QStringLiteral("%1 cannot be played: %2.").arg(QFile::decodeName(path.c_str()), why));
        return;
    }
    // The prepared spare is used first. Otherwise the factory makes one, and there is none without
    // a factory.
    std::unique_ptr<AudioOutput> output = spareOutput_  ? std::move(spareOutput_)
                                          : makeOutput_ ? makeOutput_()
                                                        : nullptr;
    if (output) {
        // The device may report its failure from inside its own signal, or from its own
        // thread: stop once that is over, on this thread.
        output->OnFailure([this](const QString& reason) { Post(this, [this, reason] { Fail(reason); }); });
    }
    // A null output reports this text, and a failing Start replaces it with its own reason.
    QString error = QStringLiteral("No audio output device was found.");
    if (!output || !output->Start(*stream_, stream_->Channels(), stream_->SampleRate(), error)) {
        Stop();
        inform_(kHeading, error);
        return;
    }
    output_ = std::move(output);
    // drained_ is cleared and progress reset before the ticker starts, so the previous track's
    // drain clock never carries over.
    drained_.invalidate();
    progress_ = 0.0;
    emit progressChanged();
    ticker_.start();
    if (seekOnStart_) {
        // A seek asked for during opening is applied now that output_ exists. exchange clears
        // seekOnStart_ so it is used only once.
        SeekTo(*std::exchange(seekOnStart_, std::nullopt));
    }
    emit started();
}

void PlaybackController::Stop() {
    ticker_.stop();
    if (output_) {
        output_->Stop();
        spareOutput_ = std::move(output_);
    }
    stream_.reset();
    seekOnStart_.reset();
    SetPlayingRow(-1);
    // progressChanged is emitted only when the value actually changes.
    if (progress_ != 0.0) {
        progress_ = 0.0;
        emit progressChanged();
    }
}

void PlaybackController::Shutdown() {
    // After jobs_.Stop, Play's Start returns false, so nothing more is opened.
    Stop();
    jobs_.Stop();
}

bool PlaybackController::Wait(int msecs) {
    return jobs_.Wait(msecs);
}

float PlaybackController::Gain(float volumeDb) {
    if (!std::isfinite(volumeDb)) {
        return 1.0f;
    }
    // Example: -6 dB gives 10^(-0.3), about 0.501. Values out of range are clamped first.
    return std::pow(10.0f, std::clamp(volumeDb, kLowestVolume, kHighestVolume) / 20.0f);
}

QString PlaybackController::volumeText() const {
    if (playingRow_ < 0) {
        return {};
    }
    return QStringLiteral("%1 dB").arg(QLocale().toString(double(volume_), 'f', 1));
}

void PlaybackController::FollowVolume() {
    if (playingRow_ < 0 || !stream_) {
        return;
    }
    const float volume = list_.at(playingRow_).Volume;
    stream_->SetGain(Gain(volume));
    // The gain is pushed on every call, but volumeChanged is emitted only when the dB value
    // differs.
    if (volume != volume_) {
        volume_ = volume;
        emit volumeChanged();
    }
}

void PlaybackController::SeekTo(double fraction) {
    if (!stream_ || !std::isfinite(fraction)) {
        return;
    }
    // A NaN or infinite fraction is ignored; others are clamped. Example: 0.25 of 1000 frames
    // seeks to frame 250.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (!output_) {
        seekOnStart_ = fraction; // the file is still being opened
        return;
    }
    const auto total = static_cast<double>(stream_->TotalFrames());
    stream_->Seek(static_cast<std::uint64_t>(std::llround(fraction * total)));
    // The stream has more to play after a seek, so the drain clock restarts, and Tick shows the
    // new position without waiting for the timer.
    drained_.invalidate();
    Tick();
}

void PlaybackController::Tick() {
    if (!output_) {
        return;
    }
    const std::uint64_t total = stream_->TotalFrames();
    const double progress =
        total > 0 ? static_cast<double>(stream_->Position()) / static_cast<double>(total) : 1.0;
    if (progress != progress_) {
        progress_ = progress;
        emit progressChanged();
    }
    if (!stream_->Finished()) {
        drained_.invalidate();
        return;
    }
    if (!drained_.isValid()) {
        // The clock starts on the first finished tick and is cleared whenever more audio comes, so
        // a clean end stops only after 300 ms.
        drained_.start();
    }
    const QString error = stream_->Error();
    // A decoding error stops at once, without waiting for the output to drain.
    if (!error.isEmpty()) {
        const std::string path = list_.at(playingRow_).FileName;
        Stop();
        inform_(kHeading,
                QStringLiteral("%1 stopped playing: %2.").arg(QFile::decodeName(path.c_str()), error));
    } else if (drained_.elapsed() >= kDrainMs) {
        Stop();
    }
}

void PlaybackController::SetPlayingRow(int row) {
    if (playingRow_ != row) {
        playingRow_ = row;
        emit playingRowChanged();
        // volumeText depends on the row, so it changes with it.
        emit volumeChanged();
    }
}

void PlaybackController::Fail(const QString& text) {
    // A failure that arrives after playback has stopped is ignored.
    if (!output_) {
        return;
    }
    Stop();
    inform_(kHeading, text);
}
