// A track's length in whole seconds, the same whichever way it comes into the list: music
// converted by Wavelore, that conversion's WEM file added as it is, or a WEM file made
// elsewhere. Rounded up, and never below one second.
#include "AudioTestFiles.h"
#include "audio/ConvertedFiles.h"
#include "stationlist/core/TrackCheck.h"
#include "tests/support/Files.h"
#include "tests/support/Tracks.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;

struct LengthCase {
    const char* name;
    std::int64_t frames; // at 48000 Hz
    std::int32_t seconds;
};

// clang-format off
const LengthCase kLengths[] = {
    {"0.6 s", 28800, 1},
    {"1.0 s", 48000, 1},
    {"3.0 s", 144000, 3},
    {"3.01 s", 144480, 4},
    {"179.5 s", 8616000, 180},
};
// clang-format on

TEST(TrackLength, SameSecondsConvertedOrAddedAsWem) {
    testsupport::TemporaryFolder temporary{"wavelore-lengths"};
    const fs::path& folder = temporary.Path();
    for (const LengthCase& c : kLengths) {
        SCOPED_TRACE(c.name);
        const fs::path source = folder / (std::string(c.name) + ".wav");
        ASSERT_TRUE(audiotest::WriteAudio(source, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, c.frames,
                                          audiotest::Sine(-20.0, 440.0, kRate)));
        const ConvertedTrack converted = ConvertToFolder(source, folder / "converted", {});
        ASSERT_EQ(converted.result.outcome, ConversionOutcome::Converted) << converted.result.message;
        ASSERT_EQ(converted.result.frames, static_cast<std::uint64_t>(c.frames));

        // Converted as the window and the packer add music.
        const TrackRequest request = ConvertedTrackRequest(source.string(), converted, true);
        EXPECT_EQ(request.Duration, c.seconds);
        EXPECT_EQ(testsupport::CheckedTrackOf(request).Duration, c.seconds);
        // The converted file added as a WEM file.
        EXPECT_EQ(testsupport::CheckedTrackOf(testsupport::PickedFile(converted.wemPath.string())).Duration,
                  c.seconds);
        // A WEM file from elsewhere, whose header says as many samples (at 12000 bytes a
        // second, a sample is a quarter of a byte).
        const fs::path other = folder / (std::string(c.name) + " other.wem");
        std::vector<std::uint8_t> bytes =
            testsupport::WemHeader(testsupport::kWemHeaderSize + static_cast<std::uint64_t>(c.frames) / 4);
        bytes.resize(testsupport::kWemHeaderSize + static_cast<std::size_t>(c.frames) / 4, 0x55);
        std::ofstream(other, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(testsupport::CheckedTrackOf(testsupport::PickedFile(other.string())).Duration, c.seconds);
    }
}

// A list written before lengths were rounded up holds the shorter length of the time: the
// track loads as it was, without a word, and a build does not take the file for changed.
// A length of 0 (a short WEM back then) is the header's length now.
TEST(TrackLength, ListFromBeforeLoadsAsItWas) {
    testsupport::TemporaryFolder temporary{"wavelore-lengths"};
    const fs::path path = temporary.Path() / "short.wem";
    // 2.5 s: listed as 2 before.
    std::vector<std::uint8_t> bytes = testsupport::WemHeader(testsupport::kWemHeaderSize + 30000);
    bytes.resize(testsupport::kWemHeaderSize + 30000, 0x55);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::pair<std::int32_t, std::int32_t> listed[] = {{2, 2}, {0, 3}, {7, 7}};
    for (const auto& [stored, shown] : listed) {
        SCOPED_TRACE(stored);
        const CheckedTrack checked =
            CheckTrack(testsupport::ListedFile(path.string(), "short", -8.0f, stored));
        ASSERT_TRUE(checked.entry.has_value());
        EXPECT_TRUE(checked.messages.empty());
        EXPECT_EQ(checked.entry->Duration, shown);
        EXPECT_EQ(RecheckTrack(*checked.entry), std::nullopt);
    }
}

} // namespace
