#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// The inverse of Wwise's Vorbis packing: standard Vorbis headers rebuilt from a WEM's format
// values and its stripped setup (books named by their index in the engine's library), and
// standard audio packets restored from the WEM's packets. libvorbis' synthesis functions take
// the result directly; no Ogg layer is involved.

// A stream these functions cannot turn back into standard Vorbis; the text says why, in words
// for the user.
class WemFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct VorbisStreamFormat {
    int channels = 0;
    std::uint32_t sampleRate = 0;
    int shortBlockExponent = 0; // fmt 0x40: 8 for 256-sample blocks
    int longBlockExponent = 0;  // fmt 0x41
};

struct StandardVorbisHeaders {
    std::vector<std::uint8_t> identification;
    std::vector<std::uint8_t> comment;
    std::vector<std::uint8_t> setup;
    std::vector<int> bookIndices; // library index of each book, in setup order
    std::vector<bool> modeIsLong; // block flag of each mode
    // True when the WEM keeps its audio packets as standard Vorbis (equal block sizes); false
    // when each packet starts with the mode bit and has lost its type bit and window flags.
    bool standardPackets = false;
};

// The 30-byte identification header.
std::vector<std::uint8_t> VorbisIdentificationHeader(const VorbisStreamFormat& format);
// A comment header with Wavelore's vendor text and no comments.
std::vector<std::uint8_t> VorbisCommentHeader();

// All three headers from the format and the stripped setup (the bytes after its 2-byte size).
// Walks the whole setup and checks that every book named can play the role it is given, so a
// setup written against another codebook library is refused here rather than decoded into
// noise. Throws WemFormatError.
StandardVorbisHeaders RebuildVorbisHeaders(const VorbisStreamFormat& format,
                                           std::span<const std::uint8_t> strippedSetup);

// The mode of a WEM audio packet whose headers say `standardPackets` is false: its first bit.
// The packet must not be empty.
inline int WemPacketMode(std::span<const std::uint8_t> packet) {
    return packet[0] & 1;
}

// Restores one audio packet of a modified-packet WEM into `out` (replacing its contents): the
// type bit, the mode and, for a long block, the window flags taken from the neighbouring
// packets' block sizes (`previousLong` is false before the first packet, `nextLong` false after
// the last). Every bit of the WEM packet is kept, so the result is one byte longer.
// Throws WemFormatError for an empty packet or a mode the setup does not have.
void RestoreVorbisPacket(std::span<const std::uint8_t> wemPacket, const StandardVorbisHeaders& headers,
                         bool previousLong, bool nextLong, std::vector<std::uint8_t>& out);
