// The loudness meter against libebur128, the reference it must agree with: synthetic signals
// of every rate, channel count and length that matters, EBU Tech 3341's test signals, and real
// files of the corpus.

#include "DecodeHelpers.h"
#include "audio/Loudness.h"
#include "audio/WemDecoder.h"

#include <cmath>
#include <ebur128.h>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// How far the meter may be from libebur128, in LU (the sums differ only in rounding: about
// 1e-10 LU).
constexpr double kTolerance = 1e-6;

struct Signal {
    int channels = 2;
    std::uint32_t rate = 48000;
    std::vector<float> samples; // interleaved
    std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

// libebur128's integrated loudness; nothing where it gives none (silence, under 400 ms).
std::optional<double> Reference(const Signal& signal) {
    ebur128_state* state = ebur128_init(static_cast<unsigned>(signal.channels), signal.rate, EBUR128_MODE_I);
    EXPECT_NE(state, nullptr);
    if (state == nullptr) {
        return std::nullopt;
    }
    // Vorbis's channel order, which libebur128 does not assume beyond four channels.
    const std::vector<std::vector<int>> roles = {
        {},
        {EBUR128_LEFT, EBUR128_RIGHT, EBUR128_CENTER, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND},
        {EBUR128_LEFT, EBUR128_CENTER, EBUR128_RIGHT, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND,
         EBUR128_UNUSED},
        {EBUR128_LEFT, EBUR128_CENTER, EBUR128_RIGHT, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND,
         EBUR128_CENTER, EBUR128_UNUSED},
        {EBUR128_LEFT, EBUR128_CENTER, EBUR128_RIGHT, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND,
         EBUR128_CENTER, EBUR128_CENTER, EBUR128_UNUSED},
    };
    const std::size_t layout = signal.channels >= 5 ? std::min(signal.channels, 8) - 4 : 0;
    for (std::size_t c = 0; c < roles[layout].size(); ++c) {
        ebur128_set_channel(state, static_cast<unsigned>(c), roles[layout][c]);
    }
    for (int c = 8; c < signal.channels; ++c) {
        ebur128_set_channel(state, static_cast<unsigned>(c), EBUR128_UNUSED);
    }
    ebur128_add_frames_float(state, signal.samples.data(), signal.Frames());
    double lufs = 0;
    const int result = ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    if (result != EBUR128_SUCCESS || !std::isfinite(lufs)) {
        return std::nullopt;
    }
    return lufs;
}

// Ours, fed interleaved in uneven pieces that cross the 100 ms steps anywhere.
std::optional<double> MeasureInterleaved(const Signal& signal) {
    LoudnessMeter meter(signal.channels, signal.rate);
    EXPECT_TRUE(meter.Ok());
    const auto channels = static_cast<std::size_t>(signal.channels);
    for (std::size_t at = 0, step = 1; at < signal.Frames(); at += step, step = step * 3 + 7) {
        meter.Add(signal.samples.data() + at * channels, std::min(step, signal.Frames() - at));
    }
    return meter.IntegratedLoudness();
}

// Ours, fed one array per channel in pieces of a decoder's packets (here 1000 frames).
std::optional<double> MeasurePlanar(const Signal& signal) {
    LoudnessMeter meter(signal.channels, signal.rate);
    const auto channels = static_cast<std::size_t>(signal.channels);
    std::vector<std::vector<float>> planes(channels, std::vector<float>(signal.Frames()));
    for (std::size_t i = 0; i < signal.Frames(); ++i) {
        for (std::size_t c = 0; c < channels; ++c) {
            planes[c][i] = signal.samples[i * channels + c];
        }
    }
    for (std::size_t at = 0; at < signal.Frames(); at += 1000) {
        std::vector<const float*> pointers;
        for (const auto& plane : planes) {
            pointers.push_back(plane.data() + at);
        }
        meter.AddPlanar(pointers.data(), std::min<std::size_t>(1000, signal.Frames() - at));
    }
    return meter.IntegratedLoudness();
}

// One piece of a test signal: `seconds` of a sample function of (channel, time in seconds).
struct Part {
    double seconds;
    std::function<double(int, double)> sample;
};

Signal Make(int channels, std::uint32_t rate, const std::vector<Part>& parts) {
    Signal signal{channels, rate, {}};
    for (const Part& part : parts) {
        const auto frames = static_cast<std::size_t>(std::llround(part.seconds * rate));
        for (std::size_t i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                signal.samples.push_back(static_cast<float>(part.sample(c, double(i) / rate)));
            }
        }
    }
    return signal;
}

double Amplitude(double dbfs) {
    return std::pow(10.0, dbfs / 20.0);
}

// A 1 kHz sine of `dbfs` peak level in every channel.
Part Sine(double seconds, double dbfs, double hertz = 1000.0) {
    const double amplitude = Amplitude(dbfs);
    return {seconds, [=](int, double t) { return amplitude * std::sin(2 * std::numbers::pi * hertz * t); }};
}

// Noise with more low than high frequencies (white noise through a one-pole low-pass), each
// channel `tilt` dB quieter than the one before, so that the channels' roles show.
Part PinkishNoise(double seconds, double dbfs, double tilt = 0.0) {
    auto random = std::make_shared<std::mt19937>(1770);
    auto state = std::make_shared<std::vector<double>>(64, 0.0);
    const double amplitude = Amplitude(dbfs);
    return {seconds, [=](int channel, double) {
                std::uniform_real_distribution<double> white(-1.0, 1.0);
                double& low = (*state)[static_cast<std::size_t>(channel)];
                low = 0.97 * low + 0.03 * white(*random);
                return amplitude * (4.0 * low + 0.2 * white(*random)) * Amplitude(-tilt * channel);
            }};
}

Part Silence(double seconds) {
    return {seconds, [](int, double) { return 0.0; }};
}

struct Case {
    std::string name;
    Signal signal;
    std::optional<double> expected; // the level the signal is made to have, where it has one
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // EBU Tech 3341, the cases for integrated loudness (1 kHz sines, stereo, 48 kHz).
    cases.push_back({"Tech 3341 case 1: -23 dBFS", Make(2, 48000, {Sine(20, -23)}), -23.0});
    cases.push_back({"Tech 3341 case 2: -33 dBFS", Make(2, 48000, {Sine(20, -33)}), -33.0});
    cases.push_back({"Tech 3341 case 3: relative gate",
                     Make(2, 48000, {Sine(10, -36), Sine(60, -23), Sine(10, -36)}), -23.0});
    cases.push_back(
        {"Tech 3341 case 4: both gates",
         Make(2, 48000, {Sine(10, -72), Sine(10, -36), Sine(60, -23), Sine(10, -36), Sine(10, -72)}), -23.0});
    cases.push_back({"Tech 3341 case 5: -26, -20, -26 dBFS",
                     Make(2, 48000, {Sine(20, -26), Sine(20.1, -20), Sine(20, -26)}), -23.0});
    // Mono counts one channel: 3 dB under the same sine in stereo.
    cases.push_back({"mono sine", Make(1, 48000, {Sine(5, -20)}), -23.0});

    // Noise at the rates Wwise files come in, mono to six channels.
    for (const std::uint32_t rate : {96000U, 48000U, 44100U, 32000U, 22050U, 16000U, 11025U, 8000U}) {
        for (const int channels : {1, 2, 6}) {
            cases.push_back(
                {"noise, " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz",
                 Make(channels, rate, {PinkishNoise(3.3, -18, 2.0)}), std::nullopt});
        }
    }
    // Every layout of Vorbis's channel order, and channels past the eighth that do not count.
    for (const int channels : {3, 4, 5, 7, 8, 10}) {
        cases.push_back({"noise, " + std::to_string(channels) + " channels",
                         Make(channels, 44100, {PinkishNoise(2.7, -20, 3.0)}), std::nullopt});
    }

    // The gates: loud music with quiet passages under the relative gate and near-silence under
    // the absolute one.
    cases.push_back({"quiet passages",
                     Make(2, 44100,
                          {PinkishNoise(3, -15), PinkishNoise(4, -45), Sine(2, -80), PinkishNoise(2, -16),
                           Silence(1.5), PinkishNoise(1, -30)}),
                     std::nullopt});
    // Quiet music around the absolute gate: the -72 LUFS half does not count.
    cases.push_back({"around the absolute gate", Make(2, 48000, {Sine(3, -68), Sine(3, -72)}), -68.0});
    cases.push_back({"all under the absolute gate", Make(2, 48000, {Sine(3, -75)}), std::nullopt});
    cases.push_back({"silence", Make(2, 44100, {Silence(3)}), std::nullopt});

    // One 400 ms block or none.
    for (const double ms : {399.0, 400.0, 401.0, 499.0, 500.0}) {
        cases.push_back(
            {std::to_string(int(ms)) + " ms", Make(2, 48000, {PinkishNoise(ms / 1000, -20)}), std::nullopt});
        cases.push_back({std::to_string(int(ms)) + " ms at 11025 Hz",
                         Make(1, 11025, {PinkishNoise(ms / 1000, -20)}), std::nullopt});
    }
    // Loud beyond full scale still measures.
    cases.push_back({"over full scale", Make(2, 44100, {Sine(2, 6, 60)}), std::nullopt});
    return cases;
}

TEST(LoudnessReference, AgreesWithLibebur128) {
    double worst = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const auto reference = Reference(c.signal);
        const auto interleaved = MeasureInterleaved(c.signal);
        const auto planar = MeasurePlanar(c.signal);
        ASSERT_EQ(interleaved.has_value(), reference.has_value());
        ASSERT_EQ(planar.has_value(), reference.has_value());
        if (!reference) {
            continue;
        }
        EXPECT_NEAR(*interleaved, *reference, kTolerance);
        EXPECT_NEAR(*planar, *reference, kTolerance);
        worst = std::max({worst, std::abs(*interleaved - *reference), std::abs(*planar - *reference)});
        if (c.expected) {
            EXPECT_NEAR(*interleaved, *c.expected, 0.1);
        }
    }
    std::printf("largest difference from libebur128: %.2g LU\n", worst);
}

TEST(LoudnessReference, CorpusFilesAgreeWithLibebur128) {
    for (const char* name : {"large.wem", "test1.wem", "BWV0573_wwise.wem", "993729938.wem",
                             "nw_loop_1_78160227.wem", "489291774.wem", "126934278.wem", "small.wem"}) {
        SCOPED_TRACE(name);
        WemDecoder decoder = DecodeWem(CorpusFile(name).string());
        ASSERT_TRUE(decoder.Ok()) << decoder.Error();
        Signal signal{decoder.Channels(), decoder.SampleRate(), ReadAll(decoder, 4096)};
        ASSERT_TRUE(decoder.Ok()) << decoder.Error();
        const auto reference = Reference(signal);
        const WemLoudness measured = MeasureWemLoudness(CorpusFile(name).string());
        EXPECT_TRUE(measured.error.empty()) << measured.error;
        ASSERT_EQ(measured.lufs.has_value(), reference.has_value());
        if (reference) {
            EXPECT_NEAR(*measured.lufs, *reference, kTolerance);
        }
    }
}

TEST(LoudnessReference, FormatsLibebur128RefusesCannotBeMeasured) {
    for (const auto& [channels, rate] : std::vector<std::pair<int, std::uint32_t>>{
             {0, 48000}, {-1, 48000}, {65, 48000}, {2, 0}, {2, 15}, {2, 2822401}}) {
        SCOPED_TRACE(std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz");
        LoudnessMeter meter(channels, rate);
        EXPECT_FALSE(meter.Ok());
        const std::vector<float> samples(48000 * 2, 0.5f);
        meter.Add(samples.data(), 1000);
        EXPECT_FALSE(meter.IntegratedLoudness());
    }
    for (const auto& [channels, rate] :
         std::vector<std::pair<int, std::uint32_t>>{{1, 16}, {64, 48000}, {2, 2822400}}) {
        EXPECT_TRUE(LoudnessMeter(channels, rate).Ok()) << channels << " channels at " << rate << " Hz";
    }
}

} // namespace
