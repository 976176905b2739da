#include "audio/Loudness.h"

#include "audio/WemDecoder.h"

#include <algorithm>
#include <cmath>
#include <ebur128.h>
#include <vector>

namespace {

// Frames decoded per step while measuring: small enough for the cache, large enough that the
// per-call work of libvorbis and libebur128 does not show.
constexpr std::size_t kMeasureBlockFrames = 4096;

} // namespace

float SuggestedVolume(std::optional<double> measuredLufs, float defaultVolume, float lowestVolume,
                      float highestVolume) {
    if (!measuredLufs || !std::isfinite(*measuredLufs)) {
        return std::clamp(defaultVolume, lowestVolume, highestVolume);
    }
    const double volume = defaultVolume + (kTargetLoudness - *measuredLufs);
    return static_cast<float>(std::clamp(volume, double(lowestVolume), double(highestVolume)));
}

struct LoudnessMeter::State {
    ebur128_state* meter = nullptr;
    ~State() {
        if (meter != nullptr) {
            ebur128_destroy(&meter);
        }
    }
};

LoudnessMeter::LoudnessMeter(int channels, std::uint32_t sampleRate) : state_(std::make_unique<State>()) {
    if (channels > 0 && sampleRate > 0) {
        state_->meter = ebur128_init(static_cast<unsigned>(channels), sampleRate, EBUR128_MODE_I);
    }
    // libebur128 gives channels the roles left, right, centre... by position, so a mono track
    // counts as one channel: a -20 dBFS sine reads -23 LUFS in mono and -20 LUFS in stereo.
}

LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;

bool LoudnessMeter::Ok() const {
    return state_ && state_->meter != nullptr;
}

void LoudnessMeter::Add(const float* interleaved, std::size_t frames) {
    if (Ok() && frames > 0) {
        ebur128_add_frames_float(state_->meter, interleaved, frames);
    }
}

std::optional<double> LoudnessMeter::IntegratedLoudness() const {
    double lufs = 0;
    if (!Ok() || ebur128_loudness_global(state_->meter, &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs)) {
        return std::nullopt;
    }
    return lufs;
}

WemLoudness MeasureWemLoudness(const std::string& path, const std::atomic_bool* stop) {
    WemDecoder decoder = DecodeWem(path);
    if (!decoder.Ok()) {
        return {std::nullopt, decoder.Error()};
    }
    LoudnessMeter meter(decoder.Channels(), decoder.SampleRate());
    if (!meter.Ok()) {
        return {std::nullopt, "its format cannot be measured"};
    }
    std::vector<float> block(kMeasureBlockFrames * static_cast<std::size_t>(decoder.Channels()));
    while (const std::size_t frames = decoder.Read(block.data(), kMeasureBlockFrames)) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return {std::nullopt, "stopped"};
        }
        meter.Add(block.data(), frames);
    }
    if (!decoder.Ok()) {
        return {std::nullopt, decoder.Error()};
    }
    return {meter.IntegratedLoudness(), {}};
}
