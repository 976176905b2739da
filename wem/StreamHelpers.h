#pragma once

#include "wem/Endian.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Fixed-size readers over a byte stream. None of them seeks: each read starts at the
// stream's position and advances it by the bytes consumed. Reads without a byte order are
// little-endian. Failures are std::out_of_range, std::invalid_argument, EndOfStreamError or
// whatever the stream itself throws.
namespace StreamHelpers {

// Whether a value read in host byte order must be reversed to obey `endian`.
// Throws std::invalid_argument ("unsupported endianness", endian) for any other value.
bool ShouldSwap(Endian endian);

// A new array of exactly `length` bytes, for reads that do not fit the scratch buffer.
// Throws std::out_of_range naming "length" when length is negative.
std::vector<std::uint8_t> ReadBytes(std::istream& stream, std::int64_t length);

// The byte order is checked after the read, so a bad one still consumes the bytes.
std::uint16_t ReadValueU16(std::istream& stream, Endian endian);
std::uint16_t ReadValueU16(std::istream& stream);
std::uint32_t ReadValueU32(std::istream& stream, Endian endian);
std::uint32_t ReadValueU32(std::istream& stream);

// The little-endian 32-bit value with the same bits.
std::int32_t ReadValueS32(std::istream& stream);

// A four-character RIFF chunk identifier. Bytes above 0x7F read as '?'; zero bytes stay.
std::string ReadValueHead(std::istream& stream);

} // namespace StreamHelpers
