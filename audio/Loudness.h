#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Integrated loudness (EBU R128, libebur128), measured while audio streams past, and the
// volume that makes tracks play equally loud in the game.

// The loudness every track is levelled to, in LUFS.
inline constexpr double kTargetLoudness = -14.0;

// The volume (dB) to suggest for a track of `measuredLufs`: the volume a new track gets by
// default plus the distance from the measured loudness to kTargetLoudness, kept inside
// [lowestVolume, highestVolume]. Tracks without a measurable level (silence) keep the default.
float SuggestedVolume(std::optional<double> measuredLufs, float defaultVolume, float lowestVolume,
                      float highestVolume);

class LoudnessMeter {
public:
    // False from Ok() when libebur128 refuses the format (no channels, rate 0).
    LoudnessMeter(int channels, std::uint32_t sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(LoudnessMeter&&) noexcept;
    LoudnessMeter& operator=(LoudnessMeter&&) noexcept;

    bool Ok() const;
    // Adds `frames` interleaved frames of the format given at construction.
    void Add(const float* interleaved, std::size_t frames);
    // The integrated loudness of everything added so far; nothing for silence or too little
    // audio (under 400 ms).
    std::optional<double> IntegratedLoudness() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

struct WemLoudness {
    std::optional<double> lufs; // nothing for silence, or when the file cannot be decoded
    std::string error;          // why it could not be measured; empty when it was
};

// Decodes `path` and measures it; memory stays flat in the track's length. When `stop` is
// given and becomes true, measuring ends after the block being decoded (a few milliseconds)
// with no loudness and the error "stopped".
WemLoudness MeasureWemLoudness(const std::string& path, const std::atomic_bool* stop = nullptr);
