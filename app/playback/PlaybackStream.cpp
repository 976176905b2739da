#include "app/playback/PlaybackStream.h"

#include <algorithm>
#include <cstring>

namespace {

// Frames decoded per step of the worker.
constexpr std::size_t kBlockFrames = 2048;

} // namespace

PlaybackStream::PlaybackStream(WemDecoder decoder, QObject* parent)
    : QIODevice(parent), decoder_(std::move(decoder)), channels_(decoder_.Channels()),
      sampleRate_(static_cast<int>(decoder_.SampleRate())), totalFrames_(decoder_.TotalFrames()) {
    // Half a second ahead rides over a busy disk; a seek throws away no more than that.
    capacity_ = std::max<std::size_t>(static_cast<std::size_t>(sampleRate_) / 2, 2 * kBlockFrames);
    ring_.assign(capacity_ * static_cast<std::size_t>(std::max(channels_, 1)), 0.0f);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    worker_ = std::thread([this] { Decode(); });
}

PlaybackStream::~PlaybackStream() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

std::uint64_t PlaybackStream::Position() const {
    const std::lock_guard lock(mutex_);
    return position_;
}

void PlaybackStream::Seek(std::uint64_t frame) {
    {
        const std::lock_guard lock(mutex_);
        ++generation_;
        head_ = 0;
        filled_ = 0;
        position_ = std::min(frame, totalFrames_);
        seekTarget_ = position_;
        seekPending_ = true;
        decoderDone_ = false;
    }
    wake_.notify_all();
}

bool PlaybackStream::Finished() const {
    const std::lock_guard lock(mutex_);
    return decoderDone_ && !seekPending_ && filled_ == 0;
}

QString PlaybackStream::Error() const {
    const std::lock_guard lock(mutex_);
    return error_;
}

qint64 PlaybackStream::bytesAvailable() const {
    std::size_t frames = 0;
    {
        const std::lock_guard lock(mutex_);
        frames = filled_;
    }
    return static_cast<qint64>(frames * static_cast<std::size_t>(channels_) * sizeof(float)) +
           QIODevice::bytesAvailable();
}

qint64 PlaybackStream::readData(char* data, qint64 maxSize) {
    const std::size_t frameBytes = static_cast<std::size_t>(channels_) * sizeof(float);
    if (frameBytes == 0 || maxSize <= 0) {
        return 0;
    }
    std::size_t copied = 0;
    {
        const std::lock_guard lock(mutex_);
        const std::size_t wanted = std::min(filled_, static_cast<std::size_t>(maxSize) / frameBytes);
        while (copied < wanted) {
            const std::size_t run = std::min(wanted - copied, capacity_ - head_);
            std::memcpy(data + copied * frameBytes,
                        ring_.data() + head_ * static_cast<std::size_t>(channels_), run * frameBytes);
            head_ = (head_ + run) % capacity_;
            copied += run;
        }
        filled_ -= copied;
        position_ += copied;
    }
    if (copied > 0) {
        wake_.notify_all();
    }
    return static_cast<qint64>(copied) * static_cast<qint64>(frameBytes);
}

qint64 PlaybackStream::writeData(const char* /*data*/, qint64 /*maxSize*/) {
    return -1;
}

void PlaybackStream::Decode() {
    const auto channels = static_cast<std::size_t>(channels_);
    std::vector<float> block(kBlockFrames * channels);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] {
            return stop_ || seekPending_ || (!decoderDone_ && capacity_ - filled_ >= kBlockFrames);
        });
        if (stop_) {
            return;
        }
        const std::uint64_t generation = generation_;
        if (seekPending_) {
            seekPending_ = false;
            const std::uint64_t target = seekTarget_;
            lock.unlock();
            const bool sought = decoder_.Seek(target);
            lock.lock();
            if (generation == generation_ && !sought) {
                decoderDone_ = true;
                error_ = QString::fromStdString(decoder_.Error());
            }
            continue;
        }
        lock.unlock();
        const std::size_t frames = decoder_.Read(block.data(), kBlockFrames);
        const bool ok = decoder_.Ok();
        lock.lock();
        if (generation != generation_) {
            continue; // decoded before a seek: the worker is told where to go on
        }
        std::size_t tail = (head_ + filled_) % capacity_;
        for (std::size_t done = 0; done < frames;) {
            const std::size_t run = std::min(frames - done, capacity_ - tail);
            std::copy_n(block.data() + done * channels, run * channels, ring_.data() + tail * channels);
            tail = (tail + run) % capacity_;
            done += run;
        }
        filled_ += frames;
        if (frames < kBlockFrames) {
            decoderDone_ = true;
            if (!ok) {
                error_ = QString::fromStdString(decoder_.Error());
            }
        }
    }
}
