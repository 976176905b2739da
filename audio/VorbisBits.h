#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

// Vorbis bit fields: packed least-significant bit first, a field's lowest bit first (libvorbis'
// oggpack order). Shared by the setup and packet transforms in both directions.

// The number of bits needed to write `value`: Ilog(0) = 0, Ilog(1) = 1, Ilog(4) = 3.
inline int Ilog(std::uint32_t value) {
    int bits = 0;
    for (; value != 0; value >>= 1) {
        ++bits;
    }
    return bits;
}

// Reading past the end of the bytes.
class BitsExhausted : public std::runtime_error {
public:
    BitsExhausted() : std::runtime_error("bit field runs past the end of its packet") {}
};

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The next `count` (0 to 32) bits as a number; throws BitsExhausted past the end.
    std::uint32_t Read(int count) {
        if (count < 0 || count > 32 || static_cast<std::size_t>(count) > BitsLeft()) {
            throw BitsExhausted();
        }
        std::uint64_t value = 0;
        int done = 0;
        while (done < count) {
            const std::size_t byte = position_ / 8;
            const int shift = static_cast<int>(position_ % 8);
            const int take = std::min(8 - shift, count - done);
            const std::uint64_t bits = (bytes_[byte] >> shift) & ((1U << take) - 1U);
            value |= bits << done;
            done += take;
            position_ += static_cast<std::size_t>(take);
        }
        return static_cast<std::uint32_t>(value);
    }

    std::size_t Position() const { return position_; }
    std::size_t BitsLeft() const { return bytes_.size() * 8 - position_; }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

class BitWriter {
public:
    // Appends the low `count` (0 to 32) bits of `value`.
    void Write(std::uint32_t value, int count) {
        for (int done = 0; done < count;) {
            if (bitCount_ % 8 == 0) {
                bytes_.push_back(0);
            }
            const int shift = static_cast<int>(bitCount_ % 8);
            const int take = std::min(8 - shift, count - done);
            const std::uint32_t bits = (value >> done) & ((1U << take) - 1U);
            bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (bits << shift));
            done += take;
            bitCount_ += static_cast<std::size_t>(take);
        }
    }

    // Appends `count` bits of `from`, starting at its current position.
    void Copy(BitReader& from, std::size_t count) {
        while (count >= 32) {
            Write(from.Read(32), 32);
            count -= 32;
        }
        Write(from.Read(static_cast<int>(count)), static_cast<int>(count));
    }

    // Appends `count` bits of `bytes` from bit 0 on.
    void Append(std::span<const std::uint8_t> bytes, std::size_t count) {
        BitReader reader(bytes);
        Copy(reader, count);
    }

    std::size_t BitCount() const { return bitCount_; }
    // The bytes so far; the last one is padded with zero bits.
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::vector<std::uint8_t> TakeBytes() {
        bitCount_ = 0;
        return std::move(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t bitCount_ = 0;
};

// Reads a field and writes it unchanged: the parts of a setup both forms share.
inline std::uint32_t PassBits(BitReader& in, BitWriter& out, int bits) {
    const std::uint32_t value = in.Read(bits);
    out.Write(value, bits);
    return value;
}
