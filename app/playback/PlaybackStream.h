#pragma once

#include "audio/WemDecoder.h"

#include <QIODevice>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// One track's audio as a device an audio output reads: a worker thread decodes ahead into a
// short buffer, and reads take from it without ever waiting for the decoder (an empty buffer
// reads as nothing for now, and the output asks again). Frames are interleaved 32-bit floats.
class PlaybackStream : public QIODevice {
    Q_OBJECT
public:
    // `decoder` must be Ok(); decoding starts at once.
    explicit PlaybackStream(WemDecoder decoder, QObject* parent = nullptr);
    ~PlaybackStream() override;

    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    std::uint64_t TotalFrames() const { return totalFrames_; }

    // The frame the output reads next.
    std::uint64_t Position() const;
    // Drops what was decoded ahead and goes on from `frame`.
    void Seek(std::uint64_t frame);
    // True once every frame has been read, or the file turned out damaged and what came
    // before the damage has been read.
    bool Finished() const;
    // Why decoding stopped early; empty when it did not.
    QString Error() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    void Decode();

    WemDecoder decoder_; // used by the worker only, after construction
    const int channels_;
    const int sampleRate_;
    const std::uint64_t totalFrames_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<float> ring_; // capacity_ frames
    std::size_t capacity_ = 0;
    std::size_t head_ = 0;   // first buffered frame
    std::size_t filled_ = 0; // buffered frames
    std::uint64_t position_ = 0;
    std::uint64_t generation_ = 0; // counts seeks, so a block decoded before one is dropped
    bool seekPending_ = false;
    std::uint64_t seekTarget_ = 0;
    bool decoderDone_ = false;
    bool stop_ = false;
    QString error_;
    std::thread worker_;
};
