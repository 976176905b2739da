/*
 * Reads fixed-size values from a byte stream in a chosen byte order. Values of two or four bytes
 * go through the thread's scratch buffer in ReadValue, are copied out in host order and are
 * reversed when ShouldSwap finds the host order differs from the one asked for. Longer reads get
 * their own vector, and the readers without a byte order use little-endian.
 */
#include "wem/StreamHelpers.h"

#include "wem/EndOfStreamError.h"
#include "wem/NumberHelpers.h"
#include "wem/SmallWorkBuffer.h"

#include <bit>
#include <cstring>
#include <istream>
#include <limits>
#include <stdexcept>

namespace StreamHelpers {

bool ShouldSwap(Endian endian) {
    switch (endian) {
    case Endian::Little:
        return std::endian::native == std::endian::big;
    case Endian::Big:
        return std::endian::native == std::endian::little;
    }
    // Reached only for an Endian value outside its two enumerators, such as one cast from a stored
    // int.
    throw std::invalid_argument(
        "unsupported endianness (argument endian = " + std::to_string(static_cast<int>(endian)) + ")");
}

std::vector<std::uint8_t> ReadBytes(std::istream& stream, std::int64_t length) {
    // Lengths above the largest streamsize are refused as well, so the later cast cannot produce a
    // wrong count.
    if (length < 0 || static_cast<std::uint64_t>(length) > std::numeric_limits<std::streamsize>::max()) {
        throw std::out_of_range("length must not be negative, was " + std::to_string(length));
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    if (length == 0) {
        return bytes;
    }
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
    // On a short read the partly filled vector is dropped with the exception.
    if (stream.gcount() != length) {
        throw EndOfStreamError();
    }
    return bytes;
}

namespace {

template <typename Value> Value ReadValue(std::istream& stream, Endian endian) {
    const auto& bytes = SmallWorkBuffer::ReadBytes(stream, sizeof(Value));
    Value value;
    // Bytes 01 02 give 0x0201 on a little-endian host; Endian::Big then swaps this to 0x0102.
    std::memcpy(&value, bytes.data(), sizeof(Value));
    return ShouldSwap(endian) ? NumberHelpers::Swap(value) : value;
}

} // namespace

std::uint16_t ReadValueU16(std::istream& stream, Endian endian) {
    return ReadValue<std::uint16_t>(stream, endian);
}

std::uint16_t ReadValueU16(std::istream& stream) {
    return ReadValueU16(stream, Endian::Little);
}

std::uint32_t ReadValueU32(std::istream& stream, Endian endian) {
    return ReadValue<std::uint32_t>(stream, endian);
}

std::uint32_t ReadValueU32(std::istream& stream) {
    return ReadValueU32(stream, Endian::Little);
}

std::int32_t ReadValueS32(std::istream& stream) {
    // The bits are kept as they are, so 0xFFFFFFFF becomes -1.
    return std::bit_cast<std::int32_t>(ReadValueU32(stream));
}

std::string ReadValueHead(std::istream& stream) {
    const std::uint32_t value = ReadValueU32(stream);
    // Taken apart by shifts, so the characters come out in file order on any host.
    std::string head(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // The lowest byte of the little-endian value is the file's first byte, so "RIFF" comes out
        // as 'R','I','F','F'.
        const auto byte = static_cast<unsigned char>(value >> (8 * i));
        head[static_cast<std::size_t>(i)] = byte > 0x7F ? '?' : static_cast<char>(byte);
    }
    return head;
}

} // namespace StreamHelpers
