#pragma once

// Small synthetic WEM files, built field by field so that a test can change exactly one
// thing. Everything is written little-endian, as the reader reads it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wemtest {

using Bytes = std::vector<std::uint8_t>;

class ByteWriter {
public:
    ByteWriter& U8(std::uint8_t value) {
        bytes_.push_back(value);
        return *this;
    }
    ByteWriter& U16(std::uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
    ByteWriter& U32(std::uint32_t value) {
        return U16(static_cast<std::uint16_t>(value & 0xFFFF)).U16(static_cast<std::uint16_t>(value >> 16));
    }
    ByteWriter& Text(std::string_view text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    ByteWriter& Raw(const Bytes& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ByteWriter& Zeros(std::size_t count) {
        bytes_.insert(bytes_.end(), count, 0);
        return *this;
    }
    // Overwrites at `offset`, growing the bytes with zeros first when they are shorter.
    ByteWriter& U32At(std::size_t offset, std::uint32_t value) {
        ByteWriter field;
        field.U32(value);
        return RawAt(offset, field.bytes_);
    }
    ByteWriter& U8At(std::size_t offset, std::uint8_t value) { return RawAt(offset, Bytes{value}); }
    ByteWriter& RawAt(std::size_t offset, const Bytes& bytes) {
        if (bytes_.size() < offset + bytes.size()) {
            bytes_.resize(offset + bytes.size());
        }
        std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
        return *this;
    }
    ByteWriter& Resize(std::size_t size) {
        bytes_.resize(size);
        return *this;
    }
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

struct Chunk {
    std::string id;
    Bytes data;
    std::optional<std::uint32_t> sizeField{}; // what the header says, when it should not be data.size()
};

// The Vorbis values. Only the sample count shows in the info text; the rest are made
// distinct so a misplaced read cannot pass unnoticed in a debugger.
struct VorbisValues {
    std::uint32_t sampleCount = 2880000;
    std::uint32_t modSignal = 0x4A;
    std::uint32_t setupPacketOffset = 0x1234;
    std::uint32_t firstAudioPacketOffset = 0x2345;
    std::uint32_t streamId = 0x7E57;
    std::uint8_t blocksize0Exp = 8;
    std::uint8_t blocksize1Exp = 11;
};

// Laid out as a `vorb` chunk of `layout` bytes holds them; layout 0 stands for the values
// embedded in a 0x42 `fmt ` chunk (0x2A bytes, as the 0x2A layout).
inline Bytes VorbisBytes(std::uint32_t layout, const VorbisValues& v) {
    ByteWriter w;
    w.Resize(layout == 0 ? 0x2A : layout);
    w.U32At(0x00, v.sampleCount);
    if (layout == 0 || layout == 0x2A) {
        w.U32At(0x04, v.modSignal).U32At(0x10, v.setupPacketOffset).U32At(0x14, v.firstAudioPacketOffset);
        w.U32At(0x24, v.streamId).U8At(0x28, v.blocksize0Exp).U8At(0x29, v.blocksize1Exp);
    } else if (layout >= 0x1C + 4) {
        w.U32At(0x18, v.setupPacketOffset).U32At(0x1C, v.firstAudioPacketOffset);
        if (layout >= 0x32) {
            w.U32At(0x2C, v.streamId).U8At(0x30, v.blocksize0Exp).U8At(0x31, v.blocksize1Exp);
        }
    }
    return w.Take();
}

// The extensible format's PCM sub-format identifier, as Wwise leaves it in a 0x28 `fmt `.
inline const Bytes kPcmSubformat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                    0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct FmtFields {
    std::uint32_t size = 0x18;
    std::uint16_t codec = 0xFFFF;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 48000;
    std::uint32_t avgBytesPerSecond = 12000;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::optional<std::uint16_t> extraSize{}; // default: size - 0x12
    std::uint16_t extraFormatWord = 0;
    std::uint32_t channelLayout = 4;
    Bytes subformat = kPcmSubformat; // in a 0x28 chunk
    VorbisValues embedded{};         // in a 0x42 chunk
};

// Fields in their places up to `size` bytes; a size that cuts a field cuts it.
inline Chunk Fmt(const FmtFields& f = {}) {
    ByteWriter w;
    w.U16(f.codec).U16(f.channels).U32(f.sampleRate).U32(f.avgBytesPerSecond);
    w.U16(f.blockAlign)
        .U16(f.bitsPerSample)
        .U16(f.extraSize.value_or(static_cast<std::uint16_t>(f.size - 0x12)));
    w.U16(f.extraFormatWord).U32(f.channelLayout);
    if (f.size == 0x28) {
        w.Raw(f.subformat);
    } else if (f.size == 0x42) {
        w.Raw(VorbisBytes(0, f.embedded));
    }
    w.Resize(f.size);
    return {"fmt ", w.Take(), std::nullopt};
}

inline Chunk Vorb(std::uint32_t size = 0x34, const VorbisValues& v = {}) {
    return {"vorb", VorbisBytes(size, v), std::nullopt};
}

// A sampler chunk with one loop record (0x3C bytes).
inline Chunk Smpl(std::uint32_t loopCount, std::uint32_t loopStart, std::uint32_t loopEnd) {
    ByteWriter w;
    w.Resize(0x3C).U32At(0x1C, loopCount).U32At(0x2C, loopStart).U32At(0x30, loopEnd);
    return {"smpl", w.Take(), std::nullopt};
}

inline Chunk Cue(std::uint32_t count = 1) {
    ByteWriter w;
    w.U32(count).Zeros(24 * count);
    return {"cue ", w.Take(), std::nullopt};
}

inline Chunk Filler(std::string id, std::size_t size) {
    return {std::move(id), Bytes(size, 0x5A), std::nullopt};
}

inline Chunk Data(std::size_t size = 100) {
    return Filler("data", size);
}

struct RiffFields {
    std::string tag = "RIFF";
    std::string form = "WAVE";
    std::optional<std::uint32_t> riffSize{}; // default: everything after the first 8 bytes
    std::size_t tailInside = 0;              // zero bytes after the chunks, inside the RIFF
    std::size_t afterRiff = 0;               // zero bytes after the RIFF end
};

inline Bytes Riff(const std::vector<Chunk>& chunks, const RiffFields& riff = {}) {
    ByteWriter body;
    body.Text(riff.form);
    for (const Chunk& chunk : chunks) {
        body.Text(chunk.id).U32(chunk.sizeField.value_or(static_cast<std::uint32_t>(chunk.data.size())));
        body.Raw(chunk.data);
    }
    body.Zeros(riff.tailInside);
    Bytes content = body.Take();

    ByteWriter file;
    file.Text(riff.tag).U32(riff.riffSize.value_or(static_cast<std::uint32_t>(content.size())));
    file.Raw(content).Zeros(riff.afterRiff);
    return file.Take();
}

// The file most rows start from: a 0x18 `fmt ` (one channel, 48000 Hz, 12000 bytes/s),
// a 0x34 `vorb` (2880000 samples) and 100 bytes of data. 212 bytes.
inline Bytes Standard() {
    return Riff({Fmt(), Vorb(), Data()});
}

} // namespace wemtest
