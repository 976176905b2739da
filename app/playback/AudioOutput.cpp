#include "app/playback/AudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

namespace {

class SystemAudioOutput final : public AudioOutput {
public:
    ~SystemAudioOutput() override { Stop(); }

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
        sink_ = std::make_unique<QAudioSink>(device, format);
        // Large enough to ride over a busy window, small enough that a seek is heard at once.
        sink_->setBufferSize(format.bytesForDuration(200'000));
        QObject::connect(sink_.get(), &QAudioSink::stateChanged, sink_.get(), [this](QAudio::State state) {
            if (state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError &&
                sink_->error() != QAudio::UnderrunError) {
                Fail(QStringLiteral("The audio device stopped playing."));
            }
        });
        sink_->start(&source);
        if (sink_->error() != QAudio::NoError && sink_->error() != QAudio::UnderrunError) {
            sink_.reset();
            error = QStringLiteral("The audio device %1 could not be opened.").arg(device.description());
            return false;
        }
        return true;
    }

    void Stop() override {
        if (sink_) {
            sink_->disconnect();
            sink_->stop();
            sink_.reset();
        }
    }

private:
    std::unique_ptr<QAudioSink> sink_;
};

} // namespace

std::unique_ptr<AudioOutput> MakeSystemAudioOutput() {
    return std::make_unique<SystemAudioOutput>();
}
