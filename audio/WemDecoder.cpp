#include "audio/WemDecoder.h"

#include "audio/WemToVorbis.h"
#include "wem/WEMFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <optional>
#include <vector>
#include <vorbis/codec.h>

namespace {

// Each packet is stored as a 16-bit little-endian payload size and the payload.
constexpr std::uint64_t kPacketPrefixSize = 2;
constexpr std::uint64_t kSeekEntrySize = 4;

struct SeekEntry {
    std::uint64_t granule = 0;      // frames complete once the packet has been decoded
    std::uint64_t packetOffset = 0; // absolute offset of the packet's size prefix
};

// Names of the codecs Wwise writes besides Vorbis, for a refusal that says what the file holds.
std::string CodecText(std::uint16_t codec) {
    std::string name;
    switch (codec) {
    case 0x0001:
    case 0xFFFE:
        name = "PCM";
        break;
    case 0x0002:
        name = "ADPCM";
        break;
    case 0x0069:
        name = "IMA ADPCM";
        break;
    case 0x8311:
        name = "PTADPCM";
        break;
    case 0x3039:
    case 0x3040:
    case 0x3041:
        name = "Opus";
        break;
    case 0x0165:
    case 0x0166:
        name = "XMA";
        break;
    case 0xAAC0:
        name = "AAC";
        break;
    default:
        break;
    }
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "0x%04X", codec);
    const std::string hex = text.data();
    return name.empty() ? std::string("audio of codec ") + hex : name + " audio (codec " + hex + ")";
}

std::uint32_t Little(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// The codec id of the first `fmt ` chunk, found by walking the chunks within the file; nothing
// when the file has no readable `fmt ` chunk. Asked only after the WEM reader refused the file,
// to tell a file of another codec from a damaged one.
std::optional<std::uint16_t> ProbeCodec(std::istream& stream, std::uint64_t length) {
    stream.clear();
    stream.seekg(0);
    std::array<std::uint8_t, 12> head{};
    if (!stream.read(reinterpret_cast<char*>(head.data()), head.size())) {
        return std::nullopt;
    }
    const bool bigEndian = std::equal(head.begin(), head.begin() + 4, "RIFX");
    if (!bigEndian && !std::equal(head.begin(), head.begin() + 4, "RIFF")) {
        return std::nullopt;
    }
    std::uint64_t position = 12;
    for (int chunks = 0; chunks < 64 && position + 10 <= length; ++chunks) {
        std::array<std::uint8_t, 10> chunk{};
        stream.seekg(static_cast<std::streamoff>(position));
        if (!stream.read(reinterpret_cast<char*>(chunk.data()), chunk.size())) {
            return std::nullopt;
        }
        std::uint32_t size = Little(chunk.data() + 4, 4);
        auto codec = static_cast<std::uint16_t>(Little(chunk.data() + 8, 2));
        if (bigEndian) {
            size = __builtin_bswap32(size);
            codec = __builtin_bswap16(codec);
        }
        if (std::equal(chunk.begin(), chunk.begin() + 4, "fmt ")) {
            return codec;
        }
        position += 8 + std::uint64_t{size};
    }
    return std::nullopt;
}

} // namespace

struct WemDecoder::State {
    std::unique_ptr<std::istream> stream;
    std::uint64_t length = 0;
    std::string error;

    int channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint64_t totalFrames = 0;
    std::uint64_t firstPacket = 0; // absolute offset of the first audio packet's prefix
    std::uint64_t dataEnd = 0;
    std::vector<SeekEntry> seekTable;
    StandardVorbisHeaders headers;

    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool infoReady = false;
    bool dspReady = false;
    bool blockReady = false;

    // Decoding position.
    std::uint64_t nextPacketOffset = 0; // where the packet after `ahead` starts
    std::vector<std::uint8_t> current;  // the packet being decoded
    std::vector<std::uint8_t> ahead;    // the next packet to decode, read in advance
    bool haveAhead = false;
    bool previousLong = false;
    std::int64_t packetNumber = 0;
    std::uint64_t produced = 0; // frames of the file passed (handed out or skipped)
    std::uint64_t skip = 0;     // frames still to drop after a seek
    std::uint64_t position = 0; // the frame the next Read starts at
    bool finished = false;
    std::vector<std::uint8_t> restored;

    ~State() {
        if (blockReady) {
            vorbis_block_clear(&block);
        }
        if (dspReady) {
            vorbis_dsp_clear(&dsp);
        }
        if (infoReady) {
            vorbis_comment_clear(&comment);
            vorbis_info_clear(&info);
        }
    }

    bool Fail(std::string text) {
        if (error.empty()) {
            error = std::move(text);
        }
        finished = true;
        return false;
    }

    // Where the stream stands, so that reading packet after packet needs no seek (a seek
    // throws away the file's read buffer).
    std::optional<std::uint64_t> streamAt;

    bool ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) {
        if (streamAt != offset) {
            stream->clear();
            stream->seekg(static_cast<std::streamoff>(offset));
        }
        if (!stream->read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count))) {
            streamAt.reset();
            return false;
        }
        streamAt = offset + count;
        return true;
    }

    bool Load(std::unique_ptr<std::istream> source, std::uint64_t fileLength, const std::string* path);
    bool ReadSeekTable(const WEMFile::VorbisLayout& layout);
    bool StartSynthesis();
    // Reads the packet at nextPacketOffset into `ahead`; false at the end of the data (or on
    // damage, then with the error set).
    bool ReadAhead();
    bool RestartAt(std::uint64_t packetOffset, std::uint64_t granule);
    bool FeedPacket();
    std::size_t Next(float**& pcm, std::size_t maxFrames);
    std::vector<const float*> lent; // the channels ReadInPlace handed out
};

bool WemDecoder::State::Load(std::unique_ptr<std::istream> source, std::uint64_t fileLength,
                             const std::string* path) {
    WEMFile wem;
    const bool loaded = path != nullptr ? wem.LoadWEM(*path) : wem.LoadWEM(*source, fileLength);
    stream = std::move(source);
    length = fileLength;
    if (loaded && !stream) {
        return Fail("the file cannot be read");
    }
    if (!loaded) {
        if (stream) {
            if (const auto codec = ProbeCodec(*stream, length); codec && *codec != 0xFFFF) {
                return Fail("it holds " + CodecText(*codec) + ", not Wwise Vorbis");
            }
        }
        return Fail("its header cannot be read (" + wem.ParseErrorStr().value_or("unknown fault") + ")");
    }

    const WEMFile::VorbisLayout layout = wem.Vorbis();
    if (layout.headerTriadPresent || !layout.twoBytePacketHeaders) {
        return Fail("it uses the packet layout of Wwise versions from before 2012");
    }
    if (layout.dataSize == 0) {
        return Fail("it has no audio data");
    }
    channels = wem.Channels();
    sampleRate = layout.sampleRate;
    totalFrames = layout.sampleCount;
    dataEnd = layout.dataOffset + layout.dataSize;
    if (layout.setupOffset > layout.dataSize || layout.firstAudioOffset > layout.dataSize ||
        layout.setupOffset + kPacketPrefixSize > layout.firstAudioOffset) {
        return Fail("its header places the setup outside the audio data");
    }

    // The stripped setup: a size prefix and the bytes, ending where the audio starts.
    std::array<std::uint8_t, 2> prefix{};
    const std::uint64_t setupAt = layout.dataOffset + layout.setupOffset;
    if (!ReadAt(setupAt, prefix.data(), prefix.size())) {
        return Fail("the file cannot be read");
    }
    const std::uint64_t setupSize = Little(prefix.data(), 2);
    if (setupAt + kPacketPrefixSize + setupSize != layout.dataOffset + layout.firstAudioOffset) {
        return Fail("its setup does not end where its audio starts");
    }
    std::vector<std::uint8_t> setup(setupSize);
    if (!ReadAt(setupAt + kPacketPrefixSize, setup.data(), setup.size())) {
        return Fail("the file cannot be read");
    }
    try {
        headers =
            RebuildVorbisHeaders({channels, sampleRate, layout.blocksize0Exp, layout.blocksize1Exp}, setup);
    } catch (const WemFormatError& refusal) {
        return Fail(refusal.what());
    }
    firstPacket = layout.dataOffset + layout.firstAudioOffset;
    ReadSeekTable(layout);
    if (!StartSynthesis()) {
        return false;
    }
    return RestartAt(firstPacket, 0);
}

bool WemDecoder::State::ReadSeekTable(const WEMFile::VorbisLayout& layout) {
    // Only a table whose every entry lands inside the audio is used; seeking without one
    // decodes from the start, which is slower but right.
    const std::uint64_t entries = layout.setupOffset / kSeekEntrySize;
    std::vector<std::uint8_t> bytes(entries * kSeekEntrySize);
    if (entries == 0 || !ReadAt(layout.dataOffset, bytes.data(), bytes.size())) {
        return false;
    }
    std::vector<SeekEntry> table;
    std::uint64_t granule = 0;
    std::uint64_t offset = layout.dataOffset + layout.setupOffset;
    for (std::uint64_t i = 0; i < entries; ++i) {
        granule += Little(&bytes[i * kSeekEntrySize], 2);
        offset += Little(&bytes[i * kSeekEntrySize + 2], 2);
        if (offset < firstPacket || offset + kPacketPrefixSize > dataEnd ||
            (!table.empty() && offset <= table.back().packetOffset)) {
            return false;
        }
        table.push_back({granule, offset});
    }
    seekTable = std::move(table);
    return true;
}

bool WemDecoder::State::StartSynthesis() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    infoReady = true;
    std::array<std::vector<std::uint8_t>*, 3> packets = {&headers.identification, &headers.comment,
                                                         &headers.setup};
    for (std::size_t i = 0; i < packets.size(); ++i) {
        ogg_packet packet{};
        packet.packet = packets[i]->data();
        packet.bytes = static_cast<long>(packets[i]->size());
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.granulepos = -1;
        packet.packetno = static_cast<ogg_int64_t>(i);
        if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) {
            return Fail(i == 2 ? "libvorbis does not accept its setup"
                               : "libvorbis does not accept its format");
        }
    }
    if (vorbis_synthesis_init(&dsp, &info) != 0) {
        return Fail("libvorbis cannot start decoding it");
    }
    dspReady = true;
    if (vorbis_block_init(&dsp, &block) != 0) {
        return Fail("libvorbis cannot start decoding it");
    }
    blockReady = true;
    return true;
}

bool WemDecoder::State::ReadAhead() {
    haveAhead = false;
    if (nextPacketOffset == dataEnd) {
        return false;
    }
    std::array<std::uint8_t, 2> prefix{};
    if (nextPacketOffset + kPacketPrefixSize > dataEnd) {
        return Fail("the audio data ends inside packet " + std::to_string(packetNumber + 1));
    }
    if (!ReadAt(nextPacketOffset, prefix.data(), prefix.size())) {
        return Fail("the file cannot be read");
    }
    const std::uint64_t size = Little(prefix.data(), 2);
    if (size == 0) {
        return Fail("audio packet " + std::to_string(packetNumber + 1) + " is empty");
    }
    if (nextPacketOffset + kPacketPrefixSize + size > dataEnd) {
        return Fail("the audio data ends inside packet " + std::to_string(packetNumber + 1));
    }
    ahead.resize(size);
    if (!ReadAt(nextPacketOffset + kPacketPrefixSize, ahead.data(), ahead.size())) {
        return Fail("the file cannot be read");
    }
    nextPacketOffset += kPacketPrefixSize + size;
    haveAhead = true;
    return true;
}

bool WemDecoder::State::RestartAt(std::uint64_t packetOffset, std::uint64_t granule) {
    if (vorbis_synthesis_restart(&dsp) != 0) {
        return Fail("libvorbis cannot restart decoding");
    }
    nextPacketOffset = packetOffset;
    previousLong = false;
    produced = granule;
    packetNumber = 0;
    ReadAhead();
    return error.empty();
}

bool WemDecoder::State::FeedPacket() {
    if (!haveAhead) {
        if (produced < totalFrames) {
            return Fail("the audio ends after " + std::to_string(produced) + " of " +
                        std::to_string(totalFrames) + " samples");
        }
        finished = true;
        return false;
    }
    // `ahead` gets the buffer `current` had, so neither is allocated again.
    current.swap(ahead);
    ReadAhead();
    if (!error.empty()) {
        return false;
    }
    ++packetNumber;

    ogg_packet packet{};
    if (headers.standardPackets) {
        packet.packet = current.data();
        packet.bytes = static_cast<long>(current.size());
    } else {
        const bool nextLong = haveAhead && headers.modeIsLong[static_cast<std::size_t>(WemPacketMode(ahead))];
        try {
            RestoreVorbisPacket(current, headers, previousLong, nextLong, restored);
        } catch (const WemFormatError& refusal) {
            return Fail(refusal.what());
        }
        previousLong = headers.modeIsLong[static_cast<std::size_t>(WemPacketMode(current))];
        packet.packet = restored.data();
        packet.bytes = static_cast<long>(restored.size());
    }
    packet.granulepos = -1; // nothing is trimmed by libvorbis; the total is counted here
    packet.packetno = packetNumber + 2;
    if (vorbis_synthesis(&block, &packet) != 0 || vorbis_synthesis_blockin(&dsp, &block) != 0) {
        return Fail("audio packet " + std::to_string(packetNumber) + " is damaged");
    }
    return true;
}

WemDecoder::WemDecoder() = default;
WemDecoder::~WemDecoder() = default;
WemDecoder::WemDecoder(WemDecoder&&) noexcept = default;
WemDecoder& WemDecoder::operator=(WemDecoder&&) noexcept = default;

bool WemDecoder::Open(const std::string& path) {
    state_ = std::make_unique<State>();
    // The reader checks the name and that this is a regular file before opening it.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // Only a regular file has a size: a FIFO or a device is never opened, as opening one may
    // wait for a writer forever.
    std::unique_ptr<std::ifstream> file;
    if (!error) {
        file = std::make_unique<std::ifstream>(path, std::ios::binary);
        if (!file->is_open()) {
            file.reset();
        }
    }
    return state_->Load(std::move(file), error ? 0 : size, &path);
}

bool WemDecoder::Open(std::unique_ptr<std::istream> stream, std::uint64_t length) {
    state_ = std::make_unique<State>();
    if (!stream) {
        return state_->Fail("the file cannot be read");
    }
    return state_->Load(std::move(stream), length, nullptr);
}

bool WemDecoder::Ok() const {
    return state_ && state_->error.empty();
}

const std::string& WemDecoder::Error() const {
    static const std::string notOpen = "no file was opened";
    return state_ ? state_->error : notOpen;
}

int WemDecoder::Channels() const {
    return state_ ? state_->channels : 0;
}

std::uint32_t WemDecoder::SampleRate() const {
    return state_ ? state_->sampleRate : 0;
}

std::uint64_t WemDecoder::TotalFrames() const {
    return state_ ? state_->totalFrames : 0;
}

std::uint64_t WemDecoder::Position() const {
    return state_ ? state_->position : 0;
}

// The next decoded frames, up to `maxFrames`, left where libvorbis put them: `pcm` gets one
// pointer per channel. Frames a seek skips are passed over. 0 at the end or on damage.
std::size_t WemDecoder::State::Next(float**& pcm, std::size_t maxFrames) {
    while (maxFrames > 0 && !finished) {
        const int available = vorbis_synthesis_pcmout(&dsp, &pcm);
        if (available > 0) {
            auto take = static_cast<std::uint64_t>(available);
            if (skip > 0) {
                take = std::min(take, skip);
                skip -= take;
                produced += take;
                vorbis_synthesis_read(&dsp, static_cast<int>(take));
                finished = produced >= totalFrames;
                continue;
            }
            take = std::min<std::uint64_t>({take, maxFrames, totalFrames - produced});
            produced += take;
            position += take;
            // The frames stay in place until the next packet goes in.
            vorbis_synthesis_read(&dsp, static_cast<int>(take));
            // The last granule's extra frames are not part of the sound.
            finished = produced >= totalFrames;
            return static_cast<std::size_t>(take);
        }
        if (produced >= totalFrames) {
            finished = true;
            break;
        }
        FeedPacket();
    }
    return 0;
}

std::size_t WemDecoder::Read(float* out, std::size_t maxFrames) {
    if (!Ok()) {
        return 0;
    }
    State& s = *state_;
    const auto channels = static_cast<std::size_t>(s.channels);
    std::size_t written = 0;
    float** pcm = nullptr;
    while (const std::size_t take = s.Next(pcm, maxFrames - written)) {
        for (std::size_t c = 0; c < channels; ++c) {
            const float* from = pcm[c];
            float* to = out + written * channels + c;
            for (std::size_t i = 0; i < take; ++i) {
                to[i * channels] = from[i];
            }
        }
        written += take;
    }
    return written;
}

std::size_t WemDecoder::ReadInPlace(const float* const*& channels, std::size_t maxFrames) {
    if (!Ok()) {
        return 0;
    }
    State& s = *state_;
    float** pcm = nullptr;
    const std::size_t take = s.Next(pcm, maxFrames);
    // libvorbis reuses its array of pointers on the next call: keep a copy.
    s.lent.assign(pcm, pcm + (take > 0 ? s.channels : 0));
    channels = s.lent.data();
    return take;
}

bool WemDecoder::Seek(std::uint64_t frame) {
    if (!Ok()) {
        return false;
    }
    State& s = *state_;
    frame = std::min(frame, s.totalFrames);
    SeekEntry from{0, s.firstPacket};
    // The entry's packet only primes the decoder, so output starts at its granule.
    for (const SeekEntry& entry : s.seekTable) {
        if (entry.granule > frame) {
            break;
        }
        from = entry;
    }
    s.finished = false;
    if (!s.RestartAt(from.packetOffset, from.granule)) {
        return false;
    }
    s.skip = frame - from.granule;
    s.position = frame;
    if (frame >= s.totalFrames) {
        s.finished = true;
    }
    return true;
}

WemDecoder DecodeWem(const std::string& path) {
    WemDecoder decoder;
    decoder.Open(path);
    return decoder;
}
