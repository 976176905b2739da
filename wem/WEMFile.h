#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// How long a track of `samples` samples at `rate` samples a second is, as the station list,
// the window and the package count it: whole seconds, rounded up (3.0 s is 3, 3.01 s is 4),
// and at least 1, as the game plays nothing shorter (0.6 s and no samples at all are 1).
std::int32_t TrackSeconds(std::uint64_t samples, std::uint32_t rate);

// What the header of one Wwise Vorbis .wem file says. One record serves one load.
class WEMFile {
public:
    // What Wavelore's converter writes as the software (`LIST` `INFO` `ISFT`) of its files.
    static constexpr std::string_view kConverterMark = "Wavelore";

    // Reads and checks the header (never the audio). False after storing the reason in
    // ParseErrorStr(); never throws.
    bool LoadWEM(const std::string& path);

    // The same checks on a file already open as `stream`, `fileLength` bytes long, with
    // offsets counted from the stream's position 0. There is no file name, so the extension
    // test is skipped. False after storing the reason in ParseErrorStr(); never throws.
    bool LoadWEM(std::istream& stream, std::uint64_t fileLength);

    // The info text shown in a track's tooltip: lines, each ended by a line feed.
    std::string PrintInfo() const;

    // What that text says, as values, for a machine-readable listing.
    struct Facts {
        bool bigEndian = false; // RIFX
        int channels = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t bitsPerSecond = 0;
        std::uint32_t samples = 0;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> loop; // first and last sample
        int packetHeaderBytes = 0;                                   // 8 (old), 6 or 2 (no granule)
        bool fullSetup = false; // Vorbis header triad with inline codebooks
    };
    Facts Info() const;

    const std::optional<std::string>& ParseErrorStr() const { return parseErrorStr_; }
    void ParseErrorStr(std::string text) { parseErrorStr_ = std::move(text); }

    // The file's size over the average bytes per second, rounded down: an estimate, headers
    // included, that tells when a file was cut short or rewritten since it was read.
    std::int32_t AudioLength() const { return audioLength_; }
    void AudioLength(std::int32_t seconds) { audioLength_ = seconds; }
    // The track's length: the header's sample count over its sample rate, as TrackSeconds.
    std::int32_t Seconds() const { return TrackSeconds(sampleCount_, sampleRate_); }

    std::int32_t Channels() const { return channels_; }

    // The file carries the mark of Wavelore's own converter: a file made from the user's
    // music, stereo by choice.
    bool MadeByWavelore() const { return madeByWavelore_; }

    // Where the Vorbis stream lies and how it is laid out, for decoding. Meaningful after a
    // successful load only.
    struct VorbisLayout {
        std::uint64_t dataOffset = 0; // absolute offset of the `data` chunk's first byte
        std::uint32_t dataSize = 0;
        std::uint32_t setupOffset = 0;      // in `data`; what comes before it is the seek table
        std::uint32_t firstAudioOffset = 0; // in `data`
        std::uint32_t sampleCount = 0;
        std::uint32_t sampleRate = 0;
        int blocksize0Exp = 0;
        int blocksize1Exp = 0;
        bool twoBytePacketHeaders = false; // false: older 6- or 8-byte packet headers
        bool headerTriadPresent = false;   // full Vorbis headers instead of a stripped setup
    };
    VorbisLayout Vorbis() const;

private:
    // Where a chunk's data starts (absolute, past its 8-byte header) and the size its header gives.
    struct ChunkSpan {
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
    };

    // Throws on the first broken rule; LoadWEM turns that into the failure text.
    void ReadHeader(std::istream& stream, std::uint64_t fileLength);
    void WalkChunks(std::istream& stream, std::uint64_t riffEnd);
    void ReadFormat(std::istream& stream, std::uint64_t fileLength);
    void ReadMarkers(std::istream& stream);
    void ReadSoftware(std::istream& stream);
    void ReadVorbisValues(std::istream& stream);
    void CheckLoop();

    std::optional<std::string> parseErrorStr_;
    std::int32_t audioLength_ = 0;
    std::uint16_t channels_ = 0;

    // Chunk table: the later of two chunks with one identifier wins.
    std::optional<ChunkSpan> fmt_, cue_, list_, smpl_, vorb_, data_;

    // Format values.
    std::uint32_t sampleRate_ = 0;
    std::uint32_t avgBytesPerSecond_ = 0;
    std::uint16_t extraFormatWord_ = 0;
    std::uint32_t channelLayout_ = 0;

    // Marker values.
    std::uint32_t cueCount_ = 0;
    std::uint32_t loopCount_ = 0;
    std::uint32_t loopStart_ = 0;
    std::uint32_t loopEnd_ = 0;

    // Vorbis values.
    std::uint32_t sampleCount_ = 0;
    std::uint32_t setupPacketOffset_ = 0;
    std::uint32_t firstAudioPacketOffset_ = 0;
    std::uint32_t streamId_ = 0;
    int blocksize0Exp_ = 0;
    int blocksize1Exp_ = 0;

    // Flags.
    bool riffTag_ = true; // "RIFF"; false for "RIFX"
    bool noGranule_ = false;
    bool headerTriadPresent_ = false;
    bool oldPacketHeaders_ = false;
    bool madeByWavelore_ = false;

    // Name of an external codebook file; this reader never learns one.
    std::string codebookName_;
};
