// Converting audio files to WEM: the file layout for a table of settings, the inputs
// libsndfile reads, broken inputs, loudness, names and the converted-file names.

#include "audio/AudioConverter.h"

#include "AudioTestFiles.h"
#include "audio/ConvertedFiles.h"
#include "audio/Loudness.h"
#include "audio/WemDecoder.h"
#include "audio/WemSetup.h"
#include "audio/WemToVorbis.h"
#include "audio/WemWriter.h"
#include "tests/support/Files.h"
#include "wem/WEMFile.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <vorbis/codec.h>

using namespace audiotest;
using testsupport::FolderListing;
using testsupport::ReadFileBytes;
using testsupport::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

// Libvorbis' own packets, as the converter saw them.
struct Tap {
    // Filled through packetTap during conversion. Kinds below 3 go to headers, so headers[0..2]
    // are the three Vorbis header packets DecodeOriginal reads. Every other kind goes to audio, in
    // the order emitted.
    std::vector<std::vector<std::uint8_t>> headers;
    std::vector<std::vector<std::uint8_t>> audio;
    // The lambda captures this, so the Tap must outlive the conversion that uses the returned
    // control.
    ConversionControl Control() {
        ConversionControl control;
        control.packetTap = [this](int kind, std::span<const std::uint8_t> packet) {
            (kind < 3 ? headers : audio).emplace_back(packet.begin(), packet.end());
        };
        return control;
    }
};

// libvorbis' decode of its own headers and packets, with nothing trimmed: total + extra frames.
std::vector<float> DecodeOriginal(const Tap& tap, int channels) {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    std::vector<float> samples;
    for (std::size_t k = 0; k < 3; ++k) {
        ogg_packet packet{};
        packet.packet = const_cast<unsigned char*>(tap.headers[k].data());
        packet.bytes = static_cast<long>(tap.headers[k].size());
        // Only the first header is marked as the beginning of the stream, as libvorbis expects of
        // the identification header.
        packet.b_o_s = k == 0;
        EXPECT_EQ(vorbis_synthesis_headerin(&info, &comment, &packet), 0);
    }
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_synthesis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    for (const auto& audio : tap.audio) {
        ogg_packet packet{};
        packet.packet = const_cast<unsigned char*>(audio.data());
        packet.bytes = static_cast<long>(audio.size());
        // No granule positions are given, so libvorbis trims nothing at the end and every decoded
        // frame comes out.
        packet.granulepos = -1;
        EXPECT_EQ(vorbis_synthesis(&block, &packet), 0);
        vorbis_synthesis_blockin(&dsp, &block);
        float** pcm = nullptr;
        int frames = 0;
        // Each pcmout hands over the frames ready so far as per-channel arrays; they are
        // interleaved frame by frame and then marked read, so the next call gives new frames.
        while ((frames = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0) {
            for (int f = 0; f < frames; ++f) {
                for (int c = 0; c < channels; ++c) {
                    samples.push_back(pcm[c][f]);
                }
            }
            vorbis_synthesis_read(&dsp, frames);
        }
    }
    // Cleared in the reverse order of their init calls.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return samples;
}

// Bits are read lowest first, as Vorbis packs them: k = 10 reads byte 1, bit 2 from the low end.
unsigned Bit(const std::vector<std::uint8_t>& bytes, std::size_t k) {
    return (bytes[k / 8] >> (k % 8)) & 1u;
}

// Input channels and rate, the mono and quality settings, then the channel count and rate the
// converted file must have.
struct LayoutCase {
    int inputChannels;
    int inputRate;
    bool mono;
    float quality;
    int channels;
    std::uint32_t rate;
};

class WemLayout : public ::testing::TestWithParam<LayoutCase> {};

// Every field of the file from what it holds, the seek table from its placement rule,
// the sample accounting from the packets' modes, and every packet from libvorbis' own.
TEST_P(WemLayout, FieldsSeekTableAndPacketsFollowTheirRules) {
    const LayoutCase c = GetParam();
    TemporaryFolder folder;
    // 48000 Hz gives 72000 input frames and 32000 Hz gives 48000.
    const std::int64_t inputFrames = c.inputRate * 3 / 2; // 1.5 s: a few seek entries
    ASSERT_TRUE(WriteAudio(folder / "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, c.inputChannels, c.inputRate,
                           inputFrames, SweepAndNoise(c.inputRate, inputFrames)));
    Tap tap;
    ConversionSettings settings;
    settings.mono = c.mono;
    settings.quality = c.quality;
    const ConversionResult result =
        ConvertToWem(folder / "in.wav", folder / "out.wem", settings, tap.Control());
    ASSERT_EQ(result.outcome, ConversionOutcome::Converted) << result.message;
    EXPECT_EQ(result.channels, c.channels);
    EXPECT_EQ(result.sampleRate, c.rate);
    // Resampled inputs keep their duration to the frame.
    const double expectedFrames = static_cast<double>(inputFrames) * c.rate / c.inputRate;
    EXPECT_NEAR(static_cast<double>(result.frames), expectedFrames, 1.0);

    const WemParts wem = ReadWemParts(folder / "out.wem");
    const auto& b = wem.bytes;
    // The fmt chunk's body starts at byte 20 and is 0x42 bytes long, so the data tag lies at 86
    // and the data itself at 94; b[20 + 0x40] below reads the same body directly.
    ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U32(b, 16), 0x42U);
    EXPECT_EQ(std::string(b.begin() + 86, b.begin() + 90), "data");
    // After `data`, without a pad byte, only the converter's mark: LIST INFO ISFT "Wavelore".
    const std::size_t markAt = wem.dataStart + wem.dataSize;
    const std::string mark("LIST\x16\0\0\0INFOISFT\x09\0\0\0Wavelore\0\0", 30);
    ASSERT_EQ(b.size(), markAt + mark.size());
    EXPECT_EQ(std::string(b.begin() + static_cast<std::ptrdiff_t>(markAt), b.end()), mark);

    const std::uint32_t setupSize = static_cast<std::uint32_t>(wem.setup.size());
    // The data chunk holds the seek table, then the Vorbis part: the setup and the packets.
    const std::uint32_t vorbisSize = wem.dataSize - wem.seekSize;
    EXPECT_EQ(wem.Fmt16(0x00), 0xFFFFU);
    EXPECT_EQ(wem.Fmt16(0x02), static_cast<std::uint32_t>(c.channels));
    EXPECT_EQ(wem.Fmt32(0x04), c.rate);
    // Average bytes per second, in 64-bit arithmetic: 30000 Vorbis bytes for 72000 frames at 48000
    // Hz would give 20000.
    EXPECT_EQ(wem.Fmt32(0x08), std::uint64_t{vorbisSize} * c.rate / result.frames);
    EXPECT_EQ(wem.Fmt16(0x0C), 0U);
    EXPECT_EQ(wem.Fmt16(0x0E), 0U);
    EXPECT_EQ(wem.Fmt16(0x10), 0x30U);
    EXPECT_EQ(wem.Fmt16(0x12), 0U);
    EXPECT_EQ(wem.Fmt32(0x14), c.channels == 1 ? 0x00004101U : 0x00003102U);
    EXPECT_EQ(wem.Fmt32(0x18), result.frames);
    // The setup and each packet carry a 2-byte size prefix, so the first audio packet begins 2 +
    // setupSize into the Vorbis part, and 0x2C adds the seek table to that.
    EXPECT_EQ(wem.Fmt32(0x1C), 2 + setupSize);
    EXPECT_EQ(wem.Fmt32(0x20), vorbisSize);
    EXPECT_EQ(wem.Fmt16(0x24), 0U);
    // 0x32 holds the frames decoded beyond the kept length, and 0x26 must equal it.
    EXPECT_EQ(wem.Fmt16(0x26), wem.Fmt16(0x32));
    EXPECT_EQ(wem.Fmt32(0x2C), wem.seekSize + 2 + setupSize);
    // The hash Fnv1Hash gives of the stripped setup bytes.
    EXPECT_EQ(wem.Fmt32(0x3C), Fnv1Hash(wem.setup));
    // Block size exponents: 2^8 = 256 and 2^11 = 2048, the two sizes the granule sums below use.
    EXPECT_EQ(b[20 + 0x40], 8);
    EXPECT_EQ(b[20 + 0x41], 11);
    std::size_t largest = 0;
    for (const auto& packet : wem.packets) {
        largest = std::max(largest, packet.size());
    }
    EXPECT_EQ(wem.Fmt16(0x30), largest);

    // Packets: libvorbis' own with the type bit, and a long block's window flags, taken out.
    ASSERT_EQ(wem.packets.size(), tap.audio.size());
    std::vector<bool> longBlocks;
    for (std::size_t i = 0; i < wem.packets.size(); ++i) {
        const auto& ours = wem.packets[i];
        const auto& theirs = tap.audio[i];
        ASSERT_EQ(ours.size(), theirs.size()) << "packet " << i;
        // A libvorbis audio packet starts with a 0 type bit; its bit 1 is then read as the
        // long-block flag.
        ASSERT_EQ(Bit(theirs, 0), 0U);
        const bool isLong = Bit(theirs, 1) == 1;
        longBlocks.push_back(isLong);
        // Ours starts with that flag; after it, ours bit k is theirs bit k + skip - 1. A short
        // packet drops only the type bit, and a long one drops the two window bits as well, so
        // ours bit 1 is theirs bit 2 when short and theirs bit 4 when long.
        ASSERT_EQ(Bit(ours, 0), Bit(theirs, 1)) << "packet " << i;
        const std::size_t skip = isLong ? 4 : 2;
        for (std::size_t k = 1; k + skip - 1 < theirs.size() * 8; ++k) {
            ASSERT_EQ(Bit(ours, k), Bit(theirs, k + skip - 1)) << "packet " << i << " bit " << k;
        }
        // The sizes are equal, so the last one or three bits of ours are padding and must be zero.
        for (std::size_t k = theirs.size() * 8 - skip + 1; k < ours.size() * 8; ++k) {
            ASSERT_EQ(Bit(ours, k), 0U) << "packet " << i << " padding bit " << k;
        }
    }

    // Sample accounting and the seek table's placement rule.
    std::vector<std::uint64_t> granules;
    std::uint64_t granule = 0;
    for (std::size_t i = 0; i < longBlocks.size(); ++i) {
        if (i > 0) {
            // A quarter of each neighbouring block is decoded between two blocks: long after long
            // adds 512 + 512 = 1024, short after long 512 + 64 = 576, short after short 128.
            granule += (longBlocks[i - 1] ? 2048 : 256) / 4 + (longBlocks[i] ? 2048 : 256) / 4;
        }
        granules.push_back(granule);
    }
    // The last packet's granule is the kept frames plus the extra count at 0x32, which stays under
    // one long block.
    EXPECT_EQ(granule, wem.Fmt32(0x18) + wem.Fmt16(0x32));
    EXPECT_LT(wem.Fmt16(0x32), 2048U);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> expected; // granule, offset
    std::uint64_t lastGranule = 0;
    for (std::size_t i = 0; i < granules.size(); ++i) {
        // An entry goes at the first packet 16384 or more samples past the previous entry,
        // counting from 0, so packet 0 never gets one; 72000 frames allow about four.
        if (granules[i] >= lastGranule + 16384) {
            expected.emplace_back(granules[i], wem.packetOffsets[i]);
            lastGranule = granules[i];
        }
    }
    EXPECT_GE(expected.size(), 3U);
    // Each entry takes 4 bytes: a 16-bit sample step and a 16-bit byte step, which the loop below
    // sums into the absolute granule and packet offset.
    ASSERT_EQ(wem.seekSize, 4 * expected.size());
    std::uint64_t sampleSum = 0;
    std::uint64_t byteSum = 0;
    for (std::size_t e = 0; e < expected.size(); ++e) {
        sampleSum += U16(b, wem.dataStart + 4 * e);
        byteSum += U16(b, wem.dataStart + 4 * e + 2);
        EXPECT_EQ(sampleSum, expected[e].first) << "entry " << e;
        EXPECT_EQ(byteSum, expected[e].second) << "entry " << e;
    }

    // The round trip: the headers rebuilt from our file are libvorbis' own, and our decoder
    // gives libvorbis' decode of the original packets sample for sample, cut at the length.
    const StandardVorbisHeaders rebuilt = RebuildVorbisHeaders({c.channels, c.rate, 8, 11}, wem.setup);
    // The setup rebuilt from the stripped one must equal libvorbis' third header byte for byte.
    EXPECT_EQ(rebuilt.setup, tap.headers[2]);
    const std::vector<float> original = DecodeOriginal(tap, c.channels);
    // The untrimmed decode holds the whole final granule of frames per channel, more than
    // result.frames.
    EXPECT_EQ(original.size(), granule * static_cast<std::uint64_t>(c.channels));
    WemDecoder decoder = DecodeWem((folder / "out.wem").string());
    ASSERT_TRUE(decoder.Ok()) << decoder.Error();
    std::vector<float> decoded;
    std::vector<float> block(1000 * static_cast<std::size_t>(c.channels));
    // Read returns the frames it filled, and 0 at the end; only frames × channels values of the
    // block are kept.
    while (const std::size_t frames = decoder.Read(block.data(), 1000)) {
        decoded.insert(decoded.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(frames * c.channels));
    }
    ASSERT_TRUE(decoder.Ok()) << decoder.Error();
    // Exactly result.frames come back, so the decode is cut where the original runs on; the
    // comparison that follows is exact, not within a tolerance.
    ASSERT_EQ(decoded.size(), result.frames * static_cast<std::uint64_t>(c.channels));
    std::size_t differing = 0;
    for (std::size_t k = 0; k < decoded.size(); ++k) {
        differing += decoded[k] != original[k];
    }
    EXPECT_EQ(differing, 0U);

    // Our own reader takes it as it takes a Wwise file.
    WEMFile reader;
    ASSERT_TRUE(reader.LoadWEM((folder / "out.wem").string())) << reader.ParseErrorStr().value_or("");
    EXPECT_EQ(reader.Channels(), c.channels);
    // The length must be within a second of the 1.5 s input.
    EXPECT_NEAR(reader.AudioLength(), 1.5, 1.0);
    const std::vector<std::string> info = testsupport::Lines(reader.PrintInfo());
    ASSERT_GE(info.size(), 2U);
    // The second info line gives the kept frame count.
    EXPECT_EQ(info[1], std::to_string(result.frames) + " samples");
    // Only the temporary files' absence shows that they were cleaned up.
    EXPECT_EQ(FolderListing(folder.Path()), (std::vector<std::string>{"in.wav", "out.wem"}));
}

// The mono setting with a stereo input gives one channel; 32000 Hz inputs come out at 48000 Hz;
// the qualities run from 0.0 to 1.0.
INSTANTIATE_TEST_SUITE_P(Settings, WemLayout,
                         ::testing::Values(LayoutCase{1, 48000, false, 0.9f, 1, 48000},
                                           LayoutCase{2, 48000, false, 0.6f, 2, 48000},
                                           LayoutCase{2, 48000, false, 1.0f, 2, 48000},
                                           LayoutCase{2, 44100, false, 0.0f, 2, 44100},
                                           LayoutCase{1, 44100, false, 0.3f, 1, 44100},
                                           LayoutCase{2, 44100, true, 0.9f, 1, 44100},
                                           LayoutCase{2, 32000, false, 0.6f, 2, 48000},
                                           LayoutCase{1, 32000, false, 0.5f, 1, 48000}));

// The info text of a converted file has the lines a Wwise file of the same kind has.
TEST(AudioConverter, InfoTextReadsLikeAWwiseFile) {
    TemporaryFolder folder;
    ASSERT_TRUE(WriteAudio(folder / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000,
                           Sine(-12, 440, 48000)));
    ASSERT_EQ(ConvertToWem(folder / "in.wav", folder / "out.wem", {}).outcome, ConversionOutcome::Converted);
    WEMFile ours;
    WEMFile theirs;
    ASSERT_TRUE(ours.LoadWEM((folder / "out.wem").string()));
    ASSERT_TRUE(theirs.LoadWEM(std::string(WAVELORE_WEM_CORPUS_DIR) + "/test1.wem"));
    std::vector<std::string> ourLines = testsupport::Lines(ours.PrintInfo());
    std::vector<std::string> theirLines = testsupport::Lines(theirs.PrintInfo());
    // Only the first 27 characters of the first line are checked, and the second line not at all,
    // since those lines carry each file's own numbers; every later line must equal the reference
    // file's.
    EXPECT_EQ(ourLines[0].substr(0, 27), "RIFF WAVE 2 channels 48000 ");
    ourLines.erase(ourLines.begin(), ourLines.begin() + 2);
    theirLines.erase(theirLines.begin(), theirLines.begin() + 2);
    EXPECT_EQ(ourLines, theirLines);
}

// File name and libsndfile format, what to write, and what the conversion must give back; seconds
// × rate gives the frames written.
struct InputCase {
    const char* name;
    int format;
    int channels;
    int rate;
    double seconds;
    bool silent;
    int expectedChannels;
    std::uint32_t expectedRate;
    double frameTolerance; // lossy inputs come back with their codec's own padding
};

class AudioInputs : public ::testing::TestWithParam<InputCase> {};

TEST_P(AudioInputs, ConvertToAFileOurReaderAccepts) {
    const InputCase c = GetParam();
    TemporaryFolder folder;
    // 1.0 s at 44100 Hz gives 44100 frames and 0.1 s at 48000 Hz gives 4800.
    const auto frames = static_cast<std::int64_t>(c.seconds * c.rate);
    const fs::path input = folder / c.name;
    const Signal signal =
        c.silent ? Signal([](std::int64_t, int) { return 0.0f; }) : SweepAndNoise(c.rate, frames);
    if (!WriteAudio(input, c.format, c.channels, c.rate, frames, signal)) {
        // A format the local libsndfile can't write skips the case instead of failing it.
        GTEST_SKIP() << "this libsndfile cannot write " << c.name << ": " << sf_strerror(nullptr);
    }
    const ConversionResult result = ConvertToWem(input, folder / "out.wem", {});
    ASSERT_EQ(result.outcome, ConversionOutcome::Converted) << result.message;
    EXPECT_EQ(result.channels, c.expectedChannels);
    EXPECT_EQ(result.sampleRate, c.expectedRate);
    EXPECT_NEAR(static_cast<double>(result.frames), c.seconds * c.expectedRate, c.frameTolerance);
    // The default quality follows the output's channels: 0.9 for mono, 0.6 for stereo.
    EXPECT_FLOAT_EQ(result.quality, c.expectedChannels == 1 ? 0.9f : 0.6f);
    // Integrated loudness needs 0.4 s of sound.
    EXPECT_EQ(result.loudness.has_value(), !c.silent && c.seconds >= 0.4);
    WEMFile reader;
    ASSERT_TRUE(reader.LoadWEM((folder / "out.wem").string())) << reader.ParseErrorStr().value_or("");
    EXPECT_EQ(reader.Channels(), c.expectedChannels);
}

// six.wav comes out in stereo and low.wav at 48000 Hz; the Opus and MP3 inputs may differ by their
// codecs' padding, up to 960 and 2304 frames.
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioInputs,
    ::testing::Values(
        InputCase{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1.0, false, 2, 44100, 0},
        InputCase{"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 48000, 1.0, false, 2, 48000, 0},
        InputCase{"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 44100, 1.0, false, 1, 44100, 0},
        InputCase{"in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 1.0, false, 2, 44100, 0},
        InputCase{"in.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, 1.0, false, 2, 48000, 960},
        InputCase{"in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100, 1.0, false, 2, 44100, 2304},
        InputCase{"six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 48000, 1.0, false, 2, 48000, 0},
        InputCase{"low.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 1.0, false, 1, 48000, 1},
        InputCase{"short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 0.1, false, 2, 48000, 0},
        InputCase{"silence.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 1.0, true, 2, 44100, 0}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "in.wav" becomes "in_wav".
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// A file Wavelore cannot use gets a clear reason; nothing is written beside it.
TEST(AudioConverter, RefusesWhatIsNotUsableAudio) {
    TemporaryFolder folder;
    {
        // Text under an audio name, and a RIFF header followed by garbage: both must be
        // unreadable.
        std::ofstream(folder / "notes.mp3") << "These are my notes, not a song.\n";
        std::ofstream corrupt(folder / "broken.wav", std::ios::binary);
        corrupt << "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00garbage-garbage";
    }
    // Zero frames: a valid file with no audio in it.
    ASSERT_TRUE(
        WriteAudio(folder / "empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 0, Sine(-6, 1, 1)));
    // Opening a FIFO would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo((folder / "pipe.flac").c_str(), 0600), 0);
    const std::string unreadable =
        "is not an audio file Wavelore can read (WAV, AIFF, FLAC, MP3, Ogg Vorbis or Opus)";
    // Each case pairs a file with the message expected from ConvertToWem and, except for the empty
    // file, from AudioReadProblem as well.
    const struct {
        const char* name;
        std::string message;
    } cases[] = {{"notes.mp3", unreadable},
                 {"broken.wav", unreadable},
                 {"empty.wav", "holds no audio"},
                 {"missing.flac", "doesn't exist"},
                 {"pipe.flac", "is a named pipe (FIFO), not a regular file"}};
    for (const auto& c : cases) {
        const ConversionResult result = ConvertToWem(folder / c.name, folder / "out.wem", {});
        EXPECT_EQ(result.outcome, ConversionOutcome::Failed) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        if (c.message != "holds no audio") {
            EXPECT_EQ(AudioReadProblem(folder / c.name), c.message) << c.name;
        }
    }
    // Nothing was written: no out.wem appears and missing.flac is still absent.
    EXPECT_EQ(FolderListing(folder.Path()),
              (std::vector<std::string>{"broken.wav", "empty.wav", "notes.mp3", "pipe.flac"}));
    ConversionSettings between;
    // A readable file still fails at quality 0.65 with a message naming quality, and it leaves no
    // output.
    between.quality = 0.65f;
    ASSERT_TRUE(WriteAudio(folder / "ok.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410,
                           Sine(-6, 440, 44100)));
    EXPECT_EQ(AudioReadProblem(folder / "ok.wav"), std::nullopt);
    EXPECT_NE(ConvertToWem(folder / "ok.wav", folder / "out.wem", between).message.find("quality"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "out.wem"));
}

// An existing file is kept unless the caller asks to replace it; a cancelled conversion
// leaves nothing behind.
TEST(AudioConverter, KeepsExistingFilesAndCleansUpWhenCancelled) {
    TemporaryFolder folder;
    ASSERT_TRUE(WriteAudio(folder / "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100,
                           Sine(-6, 440, 44100)));
    // An existing output of seven bytes.
    std::ofstream(folder / "out.wem") << "keep me";
    const ConversionResult kept = ConvertToWem(folder / "in.wav", folder / "out.wem", {});
    EXPECT_EQ(kept.outcome, ConversionOutcome::Failed);
    EXPECT_EQ(kept.message, (folder / "out.wem").string() + " already exists");
    // Still seven bytes: the file was left untouched.
    EXPECT_EQ(ReadFileBytes(folder / "out.wem").size(), 7U);

    ConversionControl replace;
    replace.replace = true;
    EXPECT_EQ(ConvertToWem(folder / "in.wav", folder / "out.wem", {}, replace).outcome,
              ConversionOutcome::Converted);
    // Over 1000 bytes: the seven-byte file was replaced by a real conversion.
    EXPECT_GT(ReadFileBytes(folder / "out.wem").size(), 1000U);

    std::atomic<bool> cancel{false};
    ConversionControl cancelling;
    cancelling.cancel = &cancel;
    int reports = 0;
    // Every progress report carries the total of 44100 frames; setting the flag on the second
    // report must end the conversion as Cancelled.
    cancelling.progress = [&](const ConversionProgress& progress) {
        EXPECT_EQ(progress.framesTotal, 44100U);
        if (++reports == 2) {
            cancel = true;
        }
    };
    EXPECT_EQ(ConvertToWem(folder / "in.wav", folder / "new.wem", {}, cancelling).outcome,
              ConversionOutcome::Cancelled);
    // The cancelled new.wem is gone and out.wem remains.
    EXPECT_EQ(FolderListing(folder.Path()), (std::vector<std::string>{"in.wav", "out.wem"}));
}

// Loudness follows the signal: 14 dB more level measures 14 LU louder.
TEST(AudioConverter, MeasuresLoudnessWhileConverting) {
    TemporaryFolder folder;
    double loudness[2] = {};
    const double levels[2] = {-20, -6};
    for (int k = 0; k < 2; ++k) {
        const fs::path input = folder / ("sine" + std::to_string(k) + ".wav");
        // Three seconds of a 1 kHz stereo sine at -20 and at -6 dBFS, 14 dB apart.
        ASSERT_TRUE(WriteAudio(input, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 3 * 48000,
                               Sine(levels[k], 1000, 48000)));
        const ConversionResult result =
            ConvertToWem(input, folder / ("sine" + std::to_string(k) + ".wem"), {});
        ASSERT_EQ(result.outcome, ConversionOutcome::Converted) << result.message;
        ASSERT_TRUE(result.loudness);
        loudness[k] = *result.loudness;
    }
    // A stereo 1 kHz sine measures its level in dBFS as LUFS.
    EXPECT_NEAR(loudness[0], -20.0, 0.5);
    // The quieter track is suggested 14 dB more volume: -8 + (-14 - -20) = -2 dB.
    const float quiet = SuggestedVolume(loudness[0], -8.0f, -20.0f, 20.0f);
    // For -6 LUFS: -8 + (-14 - -6) = -16 dB, so quiet - loud = -2 - (-16) = 14.
    const float loud = SuggestedVolume(loudness[1], -8.0f, -20.0f, 20.0f);
    EXPECT_NEAR(quiet, -2.0f, 0.5f);
    EXPECT_NEAR(quiet - loud, 14.0f, 0.5f);
}

TEST(AudioConverter, NamesTracksFromTheirTags) {
    TemporaryFolder folder;
    // Title and artist give "artist – title"; a title alone is used as it is; an artist alone, or
    // no tags, fall back to the file's stem.
    const struct {
        const char* file;
        const char* title;
        const char* artist;
        const char* name;
    } cases[] = {{"both.flac", "Night Drive", "The Band", "The Band \u2013 Night Drive"},
                 {"title.wav", "Only A Title", "", "Only A Title"},
                 {"artist.wav", "", "Only An Artist", "artist"},
                 {"none.ogg", "", "", "none"}};
    for (const auto& c : cases) {
        // The format follows the extension: FLAC, Ogg Vorbis, otherwise 16-bit WAV.
        const int format = fs::path(c.file).extension() == ".flac"  ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                           : fs::path(c.file).extension() == ".ogg" ? SF_FORMAT_OGG | SF_FORMAT_VORBIS
                                                                    : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        ASSERT_TRUE(
            WriteAudio(folder / c.file, format, 2, 44100, 4410, Sine(-6, 440, 44100), c.title, c.artist));
        EXPECT_EQ(AudioTrackName(folder / c.file), c.name) << c.file;
        // The conversion result carries the same name AudioTrackName gives.
        EXPECT_EQ(ConvertToWem(folder / c.file, folder / (std::string(c.file) + ".wem"), {}).trackName,
                  c.name);
    }
}

// Converted copies are named by content and settings: the same song found again under
// another name shares its copy, and nothing else does.
TEST(AudioConverter, NamesConvertedFilesByContentAndSettings) {
    TemporaryFolder folder;
    ASSERT_TRUE(
        WriteAudio(folder / "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410, Sine(-6, 440, 44100)));
    // b.wav differs from a.wav only by 1 Hz, yet must get a different name.
    ASSERT_TRUE(
        WriteAudio(folder / "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410, Sine(-6, 441, 44100)));
    fs::copy_file(folder / "a.wav", folder / "copy of a.wav");
    ConversionSettings mono;
    mono.mono = true;
    ConversionSettings better;
    better.quality = 0.9f;
    const auto a = ConvertedFileName(folder / "a.wav", {});
    ASSERT_TRUE(a);
    // 36 characters: 32, then ".wem".
    EXPECT_EQ(a->size(), 36U);
    EXPECT_EQ(a->substr(32), ".wem");
    // A byte-identical copy under another name shares a's name; other content, mono or another
    // quality each change it, and a missing file gets no name.
    EXPECT_EQ(ConvertedFileName(folder / "copy of a.wav", {}), a);
    EXPECT_NE(ConvertedFileName(folder / "b.wav", {}), a);
    EXPECT_NE(ConvertedFileName(folder / "a.wav", mono), a);
    EXPECT_NE(ConvertedFileName(folder / "a.wav", better), a);
    EXPECT_EQ(ConvertedFileName(folder / "missing.wav", {}), std::nullopt);
}

TEST(AudioConverter, OffersTheUsualAudioExtensions) {
    // Matching ignores case; a bare "wav" with no dot, and .wem, are refused.
    for (const char* name : {"a.wav", "b.FLAC", "c.mp3", "d.Ogg", "e.opus", "f.aif", "g.aiff"}) {
        EXPECT_TRUE(HasAudioExtension(name)) << name;
    }
    for (const char* name : {"a.wem", "b", "c.txt", "wav"}) {
        EXPECT_FALSE(HasAudioExtension(name)) << name;
    }
}

} // namespace

namespace {

// The folder of converted files: the same song is found again, a changed song is converted
// anew, and a copy without its loudness companion is made again.
TEST(ConvertedFiles, ReusesTheSameSongAndRedoesWhatChangedOrIsIncomplete) {
    TemporaryFolder folder;
    const fs::path song = folder / "song.wav";
    // The converted folder isn't made beforehand, so the first conversion must create it.
    const fs::path converted = folder / "data" / "converted";
    ASSERT_TRUE(
        WriteAudio(song, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100, Sine(-12, 1000, 44100), "Title"));
    const ConvertedTrack first = ConvertToFolder(song, converted, {});
    ASSERT_EQ(first.result.outcome, ConversionOutcome::Converted) << first.result.message;
    EXPECT_FALSE(first.reused);
    EXPECT_EQ(first.wemPath.parent_path(), converted);
    ASSERT_TRUE(first.result.loudness);

    // A second call for the same song reuses the file and reads back its name, loudness, frames,
    // channels and rate.
    const ConvertedTrack again = ConvertToFolder(song, converted, {});
    EXPECT_TRUE(again.reused);
    EXPECT_EQ(again.wemPath, first.wemPath);
    EXPECT_EQ(again.result.trackName, "Title");
    EXPECT_EQ(again.result.loudness, first.result.loudness);
    EXPECT_EQ(again.result.frames, first.result.frames);
    EXPECT_EQ(again.result.channels, 2);
    EXPECT_EQ(again.result.sampleRate, 44100U);

    // Without its .loudness companion the copy counts as incomplete, so it is converted again and
    // the companion returns.
    fs::path companion = first.wemPath;
    companion.replace_extension(".loudness");
    fs::remove(companion);
    const ConvertedTrack redone = ConvertToFolder(song, converted, {});
    EXPECT_FALSE(redone.reused);
    EXPECT_TRUE(fs::exists(companion));

    // Rewriting the song 6 dB louder changes its content, so it gets a new file that measures
    // about 6 LU more.
    ASSERT_TRUE(
        WriteAudio(song, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100, Sine(-6, 1000, 44100), "Title"));
    const ConvertedTrack changed = ConvertToFolder(song, converted, {});
    EXPECT_FALSE(changed.reused);
    EXPECT_NE(changed.wemPath, first.wemPath);
    EXPECT_NEAR(*changed.result.loudness - *first.result.loudness, 6.0, 0.5);
    // Two converted files, each with its companion.
    EXPECT_EQ(FolderListing(converted).size(), 4U);

    const ConvertedTrack bad = ConvertToFolder(folder / "missing.wav", converted, {});
    EXPECT_EQ(bad.result.outcome, ConversionOutcome::Failed);
    EXPECT_EQ(bad.result.message, "doesn't exist");
    // A failed conversion gives an empty path.
    EXPECT_TRUE(bad.wemPath.empty());
}

// Packets so large that S samples span more than a 16-bit byte step: the seek table takes an
// entry earlier rather than overflow the step.
TEST(WemWriter, KeepsEverySeekStepInsideItsField) {
    StrippedSetup setup;
    // A three-byte setup with two modes: mode 0 short, mode 1 long.
    setup.bytes = {1, 2, 3};
    setup.modeBlockFlags = {false, true};
    std::stringstream spill;
    // Two channels at 48000 Hz with block exponents 8 and 11, as in the converted files.
    WemWriter writer(spill, 2, 48000, 8, 11, setup);
    const std::vector<std::uint8_t> shortPacket(9000, 0); // type bit 0, mode 0: a short block
    // 400 short packets: each after the first adds 64 + 64 = 128 samples, 51072 in all. So 16384
    // samples span 128 packets, 128 × 9002 bytes, far past the 65535 a 16-bit byte step holds; at
    // most 7 packets (63014 bytes) fit in one step.
    for (int k = 0; k < 400; ++k) {
        writer.AddPacket(shortPacket.data(), shortPacket.size());
    }
    std::ostringstream file;
    // Keeping 100 frames fewer than were decoded leaves 100 as the extra count at 0x32.
    writer.Finish(writer.DecodedSamples() - 100, file);
    const std::string text = file.str();
    const std::vector<std::uint8_t> b(text.begin(), text.end());
    // The seek table's size sits at fmt offset 0x28, and the table itself starts at byte 94, the
    // start of the data.
    const std::uint32_t seekSize = U32(b, 20 + 0x28);
    ASSERT_GT(seekSize, 0U);
    std::uint64_t offset = 0;
    for (std::uint32_t at = 0; at < seekSize; at += 4) {
        // The byte step is the second half of each 4-byte entry.
        const std::uint32_t bytes = U16(b, 94 + at + 2);
        EXPECT_GT(bytes, 0U);
        offset += bytes;
        // Every entry lands on a packet's size prefix: the setup's 5 bytes, then 9002 per packet.
        EXPECT_EQ((offset - 5) % 9002, 0U) << "entry " << at / 4;
    }
    EXPECT_EQ(U16(b, 20 + 0x32), 100U);
    // The largest packet is the 9000-byte one, counted without its prefix.
    EXPECT_EQ(U16(b, 20 + 0x30), 9000U);
}

} // namespace
