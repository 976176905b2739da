/*
 * Tests WEMFile's header parsing against files built field by field with WemBuilder. One table
 * lists refused headers, each with the exact failure text, and another lists accepted layouts,
 * checking channels, length and the lines of PrintInfo. The path from bytes to result is always
 * the same: bytes go into an istringstream through LoadBytes, LoadWEM gets that stream with the
 * byte count, and ParseErrorStr, Channels, AudioLength and PrintInfo report what was read. Further
 * tests check that every prefix of a valid file fails with a text, that stream exceptions stay
 * inside LoadWEM, and how loading by path treats extensions, open failures, length and file
 * descriptors.
 */
#include "wem/WEMFile.h"

#include "WemBuilder.h"
#include "tests/support/Files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ios>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace wemtest;

namespace {

// This is the text for rows whose bytes run out partway through a read.
constexpr const char* kEndOfFile = "unexpected end of file";

// The byte count is passed as the file size, which AudioLength is divided from, as the length rows
// show.
bool LoadBytes(WEMFile& wem, const Bytes& bytes) {
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    return wem.LoadWEM(stream, bytes.size());
}

// The expected PrintInfo lines are the head lines followed by one of the packet-description tails
// below.
std::vector<std::string> Info(std::initializer_list<std::string> head, const std::vector<std::string>& tail) {
    std::vector<std::string> lines(head);
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

// The 96000 bps is the default Fmt's 12000 average bytes per second times 8.
const std::string kMonoLine = "RIFF WAVE 1 channel 48000 Hz 96000 bps";
const std::string kSamplesLine = "2880000 samples";
// In kAcceptCases, vorb sizes 0x32 and 0x34 give kSixByte. Size 0x2A and the 0x42 fmt without vorb
// give kNoGranule, and sizes 0x28 and 0x2C give kOldPackets.
const std::vector<std::string> kSixByte = {"- 6 byte packet headers", "- stripped setup header",
                                           "- external codebooks ()", "- standard Vorbis packets"};
const std::vector<std::string> kNoGranule = {"- 2 byte packet headers, no granule", "- stripped setup header",
                                             "- external codebooks ()", "- standard Vorbis packets"};
const std::vector<std::string> kOldPackets = {"- 8 byte (old) packet headers",
                                              "- Vorbis header triad present", "- full setup header",
                                              "- inline codebooks", "- standard Vorbis packets"};

// The standard file with a 1000-sample `vorb` and an `smpl` chunk before it.
Bytes WithLoop(std::uint32_t loopCount, std::uint32_t loopStart, std::uint32_t loopEnd,
               std::uint32_t samples = 1000) {
    // The loop is checked against the sample count in vorb. With the default of 1000, a start or
    // end of 1000 is the first value out of range.
    return Riff({Fmt(), Smpl(loopCount, loopStart, loopEnd), Vorb(0x34, {.sampleCount = samples}), Data()});
}

// ---------------------------------------------------------------------------------------------
// Refused headers: one row per rule, each a small change to an otherwise valid file.

struct RejectCase {
    // This is also the parameterized test's name suffix.
    const char* name;
    std::function<Bytes()> build;
    // This is the exact text ParseErrorStr must return.
    const char* text;
};

// gtest calls this to print a failing parameter, so a failure shows the row name rather than the
// bytes of a struct holding a std::function.
void PrintTo(const RejectCase& c, std::ostream* out) {
    *out << c.name;
}

// One row a line reads better than what the formatter makes of the lambdas.
// clang-format off
const RejectCase kRejectCases[] = {
    {"empty_file", [] { return Bytes{}; }, kEndOfFile},
    {"ends_inside_riff_size", [] { return Bytes{'R', 'I', 'F', 'F', 0x10, 0}; }, kEndOfFile},
    {"missing_RIFF", [] { return Riff({Fmt(), Vorb(), Data()}, {.tag = "RIFA"}); }, "missing RIFF"},
    {"lower_case_riff", [] { return Riff({Fmt(), Vorb(), Data()}, {.tag = "riff"}); }, "missing RIFF"},
    // The standard file is 212 bytes: a RIFF size of 204 is exact.
    {"riff_size_8_more_than_file", [] { return Riff({Fmt(), Vorb(), Data()}, {.riffSize = 212}); },
     "RIFF truncated"},
    {"riff_size_1_more_than_file", [] { return Riff({Fmt(), Vorb(), Data()}, {.riffSize = 205}); },
     "RIFF truncated"},
    {"riff_end_past_4_GiB_does_not_wrap",
     [] { return Riff({Fmt(), Vorb(), Data()}, {.riffSize = 0xFFFFFFF8}); }, "RIFF truncated"},
    {"big_endian_RIFX",
     [] {
         // With the RIFX tag, reversing bytes 4 to 7 stores the size big-endian. The parser still
         // reads it little-endian, so 204 (0x000000CC) becomes 0xCC000000, far past the file.
         Bytes bytes = Riff({Fmt(), Vorb(), Data()}, {.tag = "RIFX"});
         std::reverse(bytes.begin() + 4, bytes.begin() + 8);
         return bytes;
     },
     "RIFF truncated"},
    {"missing_WAVE", [] { return Riff({Fmt(), Vorb(), Data()}, {.form = "WAVF"}); }, "missing WAVE"},
    {"riff_ends_before_first_chunk", [] { return Riff({Fmt(), Vorb(), Data()}, {.riffSize = 0}); },
     "chunk truncated"},
    {"chunk_header_truncated", [] { return Riff({Fmt(), Vorb(), Data()}, {.tailInside = 7}); },
     "chunk header truncated"},
    {"chunk_runs_past_riff_end",
     [] { return Riff({Fmt(), Vorb(), {"data", Bytes(100), 101}}); }, "chunk truncated"},
    {"chunk_size_near_4_GiB_does_not_wrap",
     [] { return Riff({{"JUNK", Bytes(4), 0xFFFFFFFF}, Fmt(), Vorb(), Data()}); }, "chunk truncated"},
    {"riff_holds_no_chunks", [] { return Riff({Fmt(), Vorb(), Data()}, {.riffSize = 4}); },
     "expected fmt, data chunks"},
    {"neither_fmt_nor_data", [] { return Riff({Vorb(), Filler("JUNK", 4)}); }, "expected fmt, data chunks"},
    {"chunk_ids_are_case_sensitive",
     [] { return Riff({{"FMT ", Fmt().data, {}}, Vorb(), Filler("DATA", 10)}); }, "expected fmt, data chunks"},
    {"fmt_0x18_without_vorb", [] { return Riff({Fmt(), Data()}); }, "expected 0x42 fmt if vorb missing"},
    {"data_without_fmt_or_vorb", [] { return Riff({Data()}); }, "expected 0x42 fmt if vorb missing"},
    {"fmt_0x42_with_vorb", [] { return Riff({Fmt({.size = 0x42}), Vorb(), Data()}); }, "bad fmt size"},
    {"fmt_0x1A_with_vorb", [] { return Riff({Fmt({.size = 0x1A}), Vorb(), Data()}); }, "bad fmt size"},
    {"vorb_without_fmt", [] { return Riff({Vorb(), Data()}); }, "bad fmt size"},
    {"pcm_codec_id", [] { return Riff({Fmt({.codec = 1}), Vorb(), Data()}); }, "bad codec id"},
    {"zero_average_bytes_per_second",
     [] { return Riff({Fmt({.avgBytesPerSecond = 0}), Vorb(), Data()}); }, "zero average bytes per second"},
    {"bad_block_align", [] { return Riff({Fmt({.blockAlign = 4}), Vorb(), Data()}); }, "bad block align"},
    {"16_bits_per_sample", [] { return Riff({Fmt({.bitsPerSample = 16}), Vorb(), Data()}); },
     "expected 0 bps"},
    {"bad_extra_fmt_length", [] { return Riff({Fmt({.extraSize = 0}), Vorb(), Data()}); },
     "bad extra fmt length"},
    {"bad_extra_fmt_length_in_0x42",
     [] { return Riff({Fmt({.size = 0x42, .extraSize = 0x2E}), Data()}); }, "bad extra fmt length"},
    {"wrong_signature",
     [] {
         FmtFields fmt{.size = 0x28};
         // Changing the last sub-format byte from 0x71 to 0x72 keeps every other field valid and
         // breaks only the signature.
         fmt.subformat.back() = 0x72;
         return Riff({Fmt(fmt), Vorb(), Data()});
     },
     "expected signature in extra fmt?"},
    {"two_loops", [] { return WithLoop(2, 0, 0); }, "expected one loop"},
    {"no_loop_in_smpl", [] { return WithLoop(0, 0, 0); }, "expected one loop"},
    {"vorb_0x30", [] { return Riff({Fmt(), Vorb(0x30), Data()}); }, "bad vorb size"},
    {"vorb_0x36", [] { return Riff({Fmt(), Vorb(0x36), Data()}); }, "bad vorb size"},
    {"loop_end_at_sample_count", [] { return WithLoop(1, 0, 1000); }, "loops out of range"},
    {"loop_start_at_sample_count", [] { return WithLoop(1, 1000, 0); }, "loops out of range"},
    {"loop_start_after_loop_end", [] { return WithLoop(1, 500, 100); }, "loops out of range"},
    {"loop_in_zero_samples", [] { return WithLoop(1, 0, 0, 0); }, "loops out of range"},
    {"smpl_cut_short_at_file_end",
     [] {
         // This makes 0x20 bytes with a loop count of 1 at 0x1C. The chunk's size field matches
         // its data, so it passes the chunk check, but the loop record at 0x2C lies past the file
         // end.
         ByteWriter smpl;
         smpl.Resize(0x20).U32At(0x1C, 1);
         return Riff({Fmt(), Vorb(), Data(), {"smpl", smpl.Take(), {}}});
     },
     kEndOfFile},
    {"empty_cue_at_file_end", [] { return Riff({Fmt(), Vorb(), Data(), {"cue ", {}, {}}}); }, kEndOfFile},
    // Several faults: the first check in order wins.
    {"codec_checked_before_block_align",
     [] { return Riff({Fmt({.codec = 1, .blockAlign = 4, .bitsPerSample = 16}), Vorb(), Data()}); },
     "bad codec id"},
    {"fmt_size_checked_before_vorb_size",
     [] { return Riff({Fmt({.size = 0x42}), Vorb(0x30), Data()}); }, "bad fmt size"},
    {"loop_count_checked_before_vorb_size",
     [] { return Riff({Fmt(), Smpl(2, 0, 0), Vorb(0x30), Data()}); }, "expected one loop"},
    {"later_fmt_wins_when_bad", [] { return Riff({Fmt(), Vorb(), Fmt({.codec = 1}), Data()}); },
     "bad codec id"},
};
// clang-format on

class RefusedHeader : public ::testing::TestWithParam<RejectCase> {};

// Each row must fail with exactly its text; the value_or shows a missing text as "<no text>" in
// the failure output.
TEST_P(RefusedHeader, FailsWithItsText) {
    WEMFile wem;
    EXPECT_FALSE(LoadBytes(wem, GetParam().build()));
    EXPECT_EQ(wem.ParseErrorStr().value_or("<no text>"), GetParam().text);
}

// gtest builds each test name from the row name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, RefusedHeader, ::testing::ValuesIn(kRejectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Accepted layouts: what the record says afterwards.

struct AcceptCase {
    const char* name;
    std::function<Bytes()> build;
    // This is the expected value of Channels.
    std::int32_t channels;
    // This is the expected AudioLength: the file size divided by the average bytes per second,
    // rounded down, so every 212-byte row expects 0.
    std::int32_t length;
    // These are the expected PrintInfo lines, split at newlines.
    std::vector<std::string> info;
};

// This shows a failing row by its name.
void PrintTo(const AcceptCase& c, std::ostream* out) {
    *out << c.name;
}

// clang-format off
const AcceptCase kAcceptCases[] = {
    // The Vorbis values end the file here, so a read past the bytes of their layout fails.
    {"vorb_0x34", [] { return Riff({Fmt(), Data(), Vorb(0x34)}); }, 1, 0,
     Info({kMonoLine, kSamplesLine}, kSixByte)},
    {"vorb_0x32", [] { return Riff({Fmt(), Data(), Vorb(0x32)}); }, 1, 0,
     Info({kMonoLine, kSamplesLine}, kSixByte)},
    {"vorb_0x2A", [] { return Riff({Fmt(), Data(), Vorb(0x2A)}); }, 1, 0,
     Info({kMonoLine, kSamplesLine}, kNoGranule)},
    {"vorb_0x28_with_fmt_0x12", [] { return Riff({Fmt({.size = 0x12}), Data(), Vorb(0x28)}); }, 1, 0,
     Info({kMonoLine, kSamplesLine}, kOldPackets)},
    {"vorb_0x2C", [] { return Riff({Fmt(), Data(), Vorb(0x2C)}); }, 1, 0,
     Info({kMonoLine, kSamplesLine}, kOldPackets)},
    {"fmt_0x42_without_vorb",
     [] { return Riff({Data(), Fmt({.size = 0x42, .embedded = {.sampleCount = 34311}})}); }, 1, 0,
     Info({kMonoLine, "34311 samples"}, kNoGranule)},
    {"vorb_before_data", [] { return Standard(); }, 1, 0, Info({kMonoLine, kSamplesLine}, kSixByte)},
    {"fmt_0x28_with_signature", [] { return Riff({Fmt({.size = 0x28}), Vorb(), Data()}); }, 1, 0,
     Info({kMonoLine, kSamplesLine}, kSixByte)},
    {"loop_end_0_runs_to_the_last_sample", [] { return WithLoop(1, 0, 0); }, 1, 0,
     Info({kMonoLine, "1000 samples", "loop from 0 to 1000"}, kSixByte)},
    {"loop_end_on_the_last_sample", [] { return WithLoop(1, 0, 999); }, 1, 0,
     Info({kMonoLine, "1000 samples", "loop from 0 to 1000"}, kSixByte)},
    {"loop_inside", [] { return WithLoop(1, 10, 500); }, 1, 0,
     Info({kMonoLine, "1000 samples", "loop from 10 to 501"}, kSixByte)},
    // The end is made exclusive in 32 bits, as the header's field is.
    {"loop_end_wraps_to_0", [] { return WithLoop(1, 0, 0xFFFFFFFF); }, 1, 0,
     Info({kMonoLine, "1000 samples", "loop from 0 to 0"}, kSixByte)},
    // A pad byte after the odd chunks would misplace the `vorb` header and step past the RIFF end.
    {"odd_chunks_without_pad_byte", [] { return Riff({Fmt(), Filler("JUNK", 3), Vorb(), Data(101)}); }, 1, 0,
     Info({kMonoLine, kSamplesLine}, kSixByte)},
    {"unknown_and_empty_chunks",
     [] {
         // The unknown ids, including the lower-case junk and a zero-size JUNK, are skipped. The
         // 0x42 fmt carries the Vorbis values itself, so no vorb is needed.
         return Riff({Fmt({.size = 0x42}), Filler("hash", 16), Filler("junk", 12), Filler("JUNK", 0), Data()});
     },
     1, 0, Info({kMonoLine, kSamplesLine}, kNoGranule)},
    {"cue_and_LIST", [] { return Riff({Fmt(), Cue(2), Filler("LIST", 0x1E), Vorb(), Data()}); }, 1, 0,
     Info({kMonoLine, kSamplesLine}, kSixByte)},
    {"eight_zero_bytes_before_riff_end", [] { return Riff({Fmt(), Vorb(), Data()}, {.tailInside = 8}); }, 1,
     0, Info({kMonoLine, kSamplesLine}, kSixByte)},
    {"RIFX_tag_with_little_endian_sizes", [] { return Riff({Fmt(), Vorb(), Data()}, {.tag = "RIFX"}); }, 1, 0,
     Info({"RIFX WAVE 1 channel 48000 Hz 96000 bps", kSamplesLine}, kSixByte)},
    {"two_channels",
     [] {
         // The 16063 average bytes per second times 8 gives the 128504 bps in the info line.
         return Riff({Fmt({.channels = 2, .sampleRate = 44100, .avgBytesPerSecond = 16063}), Vorb(), Data()});
     },
     2, 0, Info({"RIFF WAVE 2 channels 44100 Hz 128504 bps", kSamplesLine}, kSixByte)},
    {"no_channels", [] { return Riff({Fmt({.channels = 0}), Vorb(), Data()}); }, 0, 0,
     Info({"RIFF WAVE 0 channels 48000 Hz 96000 bps", kSamplesLine}, kSixByte)},
    {"bits_per_second_wrap_at_32_bits",
     [] { return Riff({Fmt({.avgBytesPerSecond = 0x20000001}), Vorb(), Data()}); }, 1, 0,
     Info({"RIFF WAVE 1 channel 48000 Hz 8 bps", kSamplesLine}, kSixByte)},
    // The length divides the whole file, bytes after the RIFF end included: 36000 / 12000.
    {"bytes_after_riff_end_count_toward_length",
     [] { return Riff({Fmt(), Vorb(), Data()}, {.afterRiff = 36000 - 212}); }, 1, 3,
     Info({kMonoLine, kSamplesLine}, kSixByte)},
    {"length_rounds_down", [] { return Riff({Fmt(), Vorb(), Data()}, {.afterRiff = 35999 - 212}); }, 1, 2,
     Info({kMonoLine, kSamplesLine}, kSixByte)},
    {"later_fmt_wins_when_good", [] { return Riff({Fmt({.codec = 1}), Vorb(), Fmt(), Data()}); }, 1, 0,
     Info({kMonoLine, kSamplesLine}, kSixByte)},
    // Only a file with neither `fmt ` nor `data` is refused for missing chunks.
    {"no_data_chunk", [] { return Riff({Fmt(), Vorb()}); }, 1, 0, Info({kMonoLine, kSamplesLine}, kSixByte)},
};
// clang-format on

class AcceptedHeader : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptedHeader, ReportsWhatTheHeaderSays) {
    WEMFile wem;
    // ASSERT stops the row when loading fails and prints the parser's text.
    ASSERT_TRUE(LoadBytes(wem, GetParam().build())) << wem.ParseErrorStr().value_or("");
    EXPECT_FALSE(wem.ParseErrorStr().has_value());
    EXPECT_EQ(wem.Channels(), GetParam().channels);
    EXPECT_EQ(wem.AudioLength(), GetParam().length);
    const std::string info = wem.PrintInfo();
    ASSERT_FALSE(info.empty());
    // PrintInfo must end with a newline, which the line split alone would not reveal.
    EXPECT_EQ(info.back(), '\n');
    EXPECT_EQ(testsupport::Lines(info), GetParam().info);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AcceptedHeader, ::testing::ValuesIn(kAcceptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

// Data first and `fmt ` last, so that no prefix is a valid file even with its RIFF size made
// to fit: every prefix must fail, with some text and without an exception.
TEST(TruncatedHeader, EveryPrefixFailsCleanly) {
    // The fmt chunk comes last, and the vorb that the 0x28 fmt requires comes just before it. Any
    // cut therefore loses the fmt chunk or leaves it short, or cuts the chunk list before the
    // vorb.
    const Bytes full = Riff({Data(33), Filler("JUNK", 3), Cue(2), Filler("LIST", 0x1E), Smpl(1, 0, 0),
                             Vorb(0x34, {.sampleCount = 1000}), Fmt({.size = 0x28})});
    WEMFile whole;
    ASSERT_TRUE(LoadBytes(whole, full)) << whole.ParseErrorStr().value_or("");

    // The loop stops before full.size(), so the whole file, which loads, is never tested here.
    for (std::size_t length = 0; length < full.size(); ++length) {
        for (const bool riffSizeFits : {false, true}) {
            ByteWriter prefix;
            prefix.Raw(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
            // The RIFF size is rewritten to length - 8 so that a prefix is not refused merely for
            // its size. Below 8 bytes there is no complete size field, and writing at offset 4
            // would grow the prefix.
            if (riffSizeFits && length >= 8) {
                prefix.U32At(4, static_cast<std::uint32_t>(length - 8));
            }
            WEMFile wem;
            EXPECT_FALSE(LoadBytes(wem, prefix.Take()))
                << length << " bytes, RIFF size fits: " << riffSizeFits;
            // A refusal must also carry a non-empty text.
            EXPECT_FALSE(wem.ParseErrorStr().value_or("").empty()) << length << " bytes";
        }
    }
}

TEST(StreamFailure, StaysInsideLoadWEM) {
    const Bytes bytes = Riff({Fmt(), Vorb(), Data(), {"cue ", {}, {}}}); // the cue count lies past the end
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    // With every stream exception enabled, the short cue read throws instead of setting flags.
    // LoadWEM must turn that into "cannot read the file" rather than letting it escape.
    stream.exceptions(std::ios::badbit | std::ios::failbit | std::ios::eofbit);
    WEMFile wem;
    // Starting from true means an escaped exception also fails the check on the result below.
    bool loaded = true;
    EXPECT_NO_THROW(loaded = wem.LoadWEM(stream, bytes.size()));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(wem.ParseErrorStr().value_or(""), "cannot read the file");
}

// ---------------------------------------------------------------------------------------------
// Loading by path.

class WEMFileOnDisk : public ::testing::Test {
protected:
    // This returns the full path for LoadWEM(path).
    std::string Write(const std::string& name, const Bytes& bytes) const {
        const auto path = dir_ / name;
        testsupport::WriteFile(path, bytes);
        return path.string();
    }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    // folder_ is declared before dir_, so it is built first; dir_'s initializer reads
    // folder_.Path() and relies on that order.
    testsupport::TemporaryFolder folder_{"wavelore-wem"};
    std::filesystem::path dir_ = folder_.Path();
};

// A valid file under another name is refused for its name; one that does not exist shows
// the name is decided on before any attempt to open.
TEST_F(WEMFileOnDisk, ExtensionIsCheckedBeforeOpening) {
    // A valid Standard file is written under each name. The extension must be exactly ".wem",
    // lower-case and at the very end, so upper or mixed case, a suffix, no dot or a trailing space
    // are all refused.
    for (const char* name :
         {"track.WEM", "track.Wem", "track.wem.bak", "track.ogg", "trackwem", "track.wem "}) {
        WEMFile wem;
        EXPECT_FALSE(wem.LoadWEM(Write(name, Standard()))) << name;
        EXPECT_EQ(wem.ParseErrorStr().value_or(""), "not a wem file") << name;
    }
    WEMFile wem;
    // The file does not exist, yet the text is "not a wem file" and not "cannot open the file".
    EXPECT_FALSE(wem.LoadWEM(PathOf("absent.WEM")));
    EXPECT_EQ(wem.ParseErrorStr().value_or(""), "not a wem file");
}

TEST_F(WEMFileOnDisk, WhatCannotBeOpenedFailsWithAText) {
    // A folder and a named pipe both carry the right extension but cannot be read as a file.
    std::filesystem::create_directory(dir_ / "folder.wem");
    ASSERT_EQ(::mkfifo(PathOf("pipe.wem").c_str(), 0600), 0); // opening it would wait for a writer
    // All three must fail with the open error; for the pipe, the test also shows that LoadWEM
    // returns rather than waits.
    for (const char* name : {"absent.wem", "folder.wem", "pipe.wem"}) {
        WEMFile wem;
        EXPECT_FALSE(wem.LoadWEM(PathOf(name))) << name;
        EXPECT_EQ(wem.ParseErrorStr().value_or(""), "cannot open the file") << name;
    }
}

// 3 000 000 bytes at 16 000 bytes per second.
TEST_F(WEMFileOnDisk, LengthDividesTheFileSize) {
    // A Standard file with 100 data bytes is 212 bytes, so the chunks and headers take 112. A data
    // size of 3000000 - 112 makes the file exactly 3000000 bytes.
    const Bytes bytes = Riff({Fmt({.avgBytesPerSecond = 16000}), Vorb(), Data(3000000 - 112)});
    ASSERT_EQ(bytes.size(), 3000000u);
    WEMFile wem;
    ASSERT_TRUE(wem.LoadWEM(Write("long.wem", bytes))) << wem.ParseErrorStr().value_or("");
    // 3000000 / 16000 is 187.5, and the length rounds down to 187. The 128000 bps in the info line
    // is 16000 times 8.
    EXPECT_EQ(wem.AudioLength(), 187);
    EXPECT_EQ(testsupport::Lines(wem.PrintInfo()),
              Info({"RIFF WAVE 1 channel 48000 Hz 128000 bps", kSamplesLine}, kSixByte));
}

TEST_F(WEMFileOnDisk, FileIsClosedOnEveryExit) {
    // This counts the process's open descriptors on Linux. The iterator's own descriptor is open
    // during both counts, so it cancels out.
    const auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator{});
    };
    // One file loads, and the other three fail at different points: the codec id, the end of file
    // inside cue, and the RIFF tag.
    const std::vector<std::string> paths = {
        Write("good.wem", Standard()),
        Write("codec.wem", Riff({Fmt({.codec = 1}), Vorb(), Data()})),
        Write("short.wem", Riff({Fmt(), Vorb(), Data(), {"cue ", {}, {}}})),
        Write("tag.wem", Riff({Fmt(), Vorb(), Data()}, {.tag = "RIFA"})),
    };
    const auto before = openFiles();
    for (const auto& path : paths) {
        WEMFile wem;
        wem.LoadWEM(path);
    }
    // Every load, whether it succeeds or fails, must leave no descriptor open once the WEMFile is
    // gone.
    EXPECT_EQ(openFiles(), before);
}

} // namespace
