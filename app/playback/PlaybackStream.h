#pragma once

#include "app/work/BackgroundJobs.h"

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WemDecoder;

// One track's audio as a device an audio output reads. A background job opens the file
// (never the window's thread), decodes its first blocks, tells `opened`, and decodes ahead
// into a short buffer; reads take from it without ever waiting for the decoder (an empty
// buffer reads as nothing for now: the output asks again, or waits for readyRead, which
// comes when there is audio again). Reads may come from another thread than the owner's.
// Frames are interleaved 32-bit floats, scaled by the gain.
class PlaybackStream : public QIODevice {
    Q_OBJECT
public:
    explicit PlaybackStream(std::string path, QObject* parent = nullptr);
    // Asks the job to end (it does within a block of audio); never waits for it.
    ~PlaybackStream() override;

    // Opens and decodes on a job of `jobs`; false when they take no more (closing).
    bool Start(BackgroundJobs& jobs);

    // After `opened`: the format, or why the file cannot be played (then empty).
    QString OpenError() const { return openError_; }
    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    std::uint64_t TotalFrames() const { return totalFrames_; }

    // Every sample read is multiplied by `gain` and kept inside [-1, 1].
    void SetGain(float gain);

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

signals:
    // The file is open (or could not be opened); from the job, on this object's thread.
    void opened();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    struct Shared; // between this object and its job, which may outlive it briefly
    static void Decode(const std::shared_ptr<Shared>& shared, const BackgroundJobs::StopFlag& stopAll,
                       PlaybackStream* owner);
    // Decodes a block into the buffer unless a seek came after `generation`; true when it
    // brought audio to an empty buffer.
    static bool DecodeBlock(Shared& s, WemDecoder& decoder, std::vector<float>& block,
                            std::uint64_t generation);

    std::shared_ptr<Shared> shared_;
    // Set on this object's thread when the job has opened the file.
    QString openError_;
    int channels_ = 0;
    int sampleRate_ = 0;
    std::uint64_t totalFrames_ = 0;
};
