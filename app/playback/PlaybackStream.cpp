#include "app/playback/PlaybackStream.h"

#include "audio/WemDecoder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Frames decoded per step of the job.
constexpr std::size_t kBlockFrames = 2048;
// Blocks decoded before the output starts (about 190 ms at 44.1 kHz).
constexpr int kFirstBlocks = 4;
// How often a waiting job looks whether every job is asked to stop (closing).
constexpr std::chrono::milliseconds kStopCheck{50};

} // namespace

struct PlaybackStream::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    const std::string path;
    std::size_t channels = 0;
    std::vector<float> ring; // capacity frames
    std::size_t capacity = 0;
    std::size_t head = 0;   // first buffered frame
    std::size_t filled = 0; // buffered frames
    std::uint64_t position = 0;
    std::uint64_t total = 0;
    std::uint64_t generation = 0; // counts seeks, so a block decoded before one is dropped
    bool seekPending = false;
    std::uint64_t seekTarget = 0;
    bool decoderDone = false;
    bool stop = false; // the stream is gone
    float gain = 1.0f;
    QString error;

    explicit Shared(std::string file) : path(std::move(file)) {}
};

PlaybackStream::PlaybackStream(std::string path, QObject* parent)
    : QIODevice(parent), shared_(std::make_shared<Shared>(std::move(path))) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

PlaybackStream::~PlaybackStream() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->wake.notify_all();
}

bool PlaybackStream::Start(BackgroundJobs& jobs) {
    return jobs.Run(
        [shared = shared_, this](const BackgroundJobs::StopFlag& stopAll) { Decode(shared, stopAll, this); });
}

void PlaybackStream::SetGain(float gain) {
    const std::lock_guard lock(shared_->mutex);
    shared_->gain = gain;
}

std::uint64_t PlaybackStream::Position() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->position;
}

void PlaybackStream::Seek(std::uint64_t frame) {
    {
        const std::lock_guard lock(shared_->mutex);
        ++shared_->generation;
        shared_->head = 0;
        shared_->filled = 0;
        shared_->position = std::min(frame, shared_->total);
        shared_->seekTarget = shared_->position;
        shared_->seekPending = true;
        shared_->decoderDone = false;
    }
    shared_->wake.notify_all();
}

bool PlaybackStream::Finished() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->decoderDone && !shared_->seekPending && shared_->filled == 0;
}

QString PlaybackStream::Error() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->error;
}

qint64 PlaybackStream::bytesAvailable() const {
    std::size_t frames = 0;
    {
        const std::lock_guard lock(shared_->mutex);
        frames = shared_->filled;
    }
    return static_cast<qint64>(frames * static_cast<std::size_t>(channels_) * sizeof(float)) +
           QIODevice::bytesAvailable();
}

qint64 PlaybackStream::readData(char* data, qint64 maxSize) {
    const auto channels = static_cast<std::size_t>(channels_);
    const std::size_t frameBytes = channels * sizeof(float);
    if (frameBytes == 0 || maxSize <= 0) {
        return 0;
    }
    std::size_t copied = 0;
    float gain = 1.0f;
    {
        Shared& s = *shared_;
        const std::lock_guard lock(s.mutex);
        gain = s.gain;
        const std::size_t wanted = std::min(s.filled, static_cast<std::size_t>(maxSize) / frameBytes);
        while (copied < wanted) {
            const std::size_t run = std::min(wanted - copied, s.capacity - s.head);
            std::memcpy(data + copied * frameBytes, s.ring.data() + s.head * channels, run * frameBytes);
            s.head = (s.head + run) % s.capacity;
            copied += run;
        }
        s.filled -= copied;
        s.position += copied;
    }
    if (copied > 0) {
        shared_->wake.notify_all();
        if (gain != 1.0f) {
            // A loud track made louder is cut at full scale, never wrapped around.
            auto* samples = reinterpret_cast<float*>(data);
            for (std::size_t i = 0; i < copied * channels; ++i) {
                samples[i] = std::clamp(samples[i] * gain, -1.0f, 1.0f);
            }
        }
    }
    return static_cast<qint64>(copied) * static_cast<qint64>(frameBytes);
}

qint64 PlaybackStream::writeData(const char* /*data*/, qint64 /*maxSize*/) {
    return -1;
}

void PlaybackStream::Decode(const std::shared_ptr<Shared>& shared, const BackgroundJobs::StopFlag& stopAll,
                            PlaybackStream* owner) {
    Shared& s = *shared;
    WemDecoder decoder = DecodeWem(s.path);
    const QString openError = decoder.Ok() ? QString() : QString::fromStdString(decoder.Error());
    const int channels = decoder.Ok() ? decoder.Channels() : 0;
    const int rate = decoder.Ok() ? static_cast<int>(decoder.SampleRate()) : 0;
    const std::uint64_t total = decoder.Ok() ? decoder.TotalFrames() : 0;
    std::vector<float> block;
    if (decoder.Ok()) {
        const std::lock_guard lock(s.mutex);
        s.channels = static_cast<std::size_t>(channels);
        s.total = total;
        // Half a second ahead rides over a busy disk; a seek throws away no more than that.
        s.capacity = std::max<std::size_t>(static_cast<std::size_t>(rate) / 2, 2 * kBlockFrames);
        s.ring.assign(s.capacity * s.channels, 0.0f);
        block.resize(kBlockFrames * s.channels);
    }
    // The first blocks are there before the output starts: it then finds audio at its first
    // read and the sound server starts at once, without waiting for the job to be scheduled.
    for (int i = 0; i < kFirstBlocks && decoder.Ok() && !stopAll; ++i) {
        DecodeBlock(s, decoder, block, 0);
    }
    {
        const std::lock_guard lock(s.mutex);
        if (s.stop) {
            return;
        }
        // The owner is alive while its stop is not set, and the lock keeps it so until the
        // call is queued; once queued, the call goes with the owner if it is destroyed.
        Post(owner, [owner, openError, channels, rate, total] {
            owner->openError_ = openError;
            owner->channels_ = channels;
            owner->sampleRate_ = rate;
            owner->totalFrames_ = total;
            emit owner->opened();
        });
    }
    if (!decoder.Ok()) {
        return;
    }

    std::unique_lock lock(s.mutex);
    for (;;) {
        const auto ready = [&s, &stopAll] {
            return s.stop || stopAll || s.seekPending ||
                   (!s.decoderDone && s.capacity - s.filled >= kBlockFrames);
        };
        while (!s.wake.wait_for(lock, kStopCheck, ready)) {
        }
        if (s.stop || stopAll) {
            return;
        }
        const std::uint64_t generation = s.generation;
        if (s.seekPending) {
            s.seekPending = false;
            const std::uint64_t target = s.seekTarget;
            lock.unlock();
            const bool sought = decoder.Seek(target);
            lock.lock();
            if (generation == s.generation && !sought) {
                s.decoderDone = true;
                s.error = QString::fromStdString(decoder.Error());
            }
            continue;
        }
        lock.unlock();
        const bool wasEmpty = DecodeBlock(s, decoder, block, generation);
        lock.lock();
        // An output that found nothing may wait to be told that there is audio again. The
        // owner is alive while its stop is not set (see above); the signal is queued.
        if (wasEmpty && !s.stop) {
            emit owner->readyRead();
        }
    }
}

bool PlaybackStream::DecodeBlock(Shared& s, WemDecoder& decoder, std::vector<float>& block,
                                 std::uint64_t generation) {
    const std::size_t frames = decoder.Read(block.data(), kBlockFrames);
    const bool ok = decoder.Ok();
    const std::lock_guard lock(s.mutex);
    if (generation != s.generation) {
        return false; // decoded before a seek: the job is told where to go on
    }
    const bool wasEmpty = s.filled == 0 && frames > 0;
    std::size_t tail = (s.head + s.filled) % s.capacity;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t run = std::min(frames - done, s.capacity - tail);
        std::copy_n(block.data() + done * s.channels, run * s.channels, s.ring.data() + tail * s.channels);
        tail = (tail + run) % s.capacity;
        done += run;
    }
    s.filled += frames;
    if (frames < kBlockFrames) {
        s.decoderDone = true;
        if (!ok) {
            s.error = QString::fromStdString(decoder.Error());
        }
    }
    return wasEmpty;
}
