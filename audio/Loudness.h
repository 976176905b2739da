#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Integrated loudness (ITU-R BS.1770-4 / EBU R128), measured while audio streams past, and
// the volume that makes tracks play equally loud in the game.

// The loudness every track is levelled to, in LUFS.
inline constexpr double kTargetLoudness = -14.0;

// A loudness read back from a file (a companion of a converted file, the station list) is
// believed only inside this range; anything else is measured again. Music lies well inside.
inline constexpr double kLowestStoredLoudness = -70.0;
inline constexpr double kHighestStoredLoudness = 10.0;
bool IsPlausibleLoudness(double lufs);

// What ties a stored loudness to the file it was measured on: the file's size and
// modification time, "<bytes>:<nanoseconds>"; empty when the file cannot be examined. A file
// replaced or rewritten at the same path gets another stamp, and its loudness is measured
// again rather than believed.
std::string LoudnessStamp(const std::string& path);

// The volume (dB) to suggest for a track of `measuredLufs`: the volume a new track gets by
// default plus the distance from the measured loudness to kTargetLoudness, kept inside
// [lowestVolume, highestVolume]. Tracks without a measurable level (silence) keep the default.
float SuggestedVolume(std::optional<double> measuredLufs, float defaultVolume, float lowestVolume,
                      float highestVolume);

// The integrated loudness of a stream: K-weighting, the mean square of 400 ms blocks every
// 100 ms, the absolute gate at -70 LUFS and the relative gate 10 LU under the mean of the
// blocks above it. The figures are those of libebur128 (to a millionth of a LU) given the
// same channel roles. The roles are those of Vorbis's channel order: mono and stereo count
// every channel; 3 channels are left, centre, right; 4 left, right and two surrounds; 5
// left, centre, right and two surrounds; 5.1 the same and the LFE, which does not count;
// 6.1 and 7.1 add rear channels that count as fronts. Surround channels weigh 1.41.
class LoudnessMeter {
public:
    // False from Ok() for a format that cannot be measured: no channels or more than 64, a
    // rate under 16 Hz or over 2822400 Hz.
    LoudnessMeter(int channels, std::uint32_t sampleRate);
    ~LoudnessMeter();
    LoudnessMeter(LoudnessMeter&&) noexcept;
    LoudnessMeter& operator=(LoudnessMeter&&) noexcept;

    bool Ok() const;
    // Adds `frames` interleaved frames of the format given at construction.
    void Add(const float* interleaved, std::size_t frames);
    // Adds `frames` frames given as one array per channel (`channels[c]` holds channel c).
    void AddPlanar(const float* const* channels, std::size_t frames);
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
    bool stopped = false;       // `stop` was set before the end
};

// Decodes `path` and measures it; memory stays flat in the track's length. Setting `stop`
// ends the measuring at the next block.
WemLoudness MeasureWemLoudness(const std::string& path, const std::atomic<bool>* stop = nullptr);
