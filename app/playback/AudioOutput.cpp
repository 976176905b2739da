#include "app/playback/AudioOutput.h"

#include "app/work/BackgroundJobs.h"
#include "app/work/HandOver.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

namespace {

// What the sound server holds ahead, split by the server between the device and this
// stream (120 ms of it here, 100 ms filled before the first sound). It does not delay the
// start: the stream's first blocks are decoded before the output starts, so the server gets
// them at once. Half of it, 100 ms, was not enough on a machine with every core busy: the
// feeding thread was then sometimes not run for longer, and the sound broke off.
constexpr qint64 kBufferMicroseconds = 200'000;

// The sink lives on a thread of its own and is fed there: a busy window (drawing, a long
// list arriving, the loudness results of many tracks) never starves the sound server.
// Starting and stopping wait for that thread, which never waits for the window's.
class SystemAudioOutput final : public AudioOutput {
public:
    SystemAudioOutput() {
        thread_.setObjectName(QStringLiteral("Audio output"));
        anchor_.moveToThread(&thread_);
        thread_.start();
    }
    ~SystemAudioOutput() override {
        Stop();
        thread_.quit();
        thread_.wait();
    }

    bool Start(QIODevice& source, int channels, int sampleRate, QString& error) override {
        Stop();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            error = QStringLiteral("No audio output device was found.");
            return false;
        }
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format)) {
            error = QStringLiteral("The audio device %1 cannot play %2 channels at %3 Hz.")
                        .arg(device.description())
                        .arg(channels)
                        .arg(sampleRate);
            return false;
        }
        bool started = false;
        OnThread([&] {
            sink_ = new QAudioSink(device, format);
            sink_->setBufferSize(format.bytesForDuration(kBufferMicroseconds));
            QObject::connect(sink_, &QAudioSink::stateChanged, sink_, [this](QAudio::State state) {
                if (state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError &&
                    sink_->error() != QAudio::UnderrunError) {
                    Fail(QStringLiteral("The audio device stopped playing."));
                }
            });
            sink_->start(&source);
            started = sink_->error() == QAudio::NoError || sink_->error() == QAudio::UnderrunError;
            if (!started) {
                DeleteSink();
            }
        });
        if (!started) {
            error = QStringLiteral("The audio device %1 could not be opened.").arg(device.description());
        }
        return started;
    }

    void Stop() override {
        OnThread([this] { DeleteSink(); });
    }

    // The first lookup connects to the sound server (tens of milliseconds, far more on a busy
    // machine), and the first stream costs more than the next ones: both are done here,
    // before any key is pressed, the stream on the output's thread without waiting for it.
    void Prepare() override {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            return;
        }
        Post(&anchor_, [this, device] {
            if (sink_) {
                return; // already playing
            }
            QBuffer silence; // empty: the stream opens and closes without a sound
            silence.open(QIODevice::ReadOnly);
            QAudioSink sink(device, device.preferredFormat());
            sink.start(&silence);
            sink.stop();
        });
    }

private:
    // Runs `function` on the output's thread and waits for it.
    template <typename Function> void OnThread(Function function) {
        CallAndWait(&anchor_, std::move(function));
    }
    // On the output's thread.
    void DeleteSink() {
        if (sink_) {
            sink_->disconnect();
            sink_->stop();
            delete sink_;
            sink_ = nullptr;
        }
    }

    QThread thread_;
    // Lives on the thread: what runs there is queued to it.
    QObject anchor_;
    QAudioSink* sink_ = nullptr; // made, used and deleted on the thread
};

} // namespace

std::unique_ptr<AudioOutput> MakeSystemAudioOutput() {
    return std::make_unique<SystemAudioOutput>();
}
