#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// A Vorbis setup header in the form a Wwise Vorbis file stores it: every codebook
// replaced by its index in the game's built-in codebook library, and the fields the
// format fixes (packet header, time domain, floor/mapping types, window and transform
// types, framing bit) left out.
struct StrippedSetup {
    std::vector<std::uint8_t> bytes;      // the setup packet's payload, padded with zero bits
    std::vector<unsigned> libraryIndices; // one per codebook, in setup order
    std::vector<bool> modeBlockFlags;     // per mode: true for a long block
    std::uint32_t hash = 0;               // FNV-1 of `bytes` (fmt 0x3C)
    std::uint32_t decodeAlloc32 = 0;      // fmt 0x34
    std::uint32_t decodeAlloc64 = 0;      // fmt 0x38
};

// A setup that cannot be written for the game; the text says why.
class SetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns libvorbis' third header packet into the stripped setup for `channels` channels,
// naming each book by its lowest index in the game's codebook library. Throws SetupError
// when a book is not in the library, when the setup has more than two modes, or when it
// uses something the format cannot carry.
StrippedSetup StripSetup(std::span<const std::uint8_t> setupHeader, int channels);

// 32-bit FNV-1 (multiply, then XOR), the codebook hash of a Wwise Vorbis file.
std::uint32_t Fnv1Hash(std::span<const std::uint8_t> bytes);
