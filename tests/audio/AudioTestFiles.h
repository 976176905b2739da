/*
 * Signals map a frame and channel to a float sample, and WriteAudio pulls them in interleaved
 * chunks into any format libsndfile can write, optionally tagged with a title and artist.
 * ReadWemParts goes the other way. It loads a whole converted file, reads the data size and
 * seek-table size from fixed offsets of the fixed layout, then walks the data chunk past the seek
 * table. It splits off the size-prefixed setup and then each size-prefixed packet. U16 and U32 are
 * the little-endian readers that the walk and the fmt accessors rely on, and they throw on reads
 * past the buffer.
 */
#pragma once

// Inputs for the conversion tests, made with libsndfile's own writers, and a plain reader
// of the WEM files the converter writes.

#include "tests/support/Files.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sndfile.h>
#include <string>
#include <vector>

namespace audiotest {

// frame, channel -> sample
using Signal = std::function<float(std::int64_t, int)>;

// A sweep from 100 Hz to 10 kHz at -12 dBFS plus a little noise, different per channel.
inline Signal SweepAndNoise(int rate, std::int64_t frames) {
    // The generator is seeded with 7, so every run gives the same noise. It is shared, so copies
    // of the Signal draw from one stream and the noise depends on call order rather than on the
    // frame: each call, including each channel of a frame, takes a fresh value.
    auto noise = std::make_shared<std::minstd_rand>(7);
    return [rate, frames, noise](std::int64_t f, int channel) {
        const double t = static_cast<double>(f) / rate;
        const double length = static_cast<double>(frames) / rate;
        // Instantaneous frequency is 100·100^(t/length), which is 100 Hz at t=0 and 10 kHz at
        // t=length; this is its integral, so the phase is 0 at frame 0.
        const double phase = 2 * M_PI * 100 * length / std::log(100.0) * (std::pow(100.0, t / length) - 1);
        // The draw divided by max lies in about [0,1], so after centring and scaling the noise
        // stays within ±0.01.
        const double n = (static_cast<double>((*noise)()) / noise->max() - 0.5) * 0.02;
        // An amplitude of 0.25 is about -12.04 dBFS; offsetting the phase by the channel number in
        // radians is what makes channels differ.
        return static_cast<float>(0.25 * std::sin(phase + channel) + n);
    };
}

inline Signal Sine(double dbfs, double hertz, int rate) {
    // Converts dBFS to linear, e.g. -6 gives about 0.501 and 0 gives 1.
    const double amplitude = std::pow(10.0, dbfs / 20.0);
    return [=](std::int64_t f, int) {
        return static_cast<float>(amplitude * std::sin(2 * M_PI * hertz * f / rate));
    };
}

// Writes an audio file with libsndfile; false when this libsndfile cannot write `format`.
inline bool WriteAudio(const std::filesystem::path& path, int format, int channels, int rate,
                       std::int64_t frames, const Signal& signal, const std::string& title = {},
                       const std::string& artist = {}) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    if (!title.empty()) {
        sf_set_string(file, SF_STR_TITLE, title.c_str());
    }
    if (!artist.empty()) {
        sf_set_string(file, SF_STR_ARTIST, artist.c_str());
    }
    std::vector<float> chunk;
    for (std::int64_t start = 0; start < frames; start += 4096) {
        const std::int64_t count = std::min<std::int64_t>(4096, frames - start);
        // Interleaved layout: frame f, channel c sits at f·channels+c. With 10000 frames the
        // chunks are 4096, 4096 and 1808 frames.
        chunk.resize(static_cast<std::size_t>(count * channels));
        for (std::int64_t f = 0; f < count; ++f) {
            for (int c = 0; c < channels; ++c) {
                chunk[static_cast<std::size_t>(f * channels + c)] = signal(start + f, c);
            }
        }
        sf_writef_float(file, chunk.data(), count);
    }
    // Returns true only if closing succeeds.
    return sf_close(file) == 0;
}

inline std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Little-endian; vector::at throws std::out_of_range when the file is too short.
    return b.at(at) | static_cast<std::uint32_t>(b.at(at + 1)) << 8;
}
inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// The parts of a converted WEM file: exactly RIFF, `fmt ` (0x42 bytes) and `data`.
struct WemParts {
    std::vector<std::uint8_t> bytes;
    // Offsets are relative to the fmt payload, which begins after the 12-byte RIFF header and
    // 8-byte fmt chunk header.
    std::uint32_t Fmt16(std::size_t offset) const { return U16(bytes, 20 + offset); }
    std::uint32_t Fmt32(std::size_t offset) const { return U32(bytes, 20 + offset); }
    // 20 + 0x42 = 86 is where the data chunk header starts; its 8 bytes end at 94, and its size
    // field sits at 90.
    std::size_t dataStart = 94;
    std::uint32_t dataSize = 0;
    std::uint32_t seekSize = 0;
    std::vector<std::uint8_t> setup;
    // Packet payloads and their prefix offsets counted from the setup's size prefix.
    std::vector<std::vector<std::uint8_t>> packets;
    std::vector<std::uint64_t> packetOffsets;
};

inline WemParts ReadWemParts(const std::filesystem::path& path) {
    WemParts wem;
    wem.bytes = testsupport::ReadFileBytes(path);
    const auto& b = wem.bytes;
    wem.dataSize = U32(b, 90);
    wem.seekSize = wem.Fmt32(0x28);
    std::size_t at = wem.dataStart + wem.seekSize;
    const std::uint32_t setupSize = U16(b, at);
    wem.setup.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 2),
                     b.begin() + static_cast<std::ptrdiff_t>(at + 2 + setupSize));
    at += 2 + setupSize;
    const std::size_t end = wem.dataStart + wem.dataSize;
    while (at + 2 <= end) {
        const std::uint32_t size = U16(b, at);
        // For the first packet this is 2 + setupSize, because offsets count from the setup's own
        // size prefix.
        wem.packetOffsets.push_back(at - wem.dataStart - wem.seekSize);
        wem.packets.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                 b.begin() + static_cast<std::ptrdiff_t>(std::min(end, at + 2 + size)));
        at += 2 + size;
    }
    return wem;
}

} // namespace audiotest
