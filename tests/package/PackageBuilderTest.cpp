// The package file as a whole: entries, names, flags, bytes, and what a build leaves
// on disk when it succeeds, fails or is cancelled.
#include "package/PackageBuilder.h"

#include "ZipReading.h"
#include "package/GameTemplates.h"
#include "package/Games.h"
#include "package/ZipWriter.h"
#include "tests/support/Files.h"
#include "tests/support/Processes.h"
#include "tests/support/Tracks.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <pugixml.hpp>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;
using testsupport::FolderListing;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The templates folder: a package's soundbank and picture entries are compared with the files that
// TemplatesFor names inside it.
const fs::path kResources = WAVELORE_RESOURCES_DIR;

// A list entry for the file with the given display name, made through testsupport's track check.
// Tests that change a file later make the entry before the change.
ListEntry Track(const fs::path& file, std::string name) {
    return testsupport::CheckedTrackOf(testsupport::ListedFile(file.string(), std::move(name)));
}

// Fills a PackageRequest for one build. Unless told otherwise, it builds a New package for the
// default game with default controls.
BuildResult Build(const std::vector<ListEntry>& tracks, const fs::path& target, int game = kGameFarCry5,
                  PackageType type = PackageType::New, const BuildControl& control = {}) {
    PackageRequest request;
    request.gameCode = game;
    request.type = type;
    request.tracks = tracks;
    request.targetPath = target.string();
    return BuildPackage(request, control);
}

// Entry names in archive order, the order the package must keep.
std::vector<std::string> Names(const ZipArchive& zip) {
    std::vector<std::string> names;
    for (const ZipEntry& entry : zip.entries) {
        names.push_back(entry.name);
    }
    return names;
}

struct GameTypeCase {
    int game;
    PackageType type;
};

class EveryGameAndType : public testing::TestWithParam<GameTypeCase> {};

// Two tracks of very different size (70000 and 10 bytes) for each game and type. Their entries
// come first, in list order, then the four generated ones, and only the music folder and the
// package may remain in the folder.
TEST_P(EveryGameAndType, HoldsTheTracksThenTheFourGeneratedEntries) {
    const auto folder = FreshTestFolder();
    const auto one = MakeTrackFile(folder / "music", "one.wem", 70000, 1);
    const auto two = MakeTrackFile(folder / "music", "two.wem", 10, 2);
    const fs::path target = folder / "station.qpk";
    const BuildResult result =
        Build({Track(one, "One"), Track(two, "Two")}, target, GetParam().game, GetParam().type);
    ASSERT_EQ(result.outcome, BuildOutcome::Saved) << result.message;
    EXPECT_EQ(result.message, "Successfuly saved!");

    const ZipArchive zip = ReadZip(target);
    EXPECT_EQ(Names(zip), (std::vector<std::string>{"one.wem", "two.wem", "info.xml", "info_replace.xml",
                                                    "source.bnk", "hdr.jpg"}));
    EXPECT_FALSE(zip.hasComment);
    EXPECT_EQ(zip.entries[0].bytes, ReadFile(one));
    EXPECT_EQ(zip.entries[1].bytes, ReadFile(two));
    // source.bnk and hdr.jpg are template files copied unchanged. info.xml and info_replace.xml
    // are written for the list, so they are not compared byte for byte here.
    const GameTemplates resources = TemplatesFor(GetParam().game, GetParam().type);
    EXPECT_EQ(zip.entries[4].bytes, ReadFile(kResources / resources.soundbank));
    EXPECT_EQ(zip.entries[5].bytes, ReadFile(kResources / resources.picture));
    // Every entry, generated or not, is checked. The high 16 bits of the external attributes hold
    // the Unix file mode, which must be that of a regular file.
    for (const ZipEntry& entry : zip.entries) {
        EXPECT_EQ(entry.method, 8) << entry.name;              // deflate
        EXPECT_EQ(entry.flags & 0x0800, 0x0800) << entry.name; // UTF-8 name
        EXPECT_EQ(entry.versionMadeBy >> 8, 3) << entry.name;  // Unix attributes
        EXPECT_TRUE(S_ISREG(entry.externalAttributes >> 16)) << entry.name;
    }
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"music", "station.qpk"}));
}

INSTANTIATE_TEST_SUITE_P(Packages, EveryGameAndType,
                         testing::Values(GameTypeCase{kGameFarCry5, PackageType::New},
                                         GameTypeCase{kGameFarCry5, PackageType::Legacy},
                                         GameTypeCase{kGameFarCryNewDawn, PackageType::New},
                                         GameTypeCase{kGameFarCryNewDawn, PackageType::Legacy},
                                         GameTypeCase{kGameFarCry6, PackageType::New},
                                         GameTypeCase{kGameFarCry6, PackageType::Legacy}),
                         [](const testing::TestParamInfo<GameTypeCase>& info) {
                             // Test names join the game code and the type, so each of the six runs
                             // has a name of its own.
                             return "Game" + std::to_string(info.param.game) +
                                    (info.param.type == PackageType::New ? "New" : "Legacy");
                         });

// Track entries keep the file's modification time and permission bits. A time earlier than a zip
// can hold is raised to the earliest date it can.
TEST(PackageEntries, KeepTheTrackFilesTimeAndPermissions) {
    const auto folder = FreshTestFolder();
    const auto dated = MakeTrackFile(folder, "dated.wem", 10, 1);
    const auto ancient = MakeTrackFile(folder, "ancient.wem", 10, 2);
    std::tm utc{};
    utc.tm_year = 2021 - 1900;
    utc.tm_mon = 5;
    utc.tm_mday = 15;
    utc.tm_hour = 10;
    utc.tm_min = 20;
    utc.tm_sec = 30;
    // timegm reads the fields as UTC, and the expected date fields below are those same UTC ones.
    const std::time_t when = ::timegm(&utc);
    const utimbuf datedTimes{when, when};
    ASSERT_EQ(::utime(dated.c_str(), &datedTimes), 0);
    const utimbuf ancientTimes{0, 0}; // 1970: before what a zip can store
    ASSERT_EQ(::utime(ancient.c_str(), &ancientTimes), 0);
    fs::permissions(dated, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);

    const fs::path target = folder / "p.qpk";
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(Build({Track(dated, "d"), Track(ancient, "a")}, target).outcome, BuildOutcome::Saved);
    const ZipArchive zip = ReadZip(target);
    // DOS date: year − 1980 from bit 25, month from bit 21, day from 16, hour from 11, minute from
    // 5, and seconds halved in the low bits. 2021-06-15 10:20:30 gives 41, 6, 15, 10, 20 and 15.
    EXPECT_EQ(zip.entries[0].dosDate,
              (41u << 25) | (6u << 21) | (15u << 16) | (10u << 11) | (20u << 5) | 15u);
    // 1970 comes out as 1980-01-01 00:00:00: year 0, month 1, day 1, and all else 0.
    EXPECT_EQ(zip.entries[1].dosDate, (1u << 21) | (1u << 16));
    EXPECT_EQ((zip.entries[0].externalAttributes >> 16) & 07777, 0700u);
    // The other file keeps whatever bits the umask left it at creation, so they are read back
    // rather than fixed.
    EXPECT_EQ((zip.entries[1].externalAttributes >> 16) & 07777,
              static_cast<unsigned>(fs::status(ancient).permissions()) & 07777);
    // Generated entries carry the build time (the year is enough to tell it from the sources).
    std::tm now{};
    gmtime_r(&before, &now);
    // tm_year counts from 1900 and the DOS year from 1980, so the field must equal tm_year − 80.
    EXPECT_EQ(zip.entries[2].dosDate >> 25, static_cast<unsigned>(now.tm_year - 80));
}

// Sets an environment variable for one scope, as the process had it before afterwards.
class ScopedVariable {
public:
    // Keeps the old value, if there is one, then sets the new value, or unsets the variable when
    // value is nullptr; tzset makes the time functions read TZ again. name_ is kept only as a
    // pointer, so the name must outlive the object, which the string literals used here do.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
        ::tzset();
    }
    // Puts back the old value, or removes the variable if there was none, and has TZ read again.
    ~ScopedVariable() {
        old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_);
        ::tzset();
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The same files make the same package: entry times never depend on the time zone, and
// with SOURCE_DATE_EPOCH every entry carries that time, however recent the files are.
TEST(PackageEntries, AreTheSameInEveryTimeZoneAndWithSourceDateEpochByteForByte) {
    const auto folder = FreshTestFolder();
    const auto track = MakeTrackFile(folder, "t.wem", 300, 1);
    const std::vector<ListEntry> tracks{Track(track, "t")};
    constexpr std::time_t kEpoch = 1700000000; // 2023-11-14 22:13:20 UTC
    const std::vector<std::pair<const char*, fs::path>> builds{{"UTC", folder / "utc.qpk"},
                                                               {"Asia/Kolkata", folder / "kolkata.qpk"},
                                                               {"America/St_Johns", folder / "stjohns.qpk"}};
    {
        const ScopedVariable epoch("SOURCE_DATE_EPOCH", "1700000000");
        // Each zone gets its own package. The file is touched to now, newer than the epoch, before
        // each build.
        for (const auto& [zone, target] : builds) {
            const ScopedVariable timeZone("TZ", zone);
            ::utime(track.c_str(), nullptr); // touched: now, newer than the epoch
            ASSERT_EQ(Build(tracks, target).outcome, BuildOutcome::Saved) << zone;
        }
    }
    // All three packages must be identical, byte for byte.
    const std::string first = ReadFile(builds[0].second);
    for (const auto& [zone, target] : builds) {
        EXPECT_EQ(ReadFile(target), first) << zone;
    }
    const ZipArchive zip = ReadZip(builds[0].second);
    // Every entry carries the epoch in UTC, 2023-11-14 22:13:20: 43, 11, 14, 22, 13, and 20 / 2 =
    // 10.
    for (const ZipEntry& entry : zip.entries) {
        EXPECT_EQ(entry.dosDate, (43u << 25) | (11u << 21) | (14u << 16) | (22u << 11) | (13u << 5) | 10u)
            << entry.name;
    }
    // Info-ZIP's extended timestamp: the exact time, for unzip to show in local time. Once
    // in each entry's local header and once in the central directory.
    std::string stamp("UT\x05\x00\x01", 5);
    // The stamp is the tag UT, a data size of 5, flag 1 for a modification time, and then the time
    // as four little-endian bytes. The explicit length 5 keeps the zero byte of the size in the
    // string.
    for (int k = 0; k < 4; ++k) {
        stamp += static_cast<char>((kEpoch >> (8 * k)) & 0xFF);
    }
    std::size_t stamps = 0;
    // Counts every occurrence, stepping one byte past each hit.
    for (std::size_t at = first.find(stamp); at != std::string::npos; at = first.find(stamp, at + 1)) {
        ++stamps;
    }
    EXPECT_EQ(stamps, 2 * zip.entries.size());

    // Without the variable a track keeps its own time, the same under every zone.
    const utimbuf dated{kEpoch, kEpoch};
    // The file now carries the epoch as its own time. With the variable unset, each build must
    // store the same date the epoch build did, whatever the zone.
    ASSERT_EQ(::utime(track.c_str(), &dated), 0);
    std::vector<std::uint32_t> trackTimes;
    for (const auto& [zone, target] : builds) {
        // Unset for this build only: both variables come back when the iteration ends.
        const ScopedVariable epoch("SOURCE_DATE_EPOCH", nullptr);
        const ScopedVariable timeZone("TZ", zone);
        ASSERT_EQ(Build(tracks, target).outcome, BuildOutcome::Saved) << zone;
        trackTimes.push_back(ReadZip(target).entries[0].dosDate);
    }
    EXPECT_EQ(trackTimes, std::vector<std::uint32_t>(builds.size(), zip.entries[0].dosDate));
}

TEST(PackageEntries, AMalformedSourceDateEpochIsRefused) {
    // Letters, a sign, an exponent and a trailing blank are each refused as a failed build whose
    // message names the variable, and no package is written.
    for (const char* value : {"yesterday", "-5", "17e8", "1700000000 "}) {
        const ScopedVariable epoch("SOURCE_DATE_EPOCH", value);
        const auto folder = FreshTestFolder();
        const BuildResult result =
            Build({Track(MakeTrackFile(folder, "t.wem", 300, 1), "t")}, folder / "p.qpk");
        EXPECT_EQ(result.outcome, BuildOutcome::Failed) << value;
        EXPECT_NE(result.message.find("SOURCE_DATE_EPOCH is "), std::string::npos) << result.message;
        EXPECT_FALSE(fs::exists(folder / "p.qpk"));
    }
    // Unset and empty both mean no epoch, while 0 is an epoch of its own.
    EXPECT_EQ(SourceDateEpoch(nullptr), std::nullopt);
    EXPECT_EQ(SourceDateEpoch(""), std::nullopt);
    EXPECT_EQ(SourceDateEpoch("0"), std::time_t{0});
}

// The name's UTF-8 bytes are kept as given, and the entry holds the file's bytes.
TEST(PackageEntries, NamesKeepNonAsciiLetters) {
    const auto folder = FreshTestFolder();
    const auto accented = MakeTrackFile(folder / "x", "Café Ünïcødé ♪.wem", 30, 1);
    const fs::path target = folder / "p.qpk";
    ASSERT_EQ(Build({Track(accented, "c")}, target).outcome, BuildOutcome::Saved);
    const ZipArchive zip = ReadZip(target);
    // One track and the four generated entries.
    ASSERT_EQ(zip.entries.size(), 5u);
    EXPECT_EQ(zip.entries[0].name, "Café Ünïcødé ♪.wem");
    EXPECT_EQ(zip.entries[0].bytes, ReadFile(accented));
}

TEST(PackageLimits, NineHundredTracksBuildAsNewAndOneMoreIsRefused) {
    const auto folder = FreshTestFolder();
    std::vector<ListEntry> tracks;
    // 901 files are made. The last is set aside, so the same list can be tried with 900 tracks and
    // then with 901.
    for (int k = 0; k <= 900; ++k) {
        tracks.push_back(Track(MakeTrackFile(folder / "m", std::to_string(k) + ".wem", 16, 1), "t"));
    }
    const ListEntry extra = tracks.back();
    tracks.pop_back();
    const fs::path target = folder / "big.qpk";
    ASSERT_EQ(Build(tracks, target).outcome, BuildOutcome::Saved);
    // 900 track entries plus the four generated ones.
    EXPECT_EQ(ReadZip(target).entries.size(), 904u);

    tracks.push_back(extra);
    const fs::path refused = folder / "refused.qpk";
    const BuildResult result = Build(tracks, refused);
    EXPECT_EQ(result.outcome, BuildOutcome::Refused);
    EXPECT_EQ(
        result.message,
        "You have too much music files, remove some of them. Maximum count of musics per station is 900.");
    EXPECT_FALSE(fs::exists(refused));
}

// A Legacy package takes at most 90 tracks, while New takes 91 and, as the test above shows, up to
// 900.
TEST(PackageLimits, NinetyOneTracksAreRefusedAsLegacyAndBuildAsNew) {
    const auto folder = FreshTestFolder();
    std::vector<ListEntry> tracks;
    for (int k = 0; k < 91; ++k) {
        tracks.push_back(Track(MakeTrackFile(folder / "m", std::to_string(k) + ".wem", 16, 1), "t"));
    }
    const fs::path target = folder / "p.qpk";
    const BuildResult legacy = Build(tracks, target, kGameFarCry5, PackageType::Legacy);
    EXPECT_EQ(legacy.outcome, BuildOutcome::Refused);
    EXPECT_EQ(
        legacy.message,
        "You have too much music files, remove some of them. Maximum count of musics per station is 90.");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(Build(tracks, target, kGameFarCry5, PackageType::New).outcome, BuildOutcome::Saved);
}

TEST(PackageLimits, EmptyListIsRefused) {
    const auto folder = FreshTestFolder();
    for (PackageType type : {PackageType::New, PackageType::Legacy}) {
        const BuildResult result = Build({}, folder / "p.qpk", kGameFarCry5, type);
        EXPECT_EQ(result.outcome, BuildOutcome::Refused);
        EXPECT_EQ(result.message, "There are no music files, can't create package!");
    }
    // Neither refusal leaves anything in the folder.
    EXPECT_TRUE(FolderListing(folder).empty());
}

// A Legacy build of two tracks, then a New build of one track into the same path.
TEST(PackageFile, SecondBuildReplacesTheFirstCompletely) {
    const auto folder = FreshTestFolder();
    const auto a = MakeTrackFile(folder / "m", "a.wem", 100, 1);
    const auto b = MakeTrackFile(folder / "m", "b.wem", 100, 2);
    const fs::path target = folder / "p.qpk";
    ASSERT_EQ(Build({Track(a, "a"), Track(b, "b")}, target, kGameFarCry5, PackageType::Legacy).outcome,
              BuildOutcome::Saved);
    const std::string legacyInfo = FindEntry(ReadZip(target), "info.xml")->bytes;
    ASSERT_EQ(Build({Track(b, "b")}, target, kGameFarCry5, PackageType::New).outcome, BuildOutcome::Saved);
    const ZipArchive zip = ReadZip(target);
    EXPECT_EQ(Names(zip),
              (std::vector<std::string>{"b.wem", "info.xml", "info_replace.xml", "source.bnk", "hdr.jpg"}));
    // Each build starts from an untouched template: nothing of the first list is left.
    const std::string info = FindEntry(zip, "info.xml")->bytes;
    EXPECT_NE(info, legacyInfo);
    EXPECT_EQ(info.find("a.wem"), std::string::npos);
    // Looks for a third <Pair> after the first two, and none may be found.
    EXPECT_EQ(info.find("<Pair>", info.find("<Pair>", info.find("<Pair>") + 1) + 1), std::string::npos);
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"m", "p.qpk"}));
}

// The gone file is checked while it still exists and removed before the build, so only the build
// finds it missing. The earlier package must survive byte for byte.
TEST(PackageFile, FailedBuildKeepsTheEarlierPackageAndLeavesNoTrace) {
    const auto folder = FreshTestFolder();
    const auto kept = MakeTrackFile(folder / "m", "kept.wem", 100, 1);
    const auto gone = MakeTrackFile(folder / "m", "gone.wem", 100, 2);
    const fs::path target = folder / "p.qpk";
    ASSERT_EQ(Build({Track(kept, "k")}, target).outcome, BuildOutcome::Saved);
    const std::string earlier = ReadFile(target);

    const ListEntry goneTrack = Track(gone, "g");
    fs::remove(gone);
    const BuildResult result = Build({Track(kept, "k"), goneTrack}, target);
    EXPECT_EQ(result.outcome, BuildOutcome::Refused);
    EXPECT_EQ(result.message, "The music file " + gone.string() + " doesn't exist anymore.");
    EXPECT_EQ(ReadFile(target), earlier);
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"m", "p.qpk"}));
}

TEST(PackageFile, UnwritableDestinationIsAFailureWithText) {
    const auto folder = FreshTestFolder();
    const auto file = MakeTrackFile(folder, "a.wem", 10, 1);
    const std::vector<ListEntry> tracks{Track(file, "a")};

    // The parent folder is missing, so the build fails and its message names the folder.
    const BuildResult noFolder = Build(tracks, folder / "missing" / "p.qpk");
    EXPECT_EQ(noFolder.outcome, BuildOutcome::Failed);
    EXPECT_NE(noFolder.message.find("missing"), std::string::npos) << noFolder.message;

    // A folder where the package should go: the rename fails at the very end.
    fs::create_directories(folder / "taken.qpk" / "inside");
    const BuildResult taken = Build(tracks, folder / "taken.qpk");
    EXPECT_EQ(taken.outcome, BuildOutcome::Failed);
    EXPECT_NE(taken.message.find("taken.qpk"), std::string::npos) << taken.message;
    // The folder and its content stay untouched, and no temporary file is left beside them.
    EXPECT_TRUE(fs::is_directory(folder / "taken.qpk" / "inside"));
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"a.wem", "taken.qpk"}));
}

TEST(PackageFile, LongestFileNameStillLeavesRoomForTheTemporaryName) {
    const auto folder = FreshTestFolder();
    const auto file = MakeTrackFile(folder, "a.wem", 10, 1);
    // 251 + 4 = 255 bytes. A temporary name made by lengthening this one would be too long, yet
    // the build must still succeed.
    const fs::path target = folder / (std::string(251, 'n') + ".qpk"); // 255 bytes, the usual limit
    const BuildResult result = Build({Track(file, "a")}, target);
    EXPECT_EQ(result.outcome, BuildOutcome::Saved) << result.message;
    EXPECT_EQ(ReadZip(target).entries.size(), 5u);
}

TEST(PackageFile, NeverReplacesOneOfItsOwnMusicFiles) {
    const auto folder = FreshTestFolder();
    const auto file = MakeTrackFile(folder, "a.wem", 10, 1);
    const std::string before = ReadFile(file);
    // The target path is the track file itself: the build must fail and leave the file's bytes as
    // they were.
    const BuildResult result = Build({Track(file, "a")}, file);
    EXPECT_EQ(result.outcome, BuildOutcome::Failed);
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"a.wem"}));
}

TEST(PackageFile, SameAtEveryThreadCount) {
    // Pieces end where the input says, never where a thread happened to be: tracks that
    // span several pieces, end inside one or on its boundary, or are empty.
    const auto folder = FreshTestFolder();
    // Sizes in deflate chunks: four chunks and 12345 bytes more, exactly two, none, and half a
    // chunk plus one byte. The tracks end inside a chunk, on a chunk boundary, or have no chunk at
    // all.
    const std::vector<ListEntry> tracks{
        Track(MakeTrackFile(folder / "m", "long.wem", 4 * kDefaultDeflateChunk + 12345, 1), "long"),
        Track(MakeTrackFile(folder / "m", "exact.wem", 2 * kDefaultDeflateChunk, 2), "exact"),
        Track(MakeTrackFile(folder / "m", "empty.wem", 0, 3), "empty"),
        Track(MakeTrackFile(folder / "m", "short.wem", kDefaultDeflateChunk / 2 + 1, 4), "short"),
    };
    BuildControl control;
    control.threads = 1;
    ASSERT_EQ(Build(tracks, folder / "one.qpk", kGameFarCry6, PackageType::New, control).outcome,
              BuildOutcome::Saved);
    control.threads = 8;
    ASSERT_EQ(Build(tracks, folder / "eight.qpk", kGameFarCry6, PackageType::New, control).outcome,
              BuildOutcome::Saved);

    const std::vector<RawZipEntry> one = ReadRawEntries(folder / "one.qpk");
    const std::vector<RawZipEntry> eight = ReadRawEntries(folder / "eight.qpk");
    // Four tracks and four generated entries.
    ASSERT_EQ(one.size(), 8u);
    ASSERT_EQ(eight.size(), one.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
        EXPECT_EQ(eight[k].name, one[k].name);
        EXPECT_EQ(eight[k].crc, one[k].crc) << one[k].name;
        EXPECT_EQ(eight[k].size, one[k].size) << one[k].name;
        // EXPECT_TRUE with == keeps gtest from printing whole compressed buffers on a mismatch.
        // The compressed bytes must match exactly, not only the inflated ones.
        EXPECT_TRUE(eight[k].compressed == one[k].compressed) << one[k].name;
    }
    const ZipArchive zip = ReadZip(folder / "eight.qpk");
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        EXPECT_TRUE(zip.entries[k].bytes == ReadFile(tracks[k].FileName)) << tracks[k].Name;
    }
}

// A track file changed between adding and building, or while the build reads it: the
// build refuses or fails, keeps the earlier package and leaves nothing else.
struct ChangedTrackCase {
    const char* label;
    std::function<void(const fs::path&)> beforeBuild; // what happens to the second track's file
    BuildOutcome outcome;
    const char* says;
};

class ChangedTrack : public testing::TestWithParam<ChangedTrackCase> {};

// A package of the kept track alone is built first. The second track's entry is made before the
// change, so the build meets a file that differs from the one that was added.
TEST_P(ChangedTrack, IsRefusedNamingTheFile) {
    const auto folder = FreshTestFolder();
    const auto kept = MakeTrackFile(folder / "m", "kept.wem", 5000, 1);
    const auto changed = MakeTrackFile(folder / "m", "changed.wem", 3 * kDefaultDeflateChunk, 2);
    const std::vector<ListEntry> tracks{Track(kept, "k"), Track(changed, "c")};
    const fs::path target = folder / "p.qpk";
    ASSERT_EQ(Build({Track(kept, "k")}, target).outcome, BuildOutcome::Saved);
    const std::string earlier = ReadFile(target);

    GetParam().beforeBuild(changed);
    const BuildResult result = Build(tracks, target);
    EXPECT_EQ(result.outcome, GetParam().outcome) << result.message;
    EXPECT_NE(result.message.find(changed.string()), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(GetParam().says), std::string::npos) << result.message;
    EXPECT_EQ(ReadFile(target), earlier);
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"m", "p.qpk"}));
}

// All four are refused, unlike a change made during writing below: the file is cut to 1000 bytes,
// rewritten longer with other content, overwritten with 500 bytes that have no RIFF header, or
// replaced by a folder.
INSTANTIATE_TEST_SUITE_P(
    Files, ChangedTrack,
    testing::Values(ChangedTrackCase{"Truncated", [](const fs::path& file) { fs::resize_file(file, 1000); },
                                     BuildOutcome::Refused, "RIFF truncated"},
                    ChangedTrackCase{"ReexportedLonger",
                                     [](const fs::path& file) {
                                         MakeTrackFile(file.parent_path(), file.filename().string(),
                                                       6 * kDefaultDeflateChunk, 3);
                                     },
                                     BuildOutcome::Refused, "has changed since it was added"},
                    ChangedTrackCase{"NoLongerAWem",
                                     [](const fs::path& file) { WriteFile(file, std::string(500, 'x')); },
                                     BuildOutcome::Refused, "can no longer be used: missing RIFF"},
                    ChangedTrackCase{"GoneToAFolder",
                                     [](const fs::path& file) {
                                         fs::remove(file);
                                         fs::create_directory(file);
                                     },
                                     BuildOutcome::Refused, "is not a regular file anymore"}),
    [](const testing::TestParamInfo<ChangedTrackCase>& info) { return std::string(info.param.label); });

// The file shrinks or grows while its bytes are being copied: the entry would not be
// the file the header describes, so the build fails.
class ChangingDuringBuild : public testing::TestWithParam<bool> {};

// The file changes at the first progress report, while pieces of it are still unread. The mismatch
// turns up during writing, so the build fails instead of refusing.
TEST_P(ChangingDuringBuild, FailsAndKeepsTheEarlierPackage) {
    const bool grows = GetParam();
    const auto folder = FreshTestFolder();
    // Six chunks, so most of the file is still unread when the first report comes.
    const auto file = MakeTrackFile(folder / "m", "a.wem", 6 * kDefaultDeflateChunk, 1);
    const fs::path target = folder / "p.qpk";
    ASSERT_EQ(Build({Track(file, "a")}, target).outcome, BuildOutcome::Saved);
    const std::string earlier = ReadFile(target);

    BuildControl control;
    control.threads = 1; // reading stays one piece ahead of the callback
    // Only the first report changes the file.
    bool changed = false;
    control.progress = [&](const BuildProgress&) {
        if (!changed) {
            changed = true;
            if (grows) {
                std::ofstream(file, std::ios::binary | std::ios::app) << std::string(100000, 'g');
            } else {
                fs::resize_file(file, 2 * kDefaultDeflateChunk);
            }
        }
    };
    const BuildResult result = Build({Track(file, "a")}, target, kGameFarCry5, PackageType::New, control);
    EXPECT_EQ(result.outcome, BuildOutcome::Failed);
    EXPECT_NE(
        result.message.find("The music file " + file.string() + " changed while the package was written"),
        std::string::npos)
        << result.message;
    EXPECT_EQ(ReadFile(target), earlier);
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"m", "p.qpk"}));
}

INSTANTIATE_TEST_SUITE_P(Files, ChangingDuringBuild, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Grows" : "Shrinks");
                         });

// Lists the package can't carry: play hours the game can't read as whole hours.
struct RefusedListCase {
    // When named is empty the list must build; otherwise the build is refused and its message must
    // contain each string in named.
    const char* label;
    std::vector<std::pair<const char*, const char*>> tracks; // file (under the test folder), condition
    std::vector<std::string> named;                          // what the message must name
};

class RefusedList : public testing::TestWithParam<RefusedListCase> {};

TEST_P(RefusedList, NamesTheTracksAndWritesNothing) {
    const auto folder = FreshTestFolder();
    std::vector<ListEntry> tracks;
    // Each new file gets its own seed, and a path listed twice reuses the file already made.
    unsigned seed = 1;
    for (const auto& [file, condition] : GetParam().tracks) {
        const fs::path path = folder / file;
        if (!fs::exists(path)) {
            MakeTrackFile(path.parent_path(), path.filename().string(), 200, seed++);
        }
        ListEntry track = Track(path, path.stem().string());
        track.Condition = condition;
        tracks.push_back(track);
    }
    const BuildResult result = Build(tracks, folder / "p.qpk");
    if (GetParam().named.empty()) {
        EXPECT_EQ(result.outcome, BuildOutcome::Saved) << result.message;
        return;
    }
    EXPECT_EQ(result.outcome, BuildOutcome::Refused);
    for (const std::string& name : GetParam().named) {
        EXPECT_NE(result.message.find(name), std::string::npos) << name << " in " << result.message;
    }
    EXPECT_FALSE(fs::exists(folder / "p.qpk"));
}

// Hours must be plain digits from 0 to 23 on both sides of the dash, with no blanks; night and a
// reversed range are accepted. The last case lists one file twice, plus a file of the same name
// from another folder, and still builds.
INSTANTIATE_TEST_SUITE_P(
    Lists, RefusedList,
    testing::Values(
        RefusedListCase{"HoursThatAreNoNumbers", {{"a.wem", "0-23"}, {"b.wem", "a-b"}}, {"\"a-b\"", "b.wem"}},
        RefusedListCase{"HourAfter23", {{"a.wem", "25-3"}}, {"\"25-3\"", "a.wem"}},
        RefusedListCase{"HoursWithBlanks", {{"a.wem", " 3 - 4 "}}, {"\" 3 - 4 \"", "a.wem"}},
        RefusedListCase{"HoursTheGameReads", {{"a.wem", "7-12"}, {"b.wem", "night"}, {"c.wem", "20-5"}}, {}},
        RefusedListCase{"SameSongTwiceAndNamesOfOneFolder",
                        {{"a.wem", "0-23"}, {"x/a.wem", "0-23"}, {"a.wem", "7-8"}},
                        {}}),
    [](const testing::TestParamInfo<RefusedListCase>& info) { return std::string(info.param.label); });

// Music files whose names collide in the package, ASCII letters compared without case:
// the later ones get a number, every other entry keeps its name, and the description
// points each track at its own entry.
struct CollidingNamesCase {
    const char* label;
    std::vector<const char*> files;   // in list order, under the test folder
    std::vector<std::string> entries; // the tracks' entries, in list order
};

class CollidingNames : public testing::TestWithParam<CollidingNamesCase> {};

// Checks the entry names, that info.xml's .wem pairs point each track at its own entry in list
// order, and that each track entry holds its own file.
TEST_P(CollidingNames, GetNumberedEntriesThatThePairsName) {
    const auto folder = FreshTestFolder();
    std::vector<ListEntry> tracks;
    unsigned seed = 1;
    for (const char* file : GetParam().files) {
        const fs::path path = folder / file;
        if (!fs::exists(path)) {
            MakeTrackFile(path.parent_path(), path.filename().string(), 300, seed++);
        }
        tracks.push_back(Track(path, file));
    }
    const fs::path target = folder / "p.qpk";
    const BuildResult result = Build(tracks, target);
    ASSERT_EQ(result.outcome, BuildOutcome::Saved) << result.message;

    const ZipArchive zip = ReadZip(target);
    std::vector<std::string> expected = GetParam().entries;
    for (const char* generated : {"info.xml", "info_replace.xml", "source.bnk", "hdr.jpg"}) {
        expected.push_back(generated);
    }
    EXPECT_EQ(Names(zip), expected);
    pugi::xml_document info;
    const std::string infoText = FindEntry(zip, "info.xml")->bytes;
    ASSERT_TRUE(info.load_buffer(infoText.data(), infoText.size()));
    std::vector<std::string> wemSources;
    // Pairs are read in document order, so their Sources must follow the list order.
    for (pugi::xml_node pair : info.child("PackageInfo").child("Pairs").children("Pair")) {
        if (std::string(pair.child_value("Target")).ends_with(".wem")) {
            wemSources.push_back(pair.child_value("Source"));
        }
    }
    EXPECT_EQ(wemSources, GetParam().entries);
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        EXPECT_EQ(zip.entries[k].bytes, ReadFile(tracks[k].FileName)) << k;
    }
}

// Case is folded for ASCII letters only. In FourFolders, song.WEM.wem has a different stem and
// keeps its name, SONG.wem clashes with Song.wem and becomes (2), and song.wem becomes (3). When a
// later file is itself called a (2).wem, the earlier clash takes (3) so that name stays free. The
// number goes before the last extension only, as in A.B (2).wem.
INSTANTIATE_TEST_SUITE_P(
    Lists, CollidingNames,
    testing::Values(
        CollidingNamesCase{
            "SameNameInTwoFolders", {"x/same.wem", "y/same.wem"}, {"same.wem", "same (2).wem"}},
        CollidingNamesCase{"CaseOnly", {"x/A.wem", "y/a.wem"}, {"A.wem", "a (2).wem"}},
        CollidingNamesCase{
            "NonAsciiLettersAreNotFolded", {"x/\u00C9.wem", "y/\u00E9.wem"}, {"\u00C9.wem", "\u00E9.wem"}},
        CollidingNamesCase{"FourFolders",
                           {"x/Song.wem", "y/song.WEM.wem", "z/SONG.wem", "w/song.wem"},
                           {"Song.wem", "song.WEM.wem", "SONG (2).wem", "song (3).wem"}},
        CollidingNamesCase{
            "SameFileListedTwice", {"a.wem", "b.wem", "a.wem"}, {"a.wem", "b.wem", "a (2).wem"}},
        CollidingNamesCase{"NumberedNameOfALaterFileIsKept",
                           {"a.wem", "x/a.wem", "a (2).wem"},
                           {"a.wem", "a (3).wem", "a (2).wem"}},
        CollidingNamesCase{"DotsInTheName", {"x/a.b.wem", "y/A.B.wem"}, {"a.b.wem", "A.B (2).wem"}}),
    [](const testing::TestParamInfo<CollidingNamesCase>& info) { return std::string(info.param.label); });

// The folder check comes before any track is read, so no progress report may arrive.
TEST(PackageFile, TargetThatIsAFolderFailsBeforeAnyTrackIsRead) {
    const auto folder = FreshTestFolder();
    const auto file = MakeTrackFile(folder, "a.wem", 200, 1);
    fs::create_directories(folder / "taken.qpk");
    BuildControl control;
    bool read = false;
    control.progress = [&read](const BuildProgress&) { read = true; };
    const BuildResult result =
        Build({Track(file, "a")}, folder / "taken.qpk", kGameFarCry5, PackageType::New, control);
    EXPECT_EQ(result.outcome, BuildOutcome::Failed);
    EXPECT_EQ(result.message,
              "The package can't be saved as " + (folder / "taken.qpk").string() + ": it is a folder.");
    EXPECT_FALSE(read);
}

// A full disk is reported for the package the user chose, not for a hidden file.
TEST(PackageFile, FullDiskNamesThePackage) {
    // RunInChild runs the build in a child process and passes back its message, so the file size
    // limit set there stays out of the test process. The child exits with 0 only if the build
    // failed.
    const auto folder = FreshTestFolder();
    const ListEntry track = Track(MakeTrackFile(folder / "m", "a.wem", 4 * kDefaultDeflateChunk, 1), "a");
    const fs::path target = folder / "p.qpk";
    const auto [status, message] = testsupport::RunInChild([&](std::string& report) {
        // Files may grow to 64 KiB here, as if the disk were full beyond that.
        testsupport::LimitFileSize(64 * 1024);
        const BuildResult result = Build({track}, target);
        report = result.message;
        return result.outcome == BuildOutcome::Failed ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << message;
    EXPECT_NE(message.find("Can't write the package " + target.string() + ": File too large"),
              std::string::npos)
        << message;
    // The message must name the user's path, with neither a .part name nor a /proc/ path in it.
    EXPECT_EQ(message.find(".part"), std::string::npos) << message;
    EXPECT_EQ(message.find("/proc/"), std::string::npos) << message;
    // Nothing is left: no package and no temporary file.
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"m"}));
}

// A build killed with SIGKILL halfway leaves no hidden temporary file behind.
TEST(PackageFile, KilledBuildLeavesNothing) {
    const auto folder = FreshTestFolder();
    const auto file = MakeTrackFile(folder / "m", "a.wem", 8 * kDefaultDeflateChunk, 1);
    const ListEntry track = Track(file, "a");
    // The child writes one byte from inside its first progress report and then pauses, so the kill
    // falls in the middle of the build. SIGKILL runs no cleanup, so the folder can stay clean only
    // if the unfinished archive never has a name there.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BuildControl control;
        control.threads = 1;
        control.progress = [&](const BuildProgress&) {
            (void)!::write(ready[1], "x", 1);
            ::pause(); // killed here, in the middle of the archive
        };
        // The child leaves through _exit, so it runs none of the test framework's exit handlers in
        // the forked copy.
        Build({track}, folder / "p.qpk", kGameFarCry5, PackageType::New, control);
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the child is paused in its callback.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"m"}));
    EXPECT_EQ(FolderListing(folder / "m"), (std::vector<std::string>{"a.wem"}));
}

// Progress and cancellation with compression inline and on a pool of threads.
class PackageProgress : public testing::TestWithParam<unsigned> {
protected:
    // One thread compresses inline; eight use a pool.
    BuildControl Control() const {
        BuildControl control;
        control.threads = GetParam();
        return control;
    }
};

TEST_P(PackageProgress, ReportsEveryTrackAndAllBytes) {
    const auto folder = FreshTestFolder();
    const auto a = MakeTrackFile(folder, "a.wem", 3 << 20, 1); // several chunks
    const auto b = MakeTrackFile(folder, "b.wem", 1000, 2);
    std::vector<std::pair<std::size_t, std::string>> tracksSeen;
    BuildProgress last;
    BuildControl control = Control();
    control.progress = [&](const BuildProgress& progress) {
        // Several reports come for each track. A new pair is kept only when the track number
        // changes, and the numbers start at 1.
        if (tracksSeen.empty() || tracksSeen.back().first != progress.track) {
            tracksSeen.emplace_back(progress.track, std::string(progress.trackName));
        }
        // bytesWritten may never go back, with one thread or with eight.
        EXPECT_GE(progress.bytesWritten, last.bytesWritten);
        last = progress;
        // last keeps only the counters; the name is not kept past the callback.
        last.trackName = {};
    };
    ASSERT_EQ(Build({Track(a, "A"), Track(b, "B")}, folder / "p.qpk", kGameFarCry5, PackageType::New, control)
                  .outcome,
              BuildOutcome::Saved);
    EXPECT_EQ(tracksSeen, (std::vector<std::pair<std::size_t, std::string>>{{1, "A"}, {2, "B"}}));
    EXPECT_EQ(last.trackCount, 2u);
    // 3 << 20 is 3145728, so the total is 3146728: only the tracks' bytes are counted, not the
    // generated entries.
    EXPECT_EQ(last.bytesTotal, (3u << 20) + 1000u);
    EXPECT_EQ(last.bytesWritten, last.bytesTotal);
}

TEST_P(PackageProgress, CancelStopsAndKeepsTheEarlierPackage) {
    const auto folder = FreshTestFolder();
    const auto a = MakeTrackFile(folder, "a.wem", 3 << 20, 1);
    const auto b = MakeTrackFile(folder, "b.wem", 100, 2);
    const fs::path target = folder / "p.qpk";
    ASSERT_EQ(Build({Track(b, "B")}, target).outcome, BuildOutcome::Saved);
    const std::string earlier = ReadFile(target);

    // The build checks this flag. Setting it at the first report with bytes written cancels during
    // the 3 MiB first track.
    std::atomic<bool> cancel{false};
    BuildControl control = Control();
    control.cancel = &cancel;
    control.progress = [&](const BuildProgress& progress) {
        if (progress.bytesWritten > 0) {
            cancel = true; // in the middle of the first track
        }
    };
    const BuildResult result =
        Build({Track(a, "A"), Track(b, "B")}, target, kGameFarCry5, PackageType::New, control);
    EXPECT_EQ(result.outcome, BuildOutcome::Cancelled);
    EXPECT_EQ(ReadFile(target), earlier);
    // Only the sources and the earlier package remain.
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"a.wem", "b.wem", "p.qpk"}));
}

INSTANTIATE_TEST_SUITE_P(Threads, PackageProgress, testing::Values(1u, 8u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             return std::to_string(info.param) + "Threads";
                         });

} // namespace
