#include "wem/WEMFile.h"

#include "wem/EndOfStreamError.h"
#include "wem/SmallWorkBuffer.h"
#include "wem/StreamHelpers.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <istream>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>

using StreamHelpers::ReadValueHead;
using StreamHelpers::ReadValueU16;
using StreamHelpers::ReadValueU32;

namespace {

// A header that breaks a rule; the message is the text the user sees.
class HeaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const char* text) {
    throw HeaderError(text);
}

constexpr const char* kCannotOpenText = "cannot open the file";
constexpr const char* kEndOfFileText = "unexpected end of file";
constexpr const char* kUnreadableText = "cannot read the file";

// Tag, RIFF size and form come first; the RIFF size counts from after the first 8 bytes.
constexpr std::uint64_t kRiffPreambleSize = 8;
constexpr std::uint64_t kFirstChunkOffset = 12;
// Every chunk starts with a four-character identifier and a 32-bit size.
constexpr std::uint64_t kChunkHeaderSize = 8;

// Codec id Wwise writes for its Vorbis variant (plain PCM is 0x0001, extensible PCM 0xFFFE).
constexpr std::uint16_t kWwiseVorbisCodec = 0xFFFF;

// `fmt ` sizes: 0x12 is the bare format (up to the extra size), 0x18 adds the extra format
// word and the channel layout, 0x28 adds the extensible format's sub-format identifier.
// 0x42 holds the Vorbis values itself at 0x18 (newer Wwise, no `vorb` chunk).
constexpr std::uint32_t kFmtBaseSize = 0x12;
constexpr std::uint32_t kFmtExtensibleSize = 0x28;
constexpr std::uint32_t kFmtEmbeddedVorbisSize = 0x42;
constexpr std::uint64_t kEmbeddedVorbisOffset = 0x18;

// Sub-format of the extensible format at `fmt ` 0x18: the PCM identifier
// 00000001-0000-0010-8000-00AA00389B71, which Wwise leaves there even for Vorbis.
constexpr std::array<std::uint8_t, 16> kPcmSubformat = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// `smpl` fields: the sample-loop count follows seven 32-bit sampler values; the first
// loop's start and end follow the sampler data size, the loop's cue id and its type.
constexpr std::uint64_t kSmplLoopCountOffset = 0x1C;
constexpr std::uint64_t kSmplFirstLoopStartOffset = 0x2C;

// `vorb` sizes seen from the various Wwise versions.
constexpr std::uint32_t kVorbOldSize = 0x28;          // full header triad, 8-byte packet headers
constexpr std::uint32_t kVorbNoGranuleSize = 0x2A;    // same layout as the values embedded in `fmt `
constexpr std::uint32_t kVorbOldLongSize = 0x2C;      // as 0x28
constexpr std::uint32_t kVorbStandardSize = 0x32;     // 6-byte packet headers
constexpr std::uint32_t kVorbStandardLongSize = 0x34; // as 0x32

bool IsOneOf(std::uint32_t value, std::initializer_list<std::uint32_t> allowed) {
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

void SeekTo(std::istream& stream, std::uint64_t position) {
    if (position > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) {
        throw EndOfStreamError();
    }
    stream.seekg(std::streampos(static_cast<std::streamoff>(position)));
    if (stream.fail()) {
        throw EndOfStreamError();
    }
}

std::uint8_t ReadByte(std::istream& stream) {
    return SmallWorkBuffer::ReadBytes(stream, 1)[0];
}

// Called inside a catch-all: the text for whatever is in flight.
std::string TextOfCurrentException() {
    try {
        throw;
    } catch (const HeaderError& error) {
        return error.what();
    } catch (const EndOfStreamError&) {
        return kEndOfFileText;
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file: whoever asked must hear it.
        throw;
    } catch (...) {
        return kUnreadableText;
    }
}

} // namespace

bool WEMFile::LoadWEM(const std::string& path) {
    *this = WEMFile{};
    try {
        // Decided on the name alone, before the file is touched.
        if (!path.ends_with(".wem")) {
            Fail("not a wem file");
        }
        // Regular files only: opening a named pipe would wait for a writer.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            Fail(kCannotOpenText);
        }
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open()) {
            Fail(kCannotOpenText);
        }
        file.seekg(0, std::ios::end);
        const std::streamoff length = file.tellg();
        if (length < 0) {
            Fail(kCannotOpenText);
        }
        return LoadWEM(file, static_cast<std::uint64_t>(length));
    } catch (...) {
        parseErrorStr_ = TextOfCurrentException();
        return false;
    }
}

bool WEMFile::LoadWEM(std::istream& stream, std::uint64_t fileLength) {
    *this = WEMFile{};
    try {
        ReadHeader(stream, fileLength);
        return true;
    } catch (...) {
        parseErrorStr_ = TextOfCurrentException();
        return false;
    }
}

void WEMFile::ReadHeader(std::istream& stream, std::uint64_t fileLength) {
    SeekTo(stream, 0);
    const std::string tag = ReadValueHead(stream);
    if (tag == "RIFX") {
        riffTag_ = false;
    } else if (tag == "RIFF") {
        riffTag_ = true;
    } else {
        Fail("missing RIFF");
    }

    // Read little-endian even under "RIFX": the games take little-endian media only, and a
    // real big-endian file stops here because its swapped size runs past the end of the file.
    // 64-bit, so that a size near 4 GiB cannot wrap to a small end.
    const std::uint64_t riffEnd = std::uint64_t{ReadValueU32(stream)} + kRiffPreambleSize;
    if (riffEnd > fileLength) {
        Fail("RIFF truncated");
    }
    if (ReadValueHead(stream) != "WAVE") {
        Fail("missing WAVE");
    }

    WalkChunks(stream, riffEnd);

    if (!fmt_ && !data_) {
        Fail("expected fmt, data chunks");
    }
    if (!vorb_ && (!fmt_ || fmt_->size != kFmtEmbeddedVorbisSize)) {
        Fail("expected 0x42 fmt if vorb missing");
    }
    if (vorb_ && (!fmt_ || !IsOneOf(fmt_->size, {kFmtBaseSize, 0x18, kFmtExtensibleSize}))) {
        Fail("bad fmt size");
    }
    // From here on there is a `fmt ` chunk of an accepted size.

    ReadFormat(stream, fileLength);
    ReadMarkers(stream);
    ReadVorbisValues(stream);
    CheckLoop();
    ReadSoftware(stream);
}

void WEMFile::WalkChunks(std::istream& stream, std::uint64_t riffEnd) {
    std::uint64_t position = kFirstChunkOffset;
    while (position < riffEnd) {
        SeekTo(stream, position);
        if (position + kChunkHeaderSize > riffEnd) {
            Fail("chunk header truncated");
        }
        const std::string id = ReadValueHead(stream);
        const std::uint32_t size = ReadValueU32(stream);
        const ChunkSpan span{position + kChunkHeaderSize, size};
        if (id == "fmt ") {
            fmt_ = span;
        } else if (id == "cue ") {
            cue_ = span;
        } else if (id == "LIST") {
            list_ = span;
        } else if (id == "smpl") {
            smpl_ = span;
        } else if (id == "vorb") {
            vorb_ = span;
        } else if (id == "data") {
            data_ = span;
        }
        // No pad byte after a chunk of odd size: Wwise writes none, and its files often end
        // right after an odd-sized `data` chunk.
        position += kChunkHeaderSize + size;
    }
    if (position > riffEnd) {
        Fail("chunk truncated");
    }
}

std::int32_t TrackSeconds(std::uint64_t samples, std::uint32_t rate) {
    if (rate == 0) {
        return 1;
    }
    const std::uint64_t seconds = samples / rate + (samples % rate != 0 ? 1 : 0);
    return static_cast<std::int32_t>(
        std::clamp<std::uint64_t>(seconds, 1, std::numeric_limits<std::int32_t>::max()));
}

void WEMFile::ReadFormat(std::istream& stream, std::uint64_t fileLength) {
    const ChunkSpan fmt = *fmt_;
    SeekTo(stream, fmt.offset);
    if (ReadValueU16(stream) != kWwiseVorbisCodec) {
        Fail("bad codec id");
    }
    channels_ = ReadValueU16(stream);
    sampleRate_ = ReadValueU32(stream);
    avgBytesPerSecond_ = ReadValueU32(stream);

    // An estimate from the whole file, headers and anything after the RIFF end included;
    // it is only the default length a user can change.
    if (avgBytesPerSecond_ == 0) {
        Fail("zero average bytes per second");
    }
    audioLength_ = static_cast<std::int32_t>(
        std::min<std::uint64_t>(fileLength / avgBytesPerSecond_, std::numeric_limits<std::int32_t>::max()));

    // Vorbis has no fixed block or sample size.
    if (ReadValueU16(stream) != 0) {
        Fail("bad block align");
    }
    if (ReadValueU16(stream) != 0) {
        Fail("expected 0 bps");
    }
    const std::uint32_t extraLength = fmt.size - kFmtBaseSize; // the accepted sizes are all at least 0x12
    if (ReadValueU16(stream) != extraLength) {
        Fail("bad extra fmt length");
    }
    if (extraLength >= 2) {
        extraFormatWord_ = ReadValueU16(stream);
    }
    if (extraLength >= 6) {
        channelLayout_ = ReadValueU32(stream);
    }
    if (fmt.size == kFmtExtensibleSize) {
        const auto subformat = StreamHelpers::ReadBytes(stream, kPcmSubformat.size());
        if (!std::equal(subformat.begin(), subformat.end(), kPcmSubformat.begin(), kPcmSubformat.end())) {
            Fail("expected signature in extra fmt?");
        }
    }
}

void WEMFile::ReadMarkers(std::istream& stream) {
    if (cue_) {
        SeekTo(stream, cue_->offset);
        cueCount_ = ReadValueU32(stream);
    }
    if (smpl_) {
        SeekTo(stream, smpl_->offset + kSmplLoopCountOffset);
        loopCount_ = ReadValueU32(stream);
        if (loopCount_ != 1) {
            Fail("expected one loop");
        }
        SeekTo(stream, smpl_->offset + kSmplFirstLoopStartOffset);
        loopStart_ = ReadValueU32(stream);
        loopEnd_ = ReadValueU32(stream);
    }
}

// The software entry of a `LIST` `INFO` chunk. Only a mark: a list that is broken or of
// another kind is no reason to refuse the file, it is just not the converter's mark.
void WEMFile::ReadSoftware(std::istream& stream) {
    constexpr std::uint32_t kTypeAndEntryHeader = 4 + 8;
    if (!list_ || list_->size < kTypeAndEntryHeader) {
        return;
    }
    const std::uint64_t end = list_->offset + list_->size;
    SeekTo(stream, list_->offset);
    if (ReadValueHead(stream) != "INFO") {
        return;
    }
    std::uint64_t position = list_->offset + 4;
    while (position + 8 <= end) {
        SeekTo(stream, position);
        const std::string id = ReadValueHead(stream);
        const std::uint32_t size = ReadValueU32(stream);
        if (position + 8 + size > end) {
            return;
        }
        if (id == "ISFT") {
            std::string text(std::min<std::uint32_t>(size, 64), '\0');
            stream.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(std::min(text.size(), text.find('\0')));
            madeByWavelore_ = text == kConverterMark;
            return;
        }
        position += 8 + size + (size % 2); // entries inside a LIST keep RIFF's pad byte
    }
}

void WEMFile::ReadVorbisValues(std::istream& stream) {
    const std::optional<std::uint32_t> vorbSize = vorb_ ? std::optional(vorb_->size) : std::nullopt;
    if (vorbSize && !IsOneOf(*vorbSize, {kVorbOldSize, kVorbNoGranuleSize, kVorbOldLongSize,
                                         kVorbStandardSize, kVorbStandardLongSize})) {
        Fail("bad vorb size");
    }
    const std::uint64_t base = vorb_ ? vorb_->offset : fmt_->offset + kEmbeddedVorbisOffset;

    SeekTo(stream, base);
    sampleCount_ = ReadValueU32(stream);

    // The values embedded in `fmt ` share the layout of a 0x2A `vorb` chunk.
    const bool noGranuleLayout = !vorbSize || *vorbSize == kVorbNoGranuleSize;
    if (noGranuleLayout) {
        noGranule_ = true;
        // The modified-packet signal: read to keep to the layout, but every packet is taken as
        // a standard Vorbis packet whatever it says.
        [[maybe_unused]] const std::uint32_t modSignal = ReadValueU32(stream);
        SeekTo(stream, base + 0x10);
    } else {
        SeekTo(stream, base + 0x18);
    }
    setupPacketOffset_ = ReadValueU32(stream);
    firstAudioPacketOffset_ = ReadValueU32(stream);

    std::optional<std::uint64_t> streamValues;
    if (noGranuleLayout) {
        streamValues = base + 0x24;
    } else if (*vorbSize == kVorbStandardSize || *vorbSize == kVorbStandardLongSize) {
        streamValues = base + 0x2C;
    } else {
        // 0x28 and 0x2C: older encoders kept the full Vorbis header triad and longer packet
        // headers, and wrote no stream identifier or block sizes.
        headerTriadPresent_ = true;
        oldPacketHeaders_ = true;
    }
    if (streamValues) {
        SeekTo(stream, *streamValues);
        streamId_ = ReadValueU32(stream);
        blocksize0Exp_ = ReadByte(stream);
        blocksize1Exp_ = ReadByte(stream);
    }
}

void WEMFile::CheckLoop() {
    if (loopCount_ == 0) {
        return;
    }
    // The header names the loop's last sample, or 0 for "to the end"; from here on the end is
    // exclusive. The sum is 32-bit, as the header's fields are.
    loopEnd_ = loopEnd_ == 0 ? sampleCount_ : loopEnd_ + 1U;
    if (loopStart_ >= sampleCount_ || loopEnd_ > sampleCount_ || loopStart_ > loopEnd_) {
        Fail("loops out of range");
    }
}

WEMFile::VorbisLayout WEMFile::Vorbis() const {
    VorbisLayout layout;
    if (data_) {
        layout.dataOffset = data_->offset;
        layout.dataSize = data_->size;
    }
    layout.setupOffset = setupPacketOffset_;
    layout.firstAudioOffset = firstAudioPacketOffset_;
    layout.sampleCount = sampleCount_;
    layout.sampleRate = sampleRate_;
    layout.blocksize0Exp = blocksize0Exp_;
    layout.blocksize1Exp = blocksize1Exp_;
    layout.twoBytePacketHeaders = noGranule_ && !oldPacketHeaders_;
    layout.headerTriadPresent = headerTriadPresent_;
    return layout;
}

WEMFile::Facts WEMFile::Info() const {
    Facts facts;
    facts.bigEndian = !riffTag_;
    facts.channels = channels_;
    facts.sampleRate = sampleRate_;
    facts.bitsPerSecond = avgBytesPerSecond_ * 8U; // 32-bit like the field it comes from
    facts.samples = sampleCount_;
    if (loopCount_ != 0) {
        facts.loop = std::pair{loopStart_, loopEnd_};
    }
    facts.packetHeaderBytes = oldPacketHeaders_ ? 8 : noGranule_ ? 2 : 6;
    facts.fullSetup = headerTriadPresent_;
    return facts;
}

std::string WEMFile::PrintInfo() const {
    std::string info = riffTag_ ? "RIFF WAVE" : "RIFX WAVE";
    info += " " + std::to_string(channels_) + " channel";
    if (channels_ != 1) {
        info += "s";
    }
    // 32-bit like the field it comes from.
    const std::uint32_t bitsPerSecond = avgBytesPerSecond_ * 8U;
    info += " " + std::to_string(sampleRate_) + " Hz " + std::to_string(bitsPerSecond) + " bps\n";
    info += std::to_string(sampleCount_) + " samples\n";
    if (loopCount_ != 0) {
        info += "loop from " + std::to_string(loopStart_) + " to " + std::to_string(loopEnd_) + "\n";
    }
    if (oldPacketHeaders_) {
        info += "- 8 byte (old) packet headers\n";
    } else if (noGranule_) {
        info += "- 2 byte packet headers, no granule\n";
    } else {
        info += "- 6 byte packet headers\n";
    }
    if (headerTriadPresent_) {
        info += "- Vorbis header triad present\n";
        info += "- full setup header\n";
        info += "- inline codebooks\n";
    } else {
        info += "- stripped setup header\n";
        info += "- external codebooks (" + codebookName_ + ")\n";
    }
    info += "- standard Vorbis packets\n";
    return info;
}
