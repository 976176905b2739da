// Decoding real Wwise files: every Vorbis file of the shared corpus decodes to exactly the
// sample count an independent decoder gives, the others are refused with their reason, seeking
// gives the same samples as reading through, and a file cut anywhere ends cleanly.

#include "audio/WemDecoder.h"

#include "DecodeHelpers.h"
#include "tests/support/Files.h"
#include "wem/WEMFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

// MANIFEST.tsv: codec and the frame count vgmstream wrote for each file.
struct ManifestRow {
    std::string codec;
    std::optional<std::uint64_t> vgmstreamFrames;
};

std::map<std::string, ManifestRow> ReadManifest() {
    std::ifstream in(CorpusFile("MANIFEST.tsv"));
    std::map<std::string, ManifestRow> rows;
    std::string line;
    std::getline(in, line);
    std::map<std::string, std::size_t> column;
    {
        std::istringstream header(line);
        std::string name;
        for (std::size_t i = 0; std::getline(header, name, '\t'); ++i) {
            column[name] = i;
        }
    }
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');) {
            cells.push_back(cell);
        }
        const auto cell = [&](const char* name) {
            const std::size_t i = column.at(name);
            return i < cells.size() ? cells[i] : std::string();
        };
        ManifestRow entry{cell("codec_id"), std::nullopt};
        // "decoded 34311 frames (exit 0)"
        std::istringstream decode(cell("vgmstream_full_decode"));
        std::string word;
        std::uint64_t frames = 0;
        if (decode >> word >> frames && word == "decoded") {
            entry.vgmstreamFrames = frames;
        }
        rows[cell("file")] = entry;
    }
    return rows;
}

struct CorpusCase {
    const char* file;
    const char* refusal; // part of the reason; nullptr: decodes
};

void PrintTo(const CorpusCase& c, std::ostream* out) {
    *out << c.file;
}

constexpr const char* kOlderLibrary = "made by Wwise 2011\u20132012, whose codebooks Wavelore does not have";

const CorpusCase kCorpusCases[] = {
    // The current library: stereo and mono, 6 to 48 kHz, one mode (6000 Hz, 512/512 blocks) and
    // two, with and without seek tables, cue and hash chunks, zeros after the RIFF end.
    {"small.wem", nullptr},
    {"test.wem", nullptr},
    {"large.wem", nullptr},
    {"test1.wem", nullptr},
    {"game_start_9EDFC787.wem", nullptr},
    {"garden_music_intro_9EDFC787.wem", nullptr},
    {"BWV0573_wwise.wem", nullptr},
    {"993729938.wem", nullptr},
    {"433024557.wem", nullptr},
    {"266509003.wem", nullptr},
    {"1882293402.wem", nullptr},
    {"nw_loop_1_78160227.wem", nullptr},
    {"126934278.wem", nullptr},
    {"489291774.wem", nullptr},
    // The library of Wwise before about 2012, in the embedded and the `vorb` chunk layout.
    {"194325527.wem", kOlderLibrary},
    {"712580043.wem", kOlderLibrary},
    {"712580043.ogg", "not a wem file"},
    // Other codecs.
    {"clear_row_56D34C19.wem", "PCM audio (codec 0xFFFE), not Wwise Vorbis"},
    {"snd_hack_1_0A288869.wem", "PCM audio (codec 0xFFFE), not Wwise Vorbis"},
    {"1009140295.wem", "PCM audio (codec 0xFFFE), not Wwise Vorbis"},
    {"712063785.wem", "PCM audio (codec 0xFFFE), not Wwise Vorbis"},
    {"01.wem", "PTADPCM audio (codec 0x8311), not Wwise Vorbis"},
    {"474329706.wem", "Opus audio (codec 0x3041), not Wwise Vorbis"},
    {"786418120.wem", "ADPCM audio (codec 0x0002), not Wwise Vorbis"},
    // Vorbis heads of streamed files: the bank keeps only the first bytes.
    {"919474616.wem", "RIFF truncated"},
    {"1391755471.wem", "RIFF truncated"},
};

TEST(WemDecoderCorpus, TableCoversEveryFile) {
    const auto manifest = ReadManifest();
    ASSERT_FALSE(manifest.empty()) << "MANIFEST.tsv not found in " << WAVELORE_WEM_CORPUS_DIR;
    std::set<std::string> listed;
    for (const CorpusCase& c : kCorpusCases) {
        listed.insert(c.file);
    }
    for (const auto& [file, row] : manifest) {
        EXPECT_TRUE(listed.contains(file)) << file << " is missing from the table";
    }
}

class WemDecoderCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(WemDecoderCorpus, DecodesExactlyOrRefusesWithItsReason) {
    const CorpusCase& c = GetParam();
    static const auto manifest = ReadManifest();
    ASSERT_TRUE(manifest.contains(c.file));
    const ManifestRow& row = manifest.at(c.file);

    WemDecoder decoder = DecodeWem(CorpusFile(c.file).string());
    if (c.refusal) {
        EXPECT_FALSE(decoder.Ok());
        EXPECT_NE(decoder.Error().find(c.refusal), std::string::npos) << decoder.Error();
        float sample = 0;
        EXPECT_EQ(decoder.Read(&sample, 1), 0U);
        return;
    }
    ASSERT_TRUE(decoder.Ok()) << decoder.Error();
    ASSERT_EQ(row.codec, "0xFFFF");
    ASSERT_TRUE(row.vgmstreamFrames);
    EXPECT_EQ(decoder.TotalFrames(), *row.vgmstreamFrames);

    // An odd block size, so that block ends fall everywhere inside libvorbis' output.
    const std::vector<float> samples = ReadAll(decoder, 777);
    EXPECT_TRUE(decoder.Ok()) << decoder.Error();
    EXPECT_EQ(samples.size(), *row.vgmstreamFrames * static_cast<std::uint64_t>(decoder.Channels()));
    EXPECT_EQ(decoder.Position(), *row.vgmstreamFrames);
    // Sound, not noise: every sample a number, nothing far beyond full scale.
    const float peak = std::accumulate(samples.begin(), samples.end(), 0.0f, [](float top, float x) {
        return std::isfinite(x) ? std::max(top, std::fabs(x)) : 1e9f;
    });
    EXPECT_LT(peak, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Corpus, WemDecoderCorpus, ::testing::ValuesIn(kCorpusCases), [](const auto& info) {
    std::string name = info.param.file;
    std::replace_if(
        name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return name;
});

// A seek lands on exactly the samples that reading through gives there: through the seek table
// (test1.wem, large.wem) and without one (test.wem).
TEST(WemDecoderSeek, GivesTheSamplesOfAReadThrough) {
    for (const char* file : {"test1.wem", "large.wem", "test.wem"}) {
        WemDecoder whole = DecodeWem(CorpusFile(file).string());
        ASSERT_TRUE(whole.Ok()) << file << ": " << whole.Error();
        const std::vector<float> reference = ReadAll(whole, 4096);
        const auto channels = static_cast<std::size_t>(whole.Channels());
        const std::uint64_t total = whole.TotalFrames();

        WemDecoder decoder = DecodeWem(CorpusFile(file).string());
        std::vector<float> block(3000 * channels);
        for (const std::uint64_t target : {total / 2, std::uint64_t{0}, total / 3 + 17, total - 5,
                                           std::uint64_t{1}, total * 9 / 10, total}) {
            SCOPED_TRACE(std::string(file) + " at " + std::to_string(target));
            ASSERT_TRUE(decoder.Seek(target));
            const std::size_t frames = decoder.Read(block.data(), 3000);
            const std::size_t expected =
                static_cast<std::size_t>(std::min<std::uint64_t>(3000, total - target));
            ASSERT_EQ(frames, expected);
            EXPECT_TRUE(std::equal(block.begin(),
                                   block.begin() + static_cast<std::ptrdiff_t>(frames * channels),
                                   reference.begin() + static_cast<std::ptrdiff_t>(target * channels)));
            EXPECT_EQ(decoder.Position(), target + frames);
        }
    }
}

// Frames lent in place are those Read copies: read through in pieces of at most 777 frames
// (a packet's frames split anywhere), from a seek target on, and alternating with Read.
TEST(WemDecoderInPlace, LendsTheFramesReadCopies) {
    // Everything ReadInPlace gives from where the decoder stands, interleaved.
    const auto lendAll = [](WemDecoder& decoder, std::size_t most) {
        std::vector<float> samples;
        const auto channels = static_cast<std::size_t>(decoder.Channels());
        const float* const* planes = nullptr;
        while (const std::size_t frames = decoder.ReadInPlace(planes, most)) {
            EXPECT_LE(frames, most);
            for (std::size_t i = 0; i < frames; ++i) {
                for (std::size_t c = 0; c < channels; ++c) {
                    samples.push_back(planes[c][i]);
                }
            }
        }
        return samples;
    };
    for (const char* file : {"test1.wem", "large.wem", "test.wem", "433024557.wem"}) {
        SCOPED_TRACE(file);
        WemDecoder whole = DecodeWem(CorpusFile(file).string());
        const std::vector<float> reference = ReadAll(whole, 4096);
        const auto channels = static_cast<std::size_t>(whole.Channels());
        const std::uint64_t total = whole.TotalFrames();

        WemDecoder decoder = DecodeWem(CorpusFile(file).string());
        EXPECT_EQ(lendAll(decoder, 777), reference);
        EXPECT_TRUE(decoder.Ok()) << decoder.Error();
        EXPECT_EQ(decoder.Position(), total);

        const std::uint64_t target = total / 3 + 17;
        ASSERT_TRUE(decoder.Seek(target));
        EXPECT_TRUE(std::equal(reference.begin() + static_cast<std::ptrdiff_t>(target * channels),
                               reference.end(), lendAll(decoder, 4096).begin()));

        ASSERT_TRUE(decoder.Seek(0));
        std::vector<float> mixed;
        std::vector<float> block(500 * channels);
        const float* const* planes = nullptr;
        for (bool copy = true;; copy = !copy) {
            const std::size_t frames =
                copy ? decoder.Read(block.data(), 500) : decoder.ReadInPlace(planes, 300);
            if (frames == 0) {
                break;
            }
            for (std::size_t i = 0; i < frames; ++i) {
                for (std::size_t c = 0; c < channels; ++c) {
                    mixed.push_back(copy ? block[i * channels + c] : planes[c][i]);
                }
            }
        }
        EXPECT_EQ(mixed, reference);
    }
}

// A file cut short on disk while it plays (another program rewriting it) ends the audio
// there with a reason, after the samples that were still intact.
TEST(WemDecoderTruncation, AFileCutWhilePlayingStopsCleanly) {
    const testsupport::TemporaryFolder folder("wem-decoder-cut");
    const auto path = folder / "large.wem";
    std::filesystem::copy_file(CorpusFile("large.wem"), path,
                               std::filesystem::copy_options::overwrite_existing);
    WemDecoder whole = DecodeWem(path.string());
    const std::vector<float> reference = ReadAll(whole);

    WemDecoder decoder = DecodeWem(path.string());
    ASSERT_TRUE(decoder.Ok());
    std::vector<float> samples(1000 * 2);
    ASSERT_EQ(decoder.Read(samples.data(), 1000), 1000U);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    const std::vector<float> rest = ReadAll(decoder);
    samples.insert(samples.end(), rest.begin(), rest.end());
    EXPECT_FALSE(decoder.Ok());
    EXPECT_EQ(decoder.Error(), "the file cannot be read");
    ASSERT_LT(samples.size(), reference.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), reference.begin()));
}

// Packet boundaries (offsets of each packet's size prefix) of a decodable corpus file.
std::vector<std::uint64_t> PacketStarts(const std::string& file) {
    WEMFile wem;
    EXPECT_TRUE(wem.LoadWEM(CorpusFile(file).string()));
    const auto layout = wem.Vorbis();
    const auto bytes = testsupport::ReadFileBytes(CorpusFile(file));
    std::vector<std::uint64_t> starts;
    const std::uint64_t end = layout.dataOffset + layout.dataSize;
    for (std::uint64_t at = layout.dataOffset + layout.firstAudioOffset; at + 2 <= end;
         at += 2 + (bytes[at] | (bytes[at + 1] << 8))) {
        starts.push_back(at);
    }
    return starts;
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Every cut ends cleanly: refused, or fewer samples than the whole file with exactly the whole
// file's first samples and nothing made up after them. Two kinds of cut: the bare prefix (the
// header's sizes then run past the end) and the prefix with its RIFF and data sizes mended to
// the cut, as a tool that rewrites headers would leave it.
TEST(WemDecoderTruncation, EveryCutEndsCleanly) {
    for (const char* file : {"test.wem", "large.wem"}) {
        const auto bytes = testsupport::ReadFileBytes(CorpusFile(file));
        WemDecoder whole = DecodeWem(CorpusFile(file).string());
        ASSERT_TRUE(whole.Ok());
        const std::vector<float> reference = ReadAll(whole, 4096);

        WEMFile wem;
        ASSERT_TRUE(wem.LoadWEM(CorpusFile(file).string()));
        const auto layout = wem.Vorbis();
        const std::size_t audioStart = layout.dataOffset + layout.firstAudioOffset;

        // Every byte of the header and setup; a stride through the audio; each side of the
        // first, middle and last packets' boundaries.
        std::set<std::size_t> cuts;
        for (std::size_t cut = 0; cut < audioStart + 4; ++cut) {
            cuts.insert(cut);
        }
        for (std::size_t cut = audioStart; cut < bytes.size(); cut += bytes.size() / 40) {
            cuts.insert(cut);
        }
        const auto starts = PacketStarts(file);
        ASSERT_GT(starts.size(), 8U);
        for (const std::size_t i : {std::size_t{1}, std::size_t{2}, std::size_t{3}, starts.size() / 2,
                                    starts.size() - 2, starts.size() - 1}) {
            for (const std::size_t delta : {0, 1, 2, 3}) {
                cuts.insert(starts[i] - 1 + delta);
            }
        }
        cuts.erase(bytes.size());

        std::size_t cutsWithSound = 0;
        for (const std::size_t cut : cuts) {
            SCOPED_TRACE(std::string(file) + " cut at " + std::to_string(cut));
            std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            WemDecoder bare = DecodeBytes(prefix);
            EXPECT_FALSE(bare.Ok());
            EXPECT_FALSE(bare.Error().empty());

            if (cut < layout.dataOffset) {
                continue;
            }
            PutU32(prefix, 4, static_cast<std::uint32_t>(cut - 8));
            PutU32(prefix, layout.dataOffset - 4, static_cast<std::uint32_t>(cut - layout.dataOffset));
            WemDecoder mended = DecodeBytes(prefix);
            const std::vector<float> samples = ReadAll(mended, 999);
            EXPECT_FALSE(mended.Ok());
            EXPECT_FALSE(mended.Error().empty());
            ASSERT_LT(samples.size(), reference.size());
            EXPECT_TRUE(std::equal(samples.begin(), samples.end(), reference.begin()));
            cutsWithSound += !samples.empty();
        }
        // The cuts inside the audio give the samples before them.
        EXPECT_GE(cutsWithSound, 40U);
    }
}

} // namespace
