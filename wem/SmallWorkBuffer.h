#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>

// Reads of up to eight bytes land in one scratch buffer per thread, so the 2- and 4-byte
// reads of the header parser allocate nothing.
namespace SmallWorkBuffer {

inline constexpr int kCapacity = 8;
using Buffer = std::array<std::uint8_t, kCapacity>;

// Reads count bytes (0 to 8) into the start of the calling thread's buffer and returns the
// buffer. Bytes past count are left over from earlier reads. The next small read on this
// thread overwrites it: turn the bytes into a value at once.
// Throws std::out_of_range naming "count" (nothing is read) and EndOfStreamError.
const Buffer& ReadBytes(std::istream& stream, int count);

} // namespace SmallWorkBuffer
