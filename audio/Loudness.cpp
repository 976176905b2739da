#include "audio/Loudness.h"

#include "audio/WemDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <sys/stat.h>
#include <type_traits>
#include <vector>

namespace {

// The most frames taken from the decoder at a time (it hands out one packet's worth, a few
// hundred to a thousand frames, at most).
constexpr std::size_t kMeasureBlockFrames = 4096;

} // namespace

bool IsPlausibleLoudness(double lufs) {
    return std::isfinite(lufs) && lufs >= kLowestStoredLoudness && lufs <= kHighestStoredLoudness;
}

std::string LoudnessStamp(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {};
    }
    const long long nanoseconds =
        static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
    return std::to_string(static_cast<long long>(status.st_size)) + ":" + std::to_string(nanoseconds);
}

float SuggestedVolume(std::optional<double> measuredLufs, float defaultVolume, float lowestVolume,
                      float highestVolume) {
    if (!measuredLufs || !std::isfinite(*measuredLufs)) {
        return std::clamp(defaultVolume, lowestVolume, highestVolume);
    }
    const double volume = defaultVolume + (kTargetLoudness - *measuredLufs);
    return static_cast<float>(std::clamp(volume, double(lowestVolume), double(highestVolume)));
}

namespace {

// The formats libebur128 measures, and so do we.
constexpr int kMostChannels = 64;
constexpr std::uint32_t kLowestRate = 16;
constexpr std::uint32_t kHighestRate = 2822400;

// Blocks quieter than this (-70 LUFS as an energy) are left out before anything else.
const double kAbsoluteGate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
// The relative gate: blocks 10 LU under the mean of those above the absolute gate.
const double kRelativeGateFactor = std::pow(10.0, -10.0 / 10.0);
// Filter states this small are set to zero: their part of any block is far under the
// absolute gate, and they would otherwise become subnormal numbers, slow to compute with.
constexpr double kNegligible = 1e-150;

// The K-weighting of BS.1770 as one fourth-order filter: the high-frequency shelf and the
// RLB high-pass, their coefficients computed for the rate as libebur128 computes them.
struct KWeighting {
    double b0, b1, b2, b3, b4;
    double a1, a2, a3, a4;
};

KWeighting KWeightingFor(std::uint32_t sampleRate) {
    const double rate = sampleRate;
    double f0 = 1681.974450955533;
    const double gain = 3.999843853973347;
    double q = 0.7071752369554196;
    double k = std::tan(std::numbers::pi * f0 / rate);
    const double vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    const std::array<double, 3> shelfB = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                                          (vh - vb * k / q + k * k) / a0};
    const std::array<double, 3> shelfA = {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};

    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(std::numbers::pi * f0 / rate);
    const std::array<double, 3> highB = {1.0, -2.0, 1.0};
    const std::array<double, 3> highA = {1.0, 2.0 * (k * k - 1.0) / (1.0 + k / q + k * k),
                                         (1.0 - k / q + k * k) / (1.0 + k / q + k * k)};

    KWeighting filter{};
    filter.b0 = shelfB[0] * highB[0];
    filter.b1 = shelfB[0] * highB[1] + shelfB[1] * highB[0];
    filter.b2 = shelfB[0] * highB[2] + shelfB[1] * highB[1] + shelfB[2] * highB[0];
    filter.b3 = shelfB[1] * highB[2] + shelfB[2] * highB[1];
    filter.b4 = shelfB[2] * highB[2];
    filter.a1 = shelfA[0] * highA[1] + shelfA[1] * highA[0];
    filter.a2 = shelfA[0] * highA[2] + shelfA[1] * highA[1] + shelfA[2] * highA[0];
    filter.a3 = shelfA[1] * highA[2] + shelfA[2] * highA[1];
    filter.a4 = shelfA[2] * highA[2];
    return filter;
}

// How much each channel counts, by position (0: not measured), in the order Vorbis gives
// its channels (the only files with more than two that are measured): front left, centre,
// front right, then the surrounds, the rear and the LFE last. Side surrounds weigh 1.41 as
// BS.1770 has them; rear channels count as fronts; the LFE and anything past eight channels
// do not count.
std::vector<double> ChannelWeights(int channels) {
    constexpr double kSurround = 1.41;
    switch (channels) {
    case 1:
        return {1.0};
    case 2:
        return {1.0, 1.0};
    case 3: // L C R
        return {1.0, 1.0, 1.0};
    case 4: // FL FR RL RR
        return {1.0, 1.0, kSurround, kSurround};
    case 5: // FL C FR RL RR
        return {1.0, 1.0, 1.0, kSurround, kSurround};
    case 6: // FL C FR RL RR LFE
        return {1.0, 1.0, 1.0, kSurround, kSurround, 0.0};
    case 7: // FL C FR SL SR RC LFE
        return {1.0, 1.0, 1.0, kSurround, kSurround, 1.0, 0.0};
    default: { // FL C FR SL SR RL RR LFE, and further channels of no set role
        std::vector<double> weights(static_cast<std::size_t>(channels), 0.0);
        const std::array<double, 8> byPosition = {1.0, 1.0, 1.0, kSurround, kSurround, 1.0, 1.0, 0.0};
        std::copy_n(byPosition.begin(), std::min<std::size_t>(weights.size(), byPosition.size()),
                    weights.begin());
        return weights;
    }
    }
}

// The delay line of one channel's filter (direct form II).
struct FilterState {
    double v1 = 0, v2 = 0, v3 = 0, v4 = 0;
};

// Two channels' numbers side by side, computed by one instruction each (SSE2 on x86-64).
using DoublePair = double __attribute__((vector_size(2 * sizeof(double))));

// The numbers of `Lanes` channels as one value: a double for one channel, a pair for two.
template <std::size_t Lanes> using LaneValue = std::conditional_t<Lanes == 1, double, DoublePair>;

template <std::size_t Lanes> LaneValue<Lanes> Join(const std::array<double, Lanes>& lanes) {
    if constexpr (Lanes == 1) {
        return lanes[0];
    } else {
        return DoublePair{lanes[0], lanes[1]};
    }
}

template <std::size_t Lanes> std::array<double, Lanes> Split(const LaneValue<Lanes>& value) {
    if constexpr (Lanes == 1) {
        return {value};
    } else {
        return {value[0], value[1]};
    }
}

// Filters `frames` samples of one or two channels at once (samples `stride` apart) and adds
// the squares of the filtered values to `sums`. Each channel's filter is a chain of dependent
// steps; two channels side by side take hardly longer than one.
template <std::size_t Lanes>
void FilterLanes(const KWeighting& k, const std::array<const float*, Lanes>& samples, std::size_t stride,
                 std::size_t frames, const std::array<FilterState*, Lanes>& states,
                 const std::array<double*, Lanes>& sums) {
    using Value = LaneValue<Lanes>;
    std::array<double, Lanes> start1{};
    std::array<double, Lanes> start2{};
    std::array<double, Lanes> start3{};
    std::array<double, Lanes> start4{};
    for (std::size_t l = 0; l < Lanes; ++l) {
        start1[l] = states[l]->v1;
        start2[l] = states[l]->v2;
        start3[l] = states[l]->v3;
        start4[l] = states[l]->v4;
    }
    Value v1 = Join<Lanes>(start1);
    Value v2 = Join<Lanes>(start2);
    Value v3 = Join<Lanes>(start3);
    Value v4 = Join<Lanes>(start4);
    Value sum = Join<Lanes>({});
    for (std::size_t i = 0; i < frames; ++i) {
        std::array<double, Lanes> input{};
        for (std::size_t l = 0; l < Lanes; ++l) {
            input[l] = double(samples[l][i * stride]);
        }
        // The newest state last, so that the step from one sample to the next is short.
        const Value v0 = Join<Lanes>(input) - k.a4 * v4 - k.a3 * v3 - k.a2 * v2 - k.a1 * v1;
        const Value y = k.b0 * v0 + k.b1 * v1 + k.b2 * v2 + k.b3 * v3 + k.b4 * v4;
        sum += y * y;
        v4 = v3;
        v3 = v2;
        v2 = v1;
        v1 = v0;
    }
    const auto settle = [](double value) { return std::abs(value) < kNegligible ? 0.0 : value; };
    const auto end1 = Split<Lanes>(v1);
    const auto end2 = Split<Lanes>(v2);
    const auto end3 = Split<Lanes>(v3);
    const auto end4 = Split<Lanes>(v4);
    const auto sumOf = Split<Lanes>(sum);
    for (std::size_t l = 0; l < Lanes; ++l) {
        *states[l] = {settle(end1[l]), settle(end2[l]), settle(end3[l]), settle(end4[l])};
        *sums[l] += sumOf[l];
    }
}

} // namespace

struct LoudnessMeter::State {
    KWeighting filter{};
    std::vector<double> weights;          // per channel
    std::vector<std::size_t> used;        // the channels that count
    std::vector<FilterState> states;      // per channel
    std::vector<double> segmentSums;      // per channel: squares of the current 100 ms
    std::size_t segmentFrames = 0;        // 100 ms, rounded
    std::size_t segmentFilled = 0;        // frames of the current 100 ms so far
    std::array<double, 4> lastSegments{}; // the weighted energies of the last four 100 ms
    std::uint64_t segmentsDone = 0;
    std::vector<double> blocks; // the energies of the 400 ms blocks above the absolute gate

    // Filters `frames` frames; `at(c, frame)` is where channel c's samples start at `frame`,
    // `stride` the distance between two samples of a channel.
    template <class Locate> void Feed(std::size_t frames, std::size_t stride, Locate at) {
        for (std::size_t done = 0; done < frames;) {
            const std::size_t count = std::min(frames - done, segmentFrames - segmentFilled);
            std::size_t u = 0;
            for (; u + 1 < used.size(); u += 2) {
                const std::size_t c0 = used[u];
                const std::size_t c1 = used[u + 1];
                FilterLanes<2>(filter, {at(c0, done), at(c1, done)}, stride, count,
                               {&states[c0], &states[c1]}, {&segmentSums[c0], &segmentSums[c1]});
            }
            if (u < used.size()) {
                const std::size_t c = used[u];
                FilterLanes<1>(filter, {at(c, done)}, stride, count, {&states[c]}, {&segmentSums[c]});
            }
            done += count;
            segmentFilled += count;
            if (segmentFilled == segmentFrames) {
                EndSegment();
            }
        }
    }

    // A block of 400 ms ends every 100 ms once the first 400 ms are in.
    void EndSegment() {
        double energy = 0;
        for (const std::size_t c : used) {
            energy += weights[c] * segmentSums[c];
            segmentSums[c] = 0;
        }
        lastSegments[segmentsDone % lastSegments.size()] = energy;
        ++segmentsDone;
        segmentFilled = 0;
        if (segmentsDone >= lastSegments.size()) {
            const double block = (lastSegments[0] + lastSegments[1] + lastSegments[2] + lastSegments[3]) /
                                 double(segmentFrames * lastSegments.size());
            if (block >= kAbsoluteGate) {
                blocks.push_back(block);
            }
        }
    }
};

LoudnessMeter::LoudnessMeter(int channels, std::uint32_t sampleRate) {
    if (channels <= 0 || channels > kMostChannels || sampleRate < kLowestRate || sampleRate > kHighestRate) {
        return;
    }
    state_ = std::make_unique<State>();
    State& s = *state_;
    s.filter = KWeightingFor(sampleRate);
    s.weights = ChannelWeights(channels);
    for (std::size_t c = 0; c < s.weights.size(); ++c) {
        if (s.weights[c] != 0.0) {
            s.used.push_back(c);
        }
    }
    s.states.resize(s.weights.size());
    s.segmentSums.resize(s.weights.size());
    s.segmentFrames = (sampleRate + 5) / 10;
    // Channels take their roles by position, so a mono track counts as one channel: a -20 dBFS
    // sine reads -23 LUFS in mono and -20 LUFS in stereo.
}

LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;

bool LoudnessMeter::Ok() const {
    return state_ != nullptr;
}

void LoudnessMeter::Add(const float* interleaved, std::size_t frames) {
    if (Ok() && frames > 0) {
        const std::size_t channels = state_->weights.size();
        state_->Feed(frames, channels, [interleaved, channels](std::size_t c, std::size_t frame) {
            return interleaved + frame * channels + c;
        });
    }
}

void LoudnessMeter::AddPlanar(const float* const* channels, std::size_t frames) {
    if (Ok() && frames > 0) {
        state_->Feed(frames, 1, [channels](std::size_t c, std::size_t frame) { return channels[c] + frame; });
    }
}

std::optional<double> LoudnessMeter::IntegratedLoudness() const {
    if (!Ok() || state_->blocks.empty()) {
        return std::nullopt;
    }
    const std::vector<double>& blocks = state_->blocks;
    double sum = 0;
    for (const double block : blocks) {
        sum += block;
    }
    const double relativeGate = sum / double(blocks.size()) * kRelativeGateFactor;
    double gated = 0;
    std::size_t count = 0;
    for (const double block : blocks) {
        if (block >= relativeGate) {
            gated += block;
            ++count;
        }
    }
    if (count == 0) {
        return std::nullopt;
    }
    const double lufs = 10 * (std::log(gated / double(count)) / std::log(10.0)) - 0.691;
    if (!std::isfinite(lufs)) {
        return std::nullopt;
    }
    return lufs;
}

WemLoudness MeasureWemLoudness(const std::string& path, const std::atomic<bool>* stop) {
    WemDecoder decoder = DecodeWem(path);
    if (!decoder.Ok()) {
        return {std::nullopt, decoder.Error()};
    }
    LoudnessMeter meter(decoder.Channels(), decoder.SampleRate());
    if (!meter.Ok()) {
        return {std::nullopt, "its format cannot be measured"};
    }
    // The decoder's own buffers go straight to the meter: no copy.
    const float* const* channels = nullptr;
    while (const std::size_t frames = decoder.ReadInPlace(channels, kMeasureBlockFrames)) {
        meter.AddPlanar(channels, frames);
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            WemLoudness stopped{std::nullopt, "the measuring was stopped"};
            stopped.stopped = true;
            return stopped;
        }
    }
    if (!decoder.Ok()) {
        return {std::nullopt, decoder.Error()};
    }
    return {meter.IntegratedLoudness(), {}};
}
