#pragma once

#include "audio/WemSetup.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

// Writes a Wwise Vorbis file from libvorbis' packets, one packet at a time. The packets go
// to a spill stream as they come (their count and size grow with the track; nothing else
// does), and Finish writes the whole file once the totals are known: RIFF header, `fmt `
// and `data` with the seek table, the stripped setup and the packets.
class WemWriter {
public:
    // Seek-table spacing in samples: what Wwise projects without special settings use.
    static constexpr std::uint32_t kSeekSpacing = 16384;

    // Every file this writer makes has a `fmt ` chunk of this size first and `data` straight
    // after it, whose bytes start at kDataOffset (the game's reader expects that order).
    static constexpr std::uint32_t kFmtSize = 0x42;
    static constexpr std::uint64_t kDataOffset = 12 + 8 + kFmtSize + 8;

    // `spill` receives the modified packets with their size prefixes; it must stay open
    // until Finish.
    WemWriter(std::iostream& spill, int channels, std::uint32_t sampleRate, int shortBlockExponent,
              int longBlockExponent, StrippedSetup setup);

    // One audio packet exactly as libvorbis produced it. Throws std::runtime_error on a
    // packet the format cannot carry (empty, longer than 65535 bytes, or not an audio packet).
    void AddPacket(const std::uint8_t* data, std::size_t size);

    // Samples the packets so far decode to, the first packet producing none.
    std::uint64_t DecodedSamples() const { return granule_; }

    // Writes the file to `out`. totalFrames: the frames given to the encoder.
    void Finish(std::uint64_t totalFrames, std::ostream& out);

private:
    struct SeekEntry {
        std::uint64_t granule = 0;
        std::uint64_t offset = 0; // of the packet's size prefix, counted from the setup's
    };

    std::iostream& spill_;
    int channels_;
    std::uint32_t sampleRate_;
    int shortExponent_;
    int longExponent_;
    StrippedSetup setup_;

    std::uint64_t granule_ = 0;
    std::uint64_t nextOffset_ = 0; // where the next packet's size prefix goes
    std::uint32_t previousBlock_ = 0;
    std::uint32_t largestPacket_ = 0;
    std::uint64_t packets_ = 0;
    SeekEntry lastEntry_;
    SeekEntry previousPacket_;
    std::vector<SeekEntry> seekTable_;
    std::vector<std::uint8_t> work_;
};
