#pragma once

#include <QString>
#include <functional>
#include <memory>

class QIODevice;

// Where played audio goes: the sound card through Qt Multimedia, or a stand-in in tests.
// The output pulls interleaved 32-bit float frames from `source` as it needs them, on the
// thread that started it or on a thread of its own.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts pulling `channels` × `sampleRate` audio from `source`. False with a reason for the
    // user when there is no device or it refuses the format; it never waits for a device.
    virtual bool Start(QIODevice& source, int channels, int sampleRate, QString& error) = 0;
    // Stops pulling at once; the source may be destroyed afterwards.
    virtual void Stop() = 0;
    // Gets ready for the first Start ahead of it (connects to the sound server and opens a
    // silent stream once), so that the first track starts as soon as the next ones. Returns
    // once the device is looked up; a failure shows at Start.
    virtual void Prepare() {}
    // Called when the device fails while playing (unplugged, server gone), with the reason;
    // possibly on the output's own thread. Set before starting.
    void OnFailure(std::function<void(const QString&)> failed) { failed_ = std::move(failed); }

protected:
    void Fail(const QString& reason) const {
        if (failed_) {
            failed_(reason);
        }
    }

private:
    std::function<void(const QString&)> failed_;
};

// The default output device of the system, through QAudioSink.
std::unique_ptr<AudioOutput> MakeSystemAudioOutput();
