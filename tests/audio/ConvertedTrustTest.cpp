// What the converter and the folder of converted files do with files that are not what they
// seem: cached copies changed behind Wavelore's back, sources cut short, floating-point
// sources with invalid or excessive samples, another locale, a conversion killed halfway,
// and a Cancel while a large source is being read.

#include "AudioTestFiles.h"
#include "audio/AudioConverter.h"
#include "audio/ConvertedFiles.h"
#include "audio/Sha256.h"
#include "audio/WemDecoder.h"
#include "tests/support/Files.h"
#include "tests/support/Locales.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace audiotest;
using testsupport::FolderListing;
using testsupport::ReadFile;
using testsupport::ReadFileBytes;
using testsupport::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

fs::path CompanionOf(const fs::path& wem) {
    return fs::path(wem).replace_extension(".loudness");
}

// Puts `value` where the companion keeps the loudness.
void SetStoredLoudness(const fs::path& wem, const std::string& value) {
    std::vector<std::string> lines = testsupport::Lines(ReadFile(CompanionOf(wem)));
    bool replaced = false;
    for (std::string& line : lines) {
        if (line.rfind("loudness ", 0) == 0) {
            line = "loudness " + value;
            replaced = true;
        }
    }
    if (!replaced) {
        lines = {value}; // a companion of one line, the loudness alone
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    testsupport::WriteFile(CompanionOf(wem), text);
}

// The hidden temporary files a conversion writes beside its target.
std::vector<std::string> PartFiles(const fs::path& folder) {
    std::vector<std::string> parts;
    for (const std::string& name : FolderListing(folder)) {
        if (name.size() > 5 && name.substr(name.size() - 5) == ".part") {
            parts.push_back(name);
        }
    }
    return parts;
}

struct Tampering {
    const char* name;
    std::function<void(const fs::path& wem, const fs::path& otherWem)> apply;
};

// A cached copy that is not provably the one made from the song is made again, silently,
// and is right afterwards: the package never carries another song or a cut one.
TEST(ConvertedFiles, ConvertAgainWhenTheCachedCopyIsNotTheOneThatWasMade) {
    TemporaryFolder folder;
    const fs::path song = folder / "long.wav";
    const fs::path other = folder / "short.wav";
    const fs::path converted = folder / "converted";
    ASSERT_TRUE(
        WriteAudio(song, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 3 * 44100, Sine(-12, 440, 44100)));
    ASSERT_TRUE(WriteAudio(other, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100, Sine(-20, 880, 44100)));
    const ConvertedTrack first = ConvertToFolder(song, converted, {});
    const ConvertedTrack second = ConvertToFolder(other, converted, {});
    ASSERT_EQ(first.result.outcome, ConversionOutcome::Converted) << first.result.message;
    ASSERT_EQ(second.result.outcome, ConversionOutcome::Converted) << second.result.message;
    ASSERT_TRUE(first.result.loudness);
    const std::vector<std::uint8_t> good = ReadFileBytes(first.wemPath);

    const auto stored = [](const char* value) {
        return [value](const fs::path& wem, const fs::path&) { SetStoredLoudness(wem, value); };
    };
    const Tampering cases[] = {
        {"replaced by another song's conversion",
         [](const fs::path& wem, const fs::path& otherWem) {
             fs::copy_file(otherWem, wem, fs::copy_options::overwrite_existing);
         }},
        {"replaced with its companion by another song's",
         [](const fs::path& wem, const fs::path& otherWem) {
             fs::copy_file(otherWem, wem, fs::copy_options::overwrite_existing);
             fs::copy_file(CompanionOf(otherWem), CompanionOf(wem), fs::copy_options::overwrite_existing);
         }},
        {"cut short",
         [](const fs::path& wem, const fs::path&) { fs::resize_file(wem, fs::file_size(wem) / 2); }},
        {"bytes appended",
         [](const fs::path& wem, const fs::path&) {
             std::ofstream(wem, std::ios::binary | std::ios::app) << "sixteen bytes...";
         }},
        {"loudness nan", stored("nan")},
        {"loudness inf", stored("inf")},
        {"loudness 999999", stored("999999")},
        {"loudness -1e308", stored("-1e308")},
    };
    for (const Tampering& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(first.wemPath, second.wemPath);
        const ConvertedTrack again = ConvertToFolder(song, converted, {});
        ASSERT_EQ(again.result.outcome, ConversionOutcome::Converted) << again.result.message;
        EXPECT_FALSE(again.reused);
        EXPECT_EQ(again.wemPath, first.wemPath);
        EXPECT_EQ(again.result.frames, first.result.frames);
        EXPECT_EQ(again.result.loudness, first.result.loudness);
        EXPECT_TRUE(ReadFileBytes(first.wemPath) == good);
        // Made good again: the next time it is trusted.
        const ConvertedTrack trusted = ConvertToFolder(song, converted, {});
        EXPECT_TRUE(trusted.reused);
        EXPECT_EQ(trusted.result.loudness, first.result.loudness);
    }
    EXPECT_TRUE(PartFiles(converted).empty());
}

std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                      bytes[at + 3] << 24);
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
    }
}

// Writes `bytes` as the converted copy and makes its companion vouch for them (their size
// and hash), as if the converter itself had written both: only the reading of the copy's
// own header can tell that they are not a good copy.
void ReplaceWithCompanion(const fs::path& wem, const std::vector<std::uint8_t>& bytes) {
    testsupport::WriteFile(wem, bytes);
    Sha256 hash;
    hash.Add(bytes);
    const std::string digest = hash.HexDigest();
    std::string text;
    for (const std::string& line : testsupport::Lines(ReadFile(CompanionOf(wem)))) {
        if (line.rfind("size ", 0) == 0) {
            text += "size " + std::to_string(bytes.size()) + "\n";
        } else if (line.rfind("sha256 ", 0) == 0) {
            text += "sha256 " + digest + "\n";
        } else {
            text += line + "\n";
        }
    }
    testsupport::WriteFile(CompanionOf(wem), text);
}

struct DamagedCopy {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// The converter's layout: RIFF header, `fmt ` (0x42 bytes), `data`, then the mark chunk.
constexpr std::size_t kRiffSizeAt = 4;
constexpr std::size_t kFmtAt = 12;
constexpr std::size_t kFmtSizeAt = kFmtAt + 4;
constexpr std::size_t kDataAt = kFmtAt + 8 + 0x42;
constexpr std::size_t kDataSizeAt = kDataAt + 4;

// Copies that the converter did not write that way, each vouched for by its companion: each
// is read through the WEM reader's checks, refused, and made again, never read past its end.
std::vector<DamagedCopy> DamagedCopies(const std::vector<std::uint8_t>& good) {
    std::vector<DamagedCopy> copies;
    const auto changed = [&](std::string name,
                             const std::function<void(std::vector<std::uint8_t>&)>& change) {
        std::vector<std::uint8_t> bytes = good;
        change(bytes);
        copies.push_back({std::move(name), std::move(bytes)});
    };
    changed("short fmt (0x18 bytes, the Vorbis values gone)", [](std::vector<std::uint8_t>& b) {
        b.erase(b.begin() + kFmtAt + 8 + 0x18, b.begin() + kDataAt);
        Put32(b, kFmtSizeAt, 0x18);
        Put32(b, kRiffSizeAt, Get32(b, kRiffSizeAt) - (0x42 - 0x18));
    });
    changed("fmt after data", [](std::vector<std::uint8_t>& b) {
        const std::vector<std::uint8_t> fmt(b.begin() + kFmtAt, b.begin() + kDataAt);
        const std::size_t dataEnd = kDataAt + 8 + Get32(b, kDataSizeAt);
        std::vector<std::uint8_t> moved(b.begin(), b.begin() + kFmtAt);
        moved.insert(moved.end(), b.begin() + kDataAt, b.begin() + static_cast<std::ptrdiff_t>(dataEnd));
        moved.insert(moved.end(), fmt.begin(), fmt.end());
        moved.insert(moved.end(), b.begin() + static_cast<std::ptrdiff_t>(dataEnd), b.end());
        b = moved;
    });
    changed("fmt size beyond the file",
            [](std::vector<std::uint8_t>& b) { Put32(b, kFmtSizeAt, static_cast<std::uint32_t>(b.size())); });
    changed("RIFF size beyond the file",
            [](std::vector<std::uint8_t>& b) { Put32(b, kRiffSizeAt, 0xFFFFFFF0); });
    changed("data size beyond the file",
            [](std::vector<std::uint8_t>& b) { Put32(b, kDataSizeAt, Get32(b, kDataSizeAt) + 4096); });
    changed("codec not Wwise Vorbis", [](std::vector<std::uint8_t>& b) { b[kFmtAt + 8] = 0x01; });
    changed("no average rate", [](std::vector<std::uint8_t>& b) { Put32(b, kFmtAt + 8 + 8, 0); });
    changed("another program's mark", [](std::vector<std::uint8_t>& b) {
        const std::string mark = "Wavelore";
        const auto at = std::search(b.begin(), b.end(), mark.begin(), mark.end());
        ASSERT_NE(at, b.end());
        *at = 'w';
    });
    // Cut at every length inside the header (up to the data chunk's own), then at lengths
    // spread over the rest of the file.
    for (std::size_t length = 0; length < good.size();
         length += length < kDataAt + 8 ? 1 : good.size() / 16 + 1) {
        changed("cut to " + std::to_string(length) + " bytes",
                [length](std::vector<std::uint8_t>& b) { b.resize(length); });
    }
    changed("last byte cut", [](std::vector<std::uint8_t>& b) { b.pop_back(); });
    return copies;
}

// A copy in the folder of converted files is reused only when the WEM reader accepts it as a
// file of the converter's making: a damaged or rearranged header, vouched for by its
// companion, is made again.
TEST(ConvertedFiles, ReadsCopiesThroughTheWemReader) {
    TemporaryFolder folder;
    const fs::path song = folder / "song.wav";
    const fs::path converted = folder / "converted";
    ASSERT_TRUE(
        WriteAudio(song, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 44100 / 5, Sine(-12, 440, 44100)));
    const ConvertedTrack first = ConvertToFolder(song, converted, {});
    ASSERT_EQ(first.result.outcome, ConversionOutcome::Converted) << first.result.message;
    const std::vector<std::uint8_t> good = ReadFileBytes(first.wemPath);
    ASSERT_EQ(std::string(good.begin() + kDataAt, good.begin() + kDataAt + 4), "data");

    // The companion rewritten for the good bytes is trusted: what refuses the others is their header.
    ReplaceWithCompanion(first.wemPath, good);
    const ConvertedTrack control = ConvertToFolder(song, converted, {});
    ASSERT_TRUE(control.reused);
    EXPECT_EQ(control.result.channels, 2);
    EXPECT_EQ(control.result.sampleRate, 44100U);
    EXPECT_EQ(control.result.frames, first.result.frames);

    for (const DamagedCopy& copy : DamagedCopies(good)) {
        SCOPED_TRACE(copy.name);
        ReplaceWithCompanion(first.wemPath, copy.bytes);
        const ConvertedTrack again = ConvertToFolder(song, converted, {});
        ASSERT_EQ(again.result.outcome, ConversionOutcome::Converted) << again.result.message;
        EXPECT_FALSE(again.reused);
        EXPECT_EQ(again.result.frames, first.result.frames);
        EXPECT_TRUE(ReadFileBytes(first.wemPath) == good);
    }
}

struct CutCase {
    const char* name;
    int format;
    // Where the file is cut: a share of its size, or when that is 0, `at` bytes from its start
    // (or from its end when negative).
    double share;
    long long at;
    const char* reason; // the start of the message
};

class CutSources : public ::testing::TestWithParam<CutCase> {};

// A source cut short, in its header or in its audio, is refused with a message that says
// so, and nothing is written.
TEST_P(CutSources, AreRefusedAndNothingIsWritten) {
    const CutCase c = GetParam();
    TemporaryFolder folder;
    const fs::path input = folder / c.name;
    if (!WriteAudio(input, c.format, 2, 48000, 4 * 48000, SweepAndNoise(48000, 4 * 48000))) {
        GTEST_SKIP() << "this libsndfile cannot write " << c.name;
    }
    const std::uintmax_t size = fs::file_size(input);
    const auto cut = c.share > 0 ? static_cast<std::uintmax_t>(static_cast<double>(size) * c.share)
                     : c.at >= 0 ? static_cast<std::uintmax_t>(c.at)
                                 : size - static_cast<std::uintmax_t>(-c.at);
    fs::resize_file(input, cut);
    const ConversionResult result = ConvertToWem(input, folder / "out.wem", {});
    EXPECT_EQ(result.outcome, ConversionOutcome::Failed);
    EXPECT_EQ(result.message.rfind(c.reason, 0), 0U) << result.message;
    EXPECT_NE(result.message.find("damaged"), std::string::npos) << result.message;
    EXPECT_EQ(result.message.find(".)"), std::string::npos) << result.message; // one full stop, at the end
    EXPECT_EQ(FolderListing(folder.Path()), std::vector<std::string>{c.name});

    const ConvertedTrack cached = ConvertToFolder(input, folder / "converted", {});
    EXPECT_EQ(cached.result.outcome, ConversionOutcome::Failed);
    EXPECT_EQ(cached.result.message, result.message);
    EXPECT_TRUE(!fs::exists(folder / "converted") || testsupport::FilesIn(folder / "converted") == 0U);
}

constexpr int kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kAiff = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
constexpr int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
constexpr int kOgg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int kOpus = SF_FORMAT_OGG | SF_FORMAT_OPUS;
constexpr const char* kEndsEarly = "ends early: only ";

INSTANTIATE_TEST_SUITE_P(
    Formats, CutSources,
    ::testing::Values(
        CutCase{"half.wav", kWav, 0.5, 0, "ends early: only 0:01 of 0:04 could be read."},
        CutCase{"last-byte.wav", kWav, 0, -1, kEndsEarly},
        CutCase{"header.wav", kWav, 0, 30, "is a WAV file Wavelore can't read"},
        CutCase{"half.aiff", kAiff, 0.5, 0, "ends early: only 0:01 of 0:04 could be read."},
        CutCase{"half.flac", kFlac, 0.5, 0, kEndsEarly}, CutCase{"most.flac", kFlac, 0.95, 0, kEndsEarly},
        CutCase{"header.flac", kFlac, 0, 30, "is a FLAC file Wavelore can't read"},
        CutCase{"half.mp3", kMp3, 0.5, 0, kEndsEarly}, CutCase{"most.mp3", kMp3, 0.8, 0, kEndsEarly},
        CutCase{"half.ogg", kOgg, 0.5, 0, kEndsEarly}, CutCase{"last-byte.ogg", kOgg, 0, -1, kEndsEarly},
        CutCase{"header.ogg", kOgg, 0, 40, "is an Ogg file Wavelore can't read"},
        CutCase{"half.opus", kOpus, 0.5, 0, kEndsEarly}, CutCase{"last-byte.opus", kOpus, 0, -1, kEndsEarly}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

struct FloatCase {
    const char* name;
    float special;       // written at every 100th sample
    const char* problem; // the refusal; nullptr: converted
    bool warns;          // that the source clips
};

// Floating-point sources: samples that are not numbers refuse the file; samples beyond full
// scale are clipped, as a player clips them, and the user is told once.
TEST(AudioConverter, RefusesInvalidFloatSamplesAndClipsExcessiveOnes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const FloatCase cases[] = {
        {"nan", nan, "holds invalid samples (not a number)", false},
        {"infinity", infinity, "holds invalid samples (infinite)", false},
        {"huge", 1e30f, nullptr, true},
        {"over full scale", 1.5f, nullptr, true},
        {"inside full scale", 0.9f, nullptr, false},
    };
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_DOUBLE, SF_FORMAT_WAV | SF_FORMAT_FLOAT}) {
        for (const FloatCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_DOUBLE ? " double" : ""));
            TemporaryFolder folder;
            const Signal sine = Sine(-12, 440, 48000);
            const float special = c.special;
            ASSERT_TRUE(
                WriteAudio(folder / "in.wav", format, 2, 48000, 48000, [&](std::int64_t f, int channel) {
                    return f % 100 == 50 ? special : sine(f, channel);
                }));
            const ConversionResult result = ConvertToWem(folder / "in.wav", folder / "out.wem", {});
            if (c.problem != nullptr) {
                EXPECT_EQ(result.outcome, ConversionOutcome::Failed);
                EXPECT_EQ(result.message, c.problem);
                EXPECT_FALSE(fs::exists(folder / "out.wem"));
                continue;
            }
            ASSERT_EQ(result.outcome, ConversionOutcome::Converted) << result.message;
            EXPECT_EQ(!result.warning.empty(), c.warns) << result.warning;
            ASSERT_TRUE(result.loudness);
            EXPECT_LT(*result.loudness, 0.0);
            EXPECT_GT(*result.loudness, -20.0);
            // The music is there, not silence.
            WemDecoder decoder = DecodeWem((folder / "out.wem").string());
            std::vector<float> samples(2 * 48000 + 8192);
            const std::size_t frames = decoder.Read(samples.data(), 48000 + 4096);
            float peak = 0.0f;
            for (std::size_t k = 0; k < 2 * frames; ++k) {
                peak = std::max(peak, std::fabs(samples[k]));
            }
            EXPECT_GT(peak, 0.2f);
        }
    }
}

// The name of a converted copy and the extensions offered do not depend on the locale: the
// same song is found again after a change of language, and upper-case names are music.
TEST(AudioConverter, NamesAndExtensionsAreTheSameInEveryLocale) {
    TemporaryFolder folder;
    ASSERT_TRUE(WriteAudio(folder / "a.wav", kWav, 2, 44100, 4410, Sine(-6, 440, 44100)));
    ConversionSettings better;
    better.quality = 0.9f;
    const auto name = ConvertedFileName(folder / "a.wav", {});
    const auto betterName = ConvertedFileName(folder / "a.wav", better);
    testsupport::LocaleScope scope;
    for (const char* locale : {"tr_TR.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        if (!testsupport::UseLocale(locale)) {
            GTEST_SKIP() << locale << " can't be made here";
        }
        EXPECT_EQ(ConvertedFileName(folder / "a.wav", {}), name);
        EXPECT_EQ(ConvertedFileName(folder / "a.wav", better), betterName);
        for (const char* upper : {"SONG.AIFF", "TRACK.AIF", "MIX.WAV", "LIVE.FLAC"}) {
            EXPECT_TRUE(HasAudioExtension(upper)) << upper;
        }
    }
}

struct KilledCase {
    const char* name;
    std::function<void(const fs::path& source, const fs::path& folder, const ConversionControl& control)>
        convert;
};

// A conversion killed halfway leaves its temporary files; the next conversion into the same
// folder removes them.
TEST(AudioConverter, RemovesTheTemporaryFilesOfAKilledConversion) {
    const KilledCase cases[] = {
        {"into a folder of the user's",
         [](const fs::path& source, const fs::path& folder, const ConversionControl& control) {
             ConvertToWem(source, folder / (source.stem().string() + ".wem"), {}, control);
         }},
        {"into the folder of converted files",
         [](const fs::path& source, const fs::path& folder, const ConversionControl& control) {
             ConvertToFolder(source, folder, {}, control);
         }},
    };
    for (const KilledCase& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder sources;
        TemporaryFolder out;
        ASSERT_TRUE(WriteAudio(sources / "a.wav", kWav, 2, 44100, 2 * 44100, Sine(-6, 440, 44100)));
        ASSERT_TRUE(WriteAudio(sources / "b.wav", kWav, 2, 44100, 44100, Sine(-6, 660, 44100)));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ConversionControl dying;
            dying.progress = [](const ConversionProgress& progress) {
                if (progress.framesRead > 0) {
                    ::raise(SIGKILL);
                }
            };
            c.convert(sources / "a.wav", out.Path(), dying);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_FALSE(PartFiles(out.Path()).empty());
        c.convert(sources / "b.wav", out.Path(), {});
        EXPECT_EQ(PartFiles(out.Path()), std::vector<std::string>{});
    }
}

// Reading a large source to name its copy stops at Cancel: not one piece more is read, and
// its progress is shown as the first part of the file's.
TEST(ConvertedFiles, CancelStopsReadingALargeSourceAtOnce) {
    TemporaryFolder folder;
    const fs::path big = folder / "big.wav";
    // A WAV header for 1 GiB of 16-bit stereo silence, the rest a sparse file.
    const std::uint32_t dataBytes = 1U << 30;
    {
        std::ofstream out(big, std::ios::binary);
        const auto u32 = [&out](std::uint32_t v) {
            for (int k = 0; k < 4; ++k) {
                out.put(static_cast<char>(v >> (8 * k)));
            }
        };
        const auto u16 = [&out](std::uint32_t v) {
            out.put(static_cast<char>(v));
            out.put(static_cast<char>(v >> 8));
        };
        out << "RIFF";
        u32(36 + dataBytes);
        out << "WAVEfmt ";
        u32(16);
        u16(1);
        u16(2);
        u32(44100);
        u32(44100 * 4);
        u16(4);
        u16(16);
        out << "data";
        u32(dataBytes);
    }
    fs::resize_file(big, 44 + std::uintmax_t{dataBytes});

    std::atomic<bool> cancel{false};
    std::uint64_t readAtCancel = 0;
    std::uint64_t lastRead = 0;
    double lastFraction = 0.0;
    ConversionControl control;
    control.cancel = &cancel;
    control.progress = [&](const ConversionProgress& progress) {
        EXPECT_EQ(progress.bytesTotal, 44 + std::uint64_t{dataBytes});
        lastRead = progress.bytesRead;
        lastFraction = progress.Fraction();
        if (!cancel && progress.bytesRead >= 4 * 64 * 1024) {
            cancel = true;
            readAtCancel = progress.bytesRead;
        }
    };
    const ConvertedTrack track = ConvertToFolder(big, folder / "converted", {}, control);
    EXPECT_EQ(track.result.outcome, ConversionOutcome::Cancelled);
    EXPECT_GT(readAtCancel, 0U);
    EXPECT_EQ(lastRead, readAtCancel);
    EXPECT_GT(lastFraction, 0.0);
    EXPECT_LT(lastFraction, 0.05);
    EXPECT_TRUE(!fs::exists(folder / "converted") || testsupport::FilesIn(folder / "converted") == 0U);
}

// What cannot be opened as a file of music says why, without waiting on a pipe.
TEST(AudioConverter, SaysWhyASourceCannotBeOpened) {
    TemporaryFolder folder;
    fs::create_symlink("loop-b.wav", folder / "loop-a.wav");
    fs::create_symlink("loop-a.wav", folder / "loop-b.wav");
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    ASSERT_TRUE(WriteAudio(folder / "empty.wav", kWav, 2, 44100, 0, Sine(-6, 1, 1)));
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"loop-a.wav", "can't be opened: too many levels of symbolic links"},
        {"pipe.wav", "is a named pipe (FIFO), not a regular file"},
        {"empty.wav", "holds no audio"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AudioReadProblem(folder / c.name), c.message) << c.name;
        EXPECT_EQ(ConvertToWem(folder / c.name, folder / "out.wem", {}).message, c.message) << c.name;
        if (std::string(c.name) != "empty.wav") {
            EXPECT_EQ(ConvertedFileName(folder / c.name, {}), std::nullopt) << c.name;
        }
    }
}

} // namespace
