/*
 * Computes a SHA-256 digest of bytes given in any number of pieces. Add keeps a partial block in
 * buffer_ and hands each full 64-byte block to Block, which mixes it into the eight-word state_;
 * length_ counts every byte added. HexDigest appends the padding and bit length through Add
 * itself, so it ends the hash: it should be called once, after the last Add.
 */
#include "audio/Sha256.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Rotates right; `bits` must lie in 1..31, since a shift by 32 is undefined, and every call here
// uses 2 to 25.
constexpr std::uint32_t Rotate(std::uint32_t value, int bits) {
    return (value >> bits) | (value << (32 - bits));
}

} // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
}

void Sha256::Add(std::span<const std::uint8_t> bytes) {
    length_ += bytes.size();
    std::size_t k = 0;
    // Pending bytes are completed first. Example: 60 buffered and 10 added takes 4, hashes that
    // block, then keeps the other 6 as buffered_ = 6.
    if (buffered_ > 0) {
        const std::size_t take = std::min(bytes.size(), buffer_.size() - buffered_);
        std::memcpy(buffer_.data() + buffered_, bytes.data(), take);
        buffered_ += take;
        k = take;
        if (buffered_ < buffer_.size()) {
            return;
        }
        Block(buffer_.data());
        buffered_ = 0;
    }
    // Whole blocks are hashed straight from the input, without copying them into buffer_.
    for (; k + 64 <= bytes.size(); k += 64) {
        Block(bytes.data() + k);
    }
    std::memcpy(buffer_.data(), bytes.data() + k, bytes.size() - k);
    buffered_ = bytes.size() - k;
}

std::string Sha256::HexDigest() {
    // Taken before the tail's own Add raises length_, so the padding is not counted.
    const std::uint64_t bits = length_ * 8;
    std::array<std::uint8_t, 72> tail{};
    tail[0] = 0x80;
    // Brings the total to a multiple of 64 after the 8 length bytes. With 50 buffered, padding is
    // 6 and 14 bytes are added (64); with 60 buffered, padding is 60 and 68 are added (128). At
    // most 72 bytes are needed.
    const std::size_t padding = (buffered_ < 56 ? 56 : 120) - buffered_;
    for (int k = 0; k < 8; ++k) {
        // The bit count goes in big-endian, most significant byte first.
        tail[padding + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(bits >> (56 - 8 * k));
    }
    Add({tail.data(), padding + 8});
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint32_t word : state_) {
        // Eight hex digits per word, high nibble first, 64 characters in all.
        for (int shift = 28; shift >= 0; shift -= 4) {
            hex += kDigits[(word >> shift) & 0xF];
        }
    }
    return hex;
}

void Sha256::Block(const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w{};
    for (std::size_t k = 0; k < 16; ++k) {
        // Each block is read as sixteen big-endian words.
        w[k] = static_cast<std::uint32_t>(block[4 * k]) << 24 |
               static_cast<std::uint32_t>(block[4 * k + 1]) << 16 |
               static_cast<std::uint32_t>(block[4 * k + 2]) << 8 | block[4 * k + 3];
    }
    for (std::size_t k = 16; k < 64; ++k) {
        const std::uint32_t s0 = Rotate(w[k - 15], 7) ^ Rotate(w[k - 15], 18) ^ (w[k - 15] >> 3);
        const std::uint32_t s1 = Rotate(w[k - 2], 17) ^ Rotate(w[k - 2], 19) ^ (w[k - 2] >> 10);
        w[k] = w[k - 16] + s0 + w[k - 7] + s1;
    }
    std::uint32_t a = state_[0];
    std::uint32_t b = state_[1];
    std::uint32_t c = state_[2];
    std::uint32_t d = state_[3];
    std::uint32_t e = state_[4];
    std::uint32_t f = state_[5];
    std::uint32_t g = state_[6];
    std::uint32_t h = state_[7];
    for (std::size_t k = 0; k < 64; ++k) {
        const std::uint32_t t1 =
            h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRound[k] + w[k];
        const std::uint32_t t2 =
            (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}
