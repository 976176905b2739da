#include "app/playback/PlaybackController.h"

#include "app/playback/PlaybackStream.h"
#include "stationlist/qt/StationListModel.h"

#include <QFile>
#include <algorithm>
#include <cmath>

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
        if (playingRow_ >= first) {
            SetPlayingRow(playingRow_ + (last - first + 1));
        }
    });
    connect(&list_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (playingRow_ < first) {
            return;
        }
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
                    const int newStart = destination > end ? destination - moved : destination;
                    SetPlayingRow(newStart + (playingRow_ - start));
                } else if (playingRow_ > end && playingRow_ < destination) {
                    SetPlayingRow(playingRow_ - moved);
                } else if (playingRow_ >= destination && playingRow_ < start) {
                    SetPlayingRow(playingRow_ + moved);
                }
            });
    connect(&list_, &QAbstractItemModel::modelReset, this, &PlaybackController::Stop);
}

PlaybackController::~PlaybackController() {
    Stop();
}

void PlaybackController::SetOutputFactory(OutputFactory factory) {
    Stop();
    makeOutput_ = std::move(factory);
}

std::uint64_t PlaybackController::PositionFrames() const {
    return stream_ ? stream_->Position() : 0;
}

std::uint64_t PlaybackController::TotalFrames() const {
    return stream_ ? stream_->TotalFrames() : 0;
}

void PlaybackController::Toggle(int row) {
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
    const std::string& path = list_.at(row).FileName;
    WemDecoder decoder = DecodeWem(path);
    if (!decoder.Ok()) {
        inform_(kHeading, QStringLiteral("%1 cannot be played: %2.")
                              .arg(QFile::decodeName(path.c_str()), QString::fromStdString(decoder.Error())));
        return;
    }
    auto stream = std::make_unique<PlaybackStream>(std::move(decoder));
    std::unique_ptr<AudioOutput> output = makeOutput_ ? makeOutput_() : nullptr;
    QString error = QStringLiteral("No audio output device was found.");
    if (!output || !output->Start(*stream, stream->Channels(), stream->SampleRate(), error)) {
        inform_(kHeading, error);
        return;
    }
    // The device may report its failure from inside its own signal: stop once that is over.
    output->OnFailure([this](const QString& reason) {
        QMetaObject::invokeMethod(
            this, [this, reason] { Fail(reason); }, Qt::QueuedConnection);
    });
    stream_ = std::move(stream);
    output_ = std::move(output);
    drained_.invalidate();
    progress_ = 0.0;
    emit progressChanged();
    SetPlayingRow(row);
    ticker_.start();
}

void PlaybackController::Stop() {
    ticker_.stop();
    if (output_) {
        output_->Stop();
        output_.reset();
    }
    stream_.reset();
    SetPlayingRow(-1);
    if (progress_ != 0.0) {
        progress_ = 0.0;
        emit progressChanged();
    }
}

void PlaybackController::SeekTo(double fraction) {
    if (!stream_ || !std::isfinite(fraction)) {
        return;
    }
    fraction = std::clamp(fraction, 0.0, 1.0);
    const auto total = static_cast<double>(stream_->TotalFrames());
    stream_->Seek(static_cast<std::uint64_t>(std::llround(fraction * total)));
    drained_.invalidate();
    Tick();
}

void PlaybackController::Tick() {
    if (!stream_) {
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
        drained_.start();
    }
    const QString error = stream_->Error();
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
    }
}

void PlaybackController::Fail(const QString& text) {
    if (!output_) {
        return;
    }
    Stop();
    inform_(kHeading, text);
}
