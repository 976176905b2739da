// Integrated loudness (EBU R128) and the levelling rule.

#include "audio/Loudness.h"

#include "DecodeHelpers.h"
#include "tests/support/Processes.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// `seconds` of a 1 kHz sine at `dbfs` peak level in every channel, fed in uneven blocks.
std::optional<double> MeasureSine(int channels, std::uint32_t rate, double dbfs, double seconds) {
    // The meter is built once per call, so every measurement starts from an empty meter and all
    // its samples come from the blocks below.
    LoudnessMeter meter(channels, rate);
    EXPECT_TRUE(meter.Ok());
    // dBFS turns into a linear peak this way: -20 dBFS gives 0.1 and -6 dBFS gives about 0.5.
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    // Truncates toward zero, so 3.0 s at 48000 Hz gives 144000 frames.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / rate));
        for (int c = 0; c < channels; ++c) {
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
        }
    }
    // Block sizes grow as 1, 4, 13, 40, 121 and so on, so the meter's own block boundaries fall at
    // uneven places inside the fed blocks.
    for (std::size_t at = 0, step = 1; at < frames; at += step, step = step * 3 + 1) {
        // The last block is clamped so it never reads past `frames`.
        const std::size_t count = std::min(step, frames - at);
        meter.Add(samples.data() + at * static_cast<std::size_t>(channels), count);
    }
    return meter.IntegratedLoudness();
}

TEST(Loudness, SinesReadTheirReferenceLevels) {
    struct Case {
        int channels;
        std::uint32_t rate;
        double dbfs;
        double lufs;
    };
    // A full-scale-relative sine reads 3 dB under its peak per channel; channels add up.
    for (const Case c : {Case{1, 48000, -20, -23}, Case{2, 48000, -20, -20}, Case{1, 44100, -6, -9},
                         Case{2, 32000, -30, -30}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz, " +
                     std::to_string(c.dbfs) + " dBFS");
        const auto measured = MeasureSine(c.channels, c.rate, c.dbfs, 3.0);
        ASSERT_TRUE(measured);
        EXPECT_NEAR(*measured, c.lufs, 0.5);
    }
}

// At -200 dBFS the amplitude is 1e-10, which counts as silence. A 0.2 s sine at a normal level is
// too short to give a level.
TEST(Loudness, SilenceAndTooLittleAudioHaveNoLevel) {
    EXPECT_FALSE(MeasureSine(2, 48000, -200, 2.0));
    EXPECT_FALSE(MeasureSine(2, 48000, -20, 0.2));
    EXPECT_FALSE(LoudnessMeter(0, 48000).Ok());
    // A zero rate yields no level even before any samples are added.
    EXPECT_FALSE(LoudnessMeter(2, 0).IntegratedLoudness());
}

TEST(Loudness, SuggestedVolumeLevelsToTheTargetWithinTheRange) {
    struct Case {
        std::optional<double> measured;
        float volume;
    };
    // The expected volumes follow -8 + (-14 - measured), clamped to -20..20. For example, -26.5
    // gives 4.5, and 0.0 gives -22, which is clamped to -20. No level and NaN both fall back to
    // -8.
    for (const Case c :
         {Case{-14.0, -8.0f}, Case{-20.0, -2.0f}, Case{-6.0, -16.0f}, Case{-26.5, 4.5f}, Case{0.0, -20.0f},
          Case{-50.0, 20.0f}, Case{std::nullopt, -8.0f}, Case{NAN, -8.0f}}) {
        SCOPED_TRACE(c.measured ? std::to_string(*c.measured) : "nothing");
        EXPECT_FLOAT_EQ(SuggestedVolume(c.measured, -8.0f, -20.0f, 20.0f), c.volume);
    }
    // Sines 14 dB apart get volumes 14 dB apart.
    const float quiet = SuggestedVolume(MeasureSine(2, 48000, -20, 3.0), -8.0f, -20.0f, 20.0f);
    // -6 dBFS is 14 dB above -20 dBFS, so the levelling rule should subtract the same 14 dB.
    const float loud = SuggestedVolume(MeasureSine(2, 48000, -6, 3.0), -8.0f, -20.0f, 20.0f);
    EXPECT_NEAR(quiet - loud, 14.0, 0.5);
}

TEST(Loudness, WemFilesAreMeasuredOrSayWhyNot) {
    const WemLoudness measured = MeasureWemLoudness(CorpusFile("large.wem").string());
    EXPECT_TRUE(measured.error.empty()) << measured.error;
    ASSERT_TRUE(measured.lufs);
    // A decoded corpus file must read as real sound, above -70 and below 0 LUFS.
    EXPECT_GT(*measured.lufs, -70.0);
    EXPECT_LT(*measured.lufs, 0.0);

    // 0.26 s of audio: decodable, but too short for a level.
    const WemLoudness brief = MeasureWemLoudness(CorpusFile("266509003.wem").string());
    EXPECT_TRUE(brief.error.empty()) << brief.error;
    EXPECT_FALSE(brief.lufs);

    const WemLoudness refused = MeasureWemLoudness(CorpusFile("474329706.wem").string());
    EXPECT_FALSE(refused.lufs);
    EXPECT_EQ(refused.error, "it holds Opus audio (codec 0x3041), not Wwise Vorbis");
}

TEST(Loudness, AFifoIsRefusedWithoutWaitingForAWriter) {
    // The process id in the name keeps test runs that happen at the same time from sharing one
    // FIFO.
    const std::filesystem::path fifo = std::filesystem::temp_directory_path() /
                                       ("wavelore-loudness-fifo-" + std::to_string(::getpid()) + ".wem");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // In a child that an alarm ends if opening the FIFO waits.
    const testsupport::ChildOutcome outcome = testsupport::RunInChild([&fifo](std::string& report) {
        ::alarm(10);
        const WemLoudness refused = MeasureWemLoudness(fifo.string());
        report = refused.error;
        // The child exits with 0 only if the FIFO gave no level and came with a reason.
        return refused.lufs || refused.error.empty() ? 1 : 0;
    });
    // The FIFO is removed before the assertions, so a failed assertion does not leave it in the
    // temp folder.
    std::filesystem::remove(fifo);
    ASSERT_TRUE(WIFEXITED(outcome.status)) << "the child waited on the FIFO";
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0) << outcome.report;
    EXPECT_FALSE(outcome.report.empty());
}

TEST(Loudness, MeasuringEndsWhenAskedToStop) {
    std::atomic_bool stop{false};
    EXPECT_TRUE(MeasureWemLoudness(CorpusFile("large.wem").string(), &stop).lufs);
    // The flag is already set before the call, so the second measurement must give up and report
    // that it stopped instead of giving a level.
    stop = true;
    const WemLoudness stopped = MeasureWemLoudness(CorpusFile("large.wem").string(), &stop);
    EXPECT_FALSE(stopped.lufs);
    EXPECT_TRUE(stopped.stopped);
}

} // namespace
