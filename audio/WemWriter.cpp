#include "audio/WemWriter.h"

#include "audio/VorbisBits.h"
#include "wem/WEMFile.h"

#include <algorithm>
#include <array>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

constexpr std::uint16_t kWwiseVorbisFormat = 0xFFFF;
constexpr std::uint16_t kExtraSize = 0x30;
// Packed channel configuration: count | (standard type << 8) | (speaker mask << 12).
constexpr std::uint32_t kMonoConfiguration = 0x00004101;   // front centre
constexpr std::uint32_t kStereoConfiguration = 0x00003102; // front left and right
constexpr std::uint64_t kMaxU16 = std::numeric_limits<std::uint16_t>::max();

// The converter's mark after the audio: a RIFF `LIST` chunk of type `INFO` whose `ISFT`
// (software) entry names this program. The game's reader stops at `data`; Wavelore's own
// reader finds the mark and knows the file is one of its conversions (stereo by choice).
std::vector<std::uint8_t> MarkChunk() {
    std::vector<std::uint8_t> text(WEMFile::kConverterMark.begin(), WEMFile::kConverterMark.end());
    text.push_back(0);
    const std::uint32_t textSize = static_cast<std::uint32_t>(text.size());
    if (text.size() % 2 != 0) {
        text.push_back(0); // entries inside a LIST are padded to even sizes
    }
    std::vector<std::uint8_t> chunk;
    chunk.insert(chunk.end(), {'L', 'I', 'S', 'T'});
    const std::uint32_t listSize = 4 + 8 + static_cast<std::uint32_t>(text.size());
    chunk.push_back(static_cast<std::uint8_t>(listSize));
    chunk.push_back(static_cast<std::uint8_t>(listSize >> 8));
    chunk.push_back(static_cast<std::uint8_t>(listSize >> 16));
    chunk.push_back(static_cast<std::uint8_t>(listSize >> 24));
    chunk.insert(chunk.end(), {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T'});
    chunk.push_back(static_cast<std::uint8_t>(textSize));
    chunk.push_back(static_cast<std::uint8_t>(textSize >> 8));
    chunk.push_back(static_cast<std::uint8_t>(textSize >> 16));
    chunk.push_back(static_cast<std::uint8_t>(textSize >> 24));
    chunk.insert(chunk.end(), text.begin(), text.end());
    return chunk;
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

std::uint32_t Checked32(std::uint64_t value, const char* what) {
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error(what);
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

WemWriter::WemWriter(std::iostream& spill, int channels, std::uint32_t sampleRate, int shortBlockExponent,
                     int longBlockExponent, StrippedSetup setup)
    : spill_(spill), channels_(channels), sampleRate_(sampleRate), shortExponent_(shortBlockExponent),
      longExponent_(longBlockExponent), setup_(std::move(setup)) {
    if (setup_.bytes.size() > kMaxU16 || setup_.modeBlockFlags.empty()) {
        throw std::runtime_error("the setup does not fit a Wwise Vorbis file");
    }
    nextOffset_ = 2 + setup_.bytes.size();
}

void WemWriter::AddPacket(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kMaxU16) {
        throw std::runtime_error("the encoder made an audio packet of " + std::to_string(size) +
                                 " bytes, which a Wwise Vorbis file cannot hold");
    }
    BitReader in({data, size});
    if (in.Read(1) != 0) {
        throw std::runtime_error("the encoder made a header packet where audio was expected");
    }
    const bool twoModes = setup_.modeBlockFlags.size() == 2;
    const std::uint32_t mode = twoModes ? in.Read(1) : 0;
    const bool longBlock = setup_.modeBlockFlags[mode];

    const std::uint8_t* payload = data;
    if (twoModes) {
        // The game reads one mode bit and works the window shapes out from the neighbouring
        // packets, so the type bit and a long block's two window flags are dropped. The
        // packet keeps its length: where its content ends is not known.
        BitWriter out;
        out.Write(mode, 1);
        if (longBlock) {
            in.Read(1);
            in.Read(1);
        }
        out.Copy(in, in.BitsLeft());
        work_ = out.TakeBytes();
        work_.resize(size, 0);
        payload = work_.data();
    }
    // With one mode the packets stay as they are: the always-zero type bit reads as mode 0.

    const std::array<char, 2> prefix = {static_cast<char>(size & 0xFF), static_cast<char>(size >> 8)};
    spill_.write(prefix.data(), 2);
    spill_.write(reinterpret_cast<const char*>(payload), static_cast<std::streamsize>(size));
    if (!spill_) {
        throw std::runtime_error("the converted audio could not be written");
    }

    const std::uint32_t block = 1u << (longBlock ? longExponent_ : shortExponent_);
    if (packets_ > 0) {
        granule_ += previousBlock_ / 4 + block / 4;
    }
    previousBlock_ = block;
    const SeekEntry current{granule_, nextOffset_};

    // A seek entry at the first packet S samples past the previous entry; earlier when the
    // byte step would not fit its 16 bits.
    if (packets_ > 0 && current.offset - lastEntry_.offset > kMaxU16 &&
        previousPacket_.offset > lastEntry_.offset) {
        seekTable_.push_back(previousPacket_);
        lastEntry_ = previousPacket_;
    }
    if (current.granule >= lastEntry_.granule + kSeekSpacing) {
        seekTable_.push_back(current);
        lastEntry_ = current;
    }
    previousPacket_ = current;
    nextOffset_ += 2 + size;
    largestPacket_ = std::max(largestPacket_, static_cast<std::uint32_t>(size));
    ++packets_;
}

void WemWriter::Finish(std::uint64_t totalFrames, std::ostream& out) {
    if (packets_ == 0 || totalFrames == 0) {
        throw std::runtime_error("there is no audio to write");
    }
    if (granule_ < totalFrames || granule_ - totalFrames > kMaxU16) {
        throw std::runtime_error("the encoder's packets do not add up to the track's length");
    }

    std::vector<std::uint8_t> seekBytes;
    SeekEntry previous;
    for (const SeekEntry& entry : seekTable_) {
        const std::uint64_t samples = entry.granule - previous.granule;
        const std::uint64_t bytes = entry.offset - previous.offset;
        if (samples > kMaxU16 || bytes > kMaxU16) {
            throw std::runtime_error("a seek-table step does not fit its field");
        }
        Put16(seekBytes, static_cast<std::uint32_t>(samples));
        Put16(seekBytes, static_cast<std::uint32_t>(bytes));
        previous = entry;
    }

    const std::uint32_t seekSize = Checked32(seekBytes.size(), "the seek table is too large");
    const std::uint32_t setupSize = static_cast<std::uint32_t>(setup_.bytes.size());
    const std::uint32_t vorbisSize =
        Checked32(nextOffset_, "the converted track is too large for a WEM file");
    const std::uint32_t dataSize =
        Checked32(std::uint64_t{seekSize} + vorbisSize, "the converted track is too large");
    const std::uint32_t frames = Checked32(totalFrames, "the track is too long for a WEM file");
    const std::uint32_t extra = static_cast<std::uint32_t>(granule_ - totalFrames);
    const std::vector<std::uint8_t> mark = MarkChunk();
    const std::uint32_t riffSize = Checked32(4 + 8 + kFmtSize + 8 + std::uint64_t{dataSize} + mark.size(),
                                             "the converted track is too large");

    std::vector<std::uint8_t> head;
    PutTag(head, "RIFF");
    Put32(head, riffSize);
    PutTag(head, "WAVE");
    PutTag(head, "fmt ");
    Put32(head, kFmtSize);
    Put16(head, kWwiseVorbisFormat);
    Put16(head, static_cast<std::uint32_t>(channels_));
    Put32(head, sampleRate_);
    Put32(head, static_cast<std::uint32_t>(std::uint64_t{vorbisSize} * sampleRate_ / frames));
    Put16(head, 0); // block align
    Put16(head, 0); // bits per sample
    Put16(head, kExtraSize);
    Put16(head, 0); // samples per block
    Put32(head, channels_ == 1 ? kMonoConfiguration : kStereoConfiguration);
    Put32(head, frames);
    Put32(head, 2 + setupSize);            // loop start: the first audio packet
    Put32(head, vorbisSize);               // loop end: the end of the data
    Put16(head, 0);                        // loop begin extra
    Put16(head, extra);                    // loop end extra
    Put32(head, seekSize);                 // where the setup starts in `data`
    Put32(head, seekSize + 2 + setupSize); // where the first audio packet starts
    Put16(head, largestPacket_);
    Put16(head, extra);
    Put32(head, setup_.decodeAlloc32);
    Put32(head, setup_.decodeAlloc64);
    Put32(head, setup_.hash);
    head.push_back(static_cast<std::uint8_t>(shortExponent_));
    head.push_back(static_cast<std::uint8_t>(longExponent_));
    PutTag(head, "data");
    Put32(head, dataSize);
    head.insert(head.end(), seekBytes.begin(), seekBytes.end());
    Put16(head, setupSize);
    head.insert(head.end(), setup_.bytes.begin(), setup_.bytes.end());
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));

    // The packets follow as they were spilled.
    spill_.flush();
    spill_.seekg(0);
    std::vector<char> buffer(1 << 16);
    std::uint64_t left = vorbisSize - (2 + setupSize);
    while (left > 0 && out) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        spill_.read(buffer.data(), static_cast<std::streamsize>(chunk));
        if (static_cast<std::size_t>(spill_.gcount()) != chunk) {
            throw std::runtime_error("the converted audio could not be read back");
        }
        out.write(buffer.data(), static_cast<std::streamsize>(chunk));
        left -= chunk;
    }
    // Straight after the audio, without a pad byte, as Wwise ends an odd-sized `data` chunk.
    out.write(reinterpret_cast<const char*>(mark.data()), static_cast<std::streamsize>(mark.size()));
    out.flush();
    if (!out) {
        throw std::runtime_error("the WEM file could not be written");
    }
}
