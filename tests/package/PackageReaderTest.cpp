// Reading a package back into the list it was built from, and refusing archives that are
// no package of this program or that try to write outside the folder they are unpacked to.
#include "package/PackageReader.h"

#include "ZipReading.h"
#include "package/EntryNames.h"
#include "package/Games.h"
#include "package/IdentifierScheme.h"
#include "package/PackageBuilder.h"
#include "package/PackageError.h"
#include "package/ZipWriter.h"
#include "stationlist/core/NameText.h"
#include "stationlist/core/StationListFile.h"
#include "tests/support/Files.h"
#include "tests/support/Tracks.h"

#include <bit>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <zlib.h>

namespace fs = std::filesystem;
using testsupport::FolderListing;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Fills one PackageRequest from its arguments and returns whatever BuildPackage reports. Callers
// check `outcome` against BuildOutcome::Saved themselves. `symbols` defaults to a
// default-constructed NumberSymbols, and the target goes in as a string.
BuildResult Build(const std::vector<ListEntry>& tracks, const fs::path& target, int game, PackageType type,
                  const NumberSymbols& symbols = {}) {
    PackageRequest request;
    request.gameCode = game;
    request.type = type;
    request.tracks = tracks;
    request.symbols = symbols;
    request.targetPath = target.string();
    return BuildPackage(request);
}

// The condition a package keeps of what the list said: the hours the game is given.
std::string ConditionAsBuilt(const std::string& condition) {
    // The night condition is compared and returned as it stands; it never reaches HourEntries.
    if (condition == kNightCondition) {
        return condition;
    }
    // Every other condition, hand-edited text included, is expected to yield at least one hour
    // range. Only the first range is kept, because front() is all that is used.
    const HourRange hours = HourEntries(condition).front();
    // The two bounds are joined as text with a dash, so the result has the same "min-max" form the
    // generator writes.
    return hours.minHour + "-" + hours.maxHour;
}

// --- The round trip, over seeded random lists ---

struct RandomList {
    // All four fields are overwritten by MakeRandomList; these defaults only matter for a
    // RandomList made by hand.
    int game = kGameFarCry5;
    PackageType type = PackageType::New;
    NumberSymbols symbols;
    std::vector<ListEntry> tracks;
};

// Joins 0 to 11 pieces drawn with repetition from the table. A name can therefore be empty, can be
// far longer in bytes than in pieces, and can hold the same awkward piece several times in a row.
std::string RandomName(std::mt19937& random) {
    // Every kind of text a name can hold: XML's own characters, blanks at either end,
    // letters from other scripts, emoji, and now and then what the builder leaves out.
    static const std::vector<std::string> pieces{"a",       "Z",
                                                 "7",       " ",
                                                 "&",       "<",
                                                 ">",       "\"",
                                                 "'",       "]]>",
                                                 "&amp;",   "é",
                                                 "ß",       "日本",
                                                 "🎵",       "\u00A0",
                                                 "\u2028",  "-",
                                                 ".",       "/",
                                                 "\\",      ":",
                                                 ":files:", "[b]",
                                                 "%s",      "{RadioStation}",
                                                 "\t",      "\x01",
                                                 "\xFF",    "\xEF\xBF\xBE"};
    std::string name;
    // random() % 12 gives 0 to 11 pieces; a draw of 0 leaves the name empty.
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) {
        name += pieces[random() % pieces.size()];
    }
    return name;
}

// Picks one of five ways of making a level with random() % 5. Whole and tenth decibels cover what
// a person types. Uniform floats and raw bit patterns use the whole mantissa. Fixed extremes test
// formatting at the edges. RoundTrip compares the bits of each volume, so every shape must survive
// the package's text exactly.
float RandomVolume(std::mt19937& random) {
    switch (random() % 5) {
    case 0:
        // The draw is cast to int before 20 is taken off; subtracting from the unsigned draw would
        // wrap instead of going negative. The range is -20 to 20.
        return static_cast<float>(static_cast<int>(random() % 41) - 20); // whole decibels
    case 1:
        // 0..400 less 200 is -200..200, and dividing by 10 gives -20.0 to 20.0 in steps of 0.1.
        // Most of these steps have no exact binary float.
        return static_cast<float>(static_cast<int>(random() % 401) - 200) / 10.0f; // tenths
    case 2: {
        // Any float between -20 and 20, every bit of the fraction used.
        std::uniform_real_distribution<float> level(-20.0f, 20.0f);
        return level(random);
    }
    case 3: {
        // Very small and very large magnitudes, zero, and 0.1, which a float can't hold exactly.
        static const float extremes[] = {1e-7f, -1e-30f, 0.1f, -96.5f, 1000.25f, 0.0f, 3.4e10f};
        return extremes[random() % std::size(extremes)];
    }
    default: {
        // A random bit pattern, as long as it is a finite level other than -0 (which a
        // package can't tell from +0).
        float value = 0.0f;
        do {
            // Reinterprets 32 random bits as a float. This reaches exponents and fractions the
            // other cases never produce.
            value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        } while (!std::isfinite(value) || std::fabs(value) > 1e6f || (value == 0.0f && std::signbit(value)));
        return value;
    }
    }
}

// Returns one of five shapes: the night condition, the default condition, a fixed evening range,
// malformed text, or a pair of random hours. The hour pair takes two of the six draws, so it is
// the most common shape. Nothing orders the two hours, so a pair such as "22-3" is possible.
std::string RandomCondition(std::mt19937& random) {
    const auto hour = [&random] {
        const int value = static_cast<int>(random() % 24);
        // Gives 0 to 23. In a quarter of the draws an hour below 10 gets a leading zero, e.g. 7
        // becomes "07". The second random() is drawn whatever the value is, so the stream stays in
        // step.
        return (random() % 4 == 0 && value < 10 ? "0" : "") + std::to_string(value);
    };
    switch (random() % 6) {
    case 0:
        return std::string(kNightCondition);
    case 1:
        return std::string(kDefaultCondition);
    case 2:
        return "19-23"; // the evening alone is not the night
    case 3: {
        // The empty string, non-numbers, a missing upper bound and three numbers. These are what a
        // list file edited by hand may hold.
        static const char* handEdited[] = {"", "x", "7", "7-", "3-4-5"};
        return handEdited[random() % std::size(handEdited)];
    }
    default:
        return hour() + "-" + hour();
    }
}

// The same seed gives the same game, type, symbols and track fields, because every choice comes
// from one mt19937. File creation depends on what already exists under `folder`. RoundTrip
// therefore gives each seed a fresh folder.
RandomList MakeRandomList(unsigned seed, const fs::path& folder, std::size_t count) {
    std::mt19937 random(seed);
    RandomList list;
    // Games() is indexed by the draw, so any game it lists can come up.
    list.game = Games()[random() % Games().size()].code;
    // The || short-circuits, so a list longer than 90 tracks is always New and takes no coin flip.
    // That shifts every later draw compared with a short list. Shorter lists get either type.
    list.type = count > 90 || random() % 2 == 0 ? PackageType::New : PackageType::Legacy;
    if (random() % 2 == 0) {
        list.symbols = {",", "\u00A0", "\u2212", "+"}; // as Qt gives them for some locales
    }
    // Few file names in several folders, in two cases: names collide often, and a file is
    // now and then listed twice.
    static const char* files[] = {"track01.wem", "Track01.wem", "song.wem", "song (2).wem", "é.wem", "x.wem"};
    std::vector<fs::path> made;
    for (std::size_t k = 0; k < count; ++k) {
        fs::path path;
        // Once a file exists, about one track in eight reuses a path already made, so one file
        // appears in the list twice.
        if (!made.empty() && random() % 8 == 0) {
            path = made[random() % made.size()];
        } else {
            path = folder / ("f" + std::to_string(random() % 40)) / files[random() % std::size(files)];
            // A drawn path that exists already is used as it is and is not added to `made` again.
            // `made` therefore holds each file once.
            if (!fs::exists(path)) {
                // The file's contents come from two more draws of the same generator, so each seed
                // makes the same files.
                MakeTrackFile(path.parent_path(), path.filename().string(), 100 + random() % 400,
                              static_cast<unsigned>(random()));
                made.push_back(path);
            }
        }
        // The name "t" is only a placeholder; it is replaced on the next line.
        ListEntry track = testsupport::CheckedTrackOf(testsupport::ListedFile(path.string(), "t"));
        track.Name = RandomName(random);
        track.Volume = RandomVolume(random);
        track.Condition = RandomCondition(random);
        // 1 + random() % 4000 keeps durations from 1 to 4000 and never 0.
        track.Duration = static_cast<std::int32_t>(1 + random() % 4000); // a track lasts a second or more
        list.tracks.push_back(std::move(track));
    }
    return list;
}

// Builds, reads back, unpacks, and builds again from the unpacked list.
void RoundTrip(unsigned seed, std::size_t count) {
    // Every failure below carries the seed and the length, so a failing list can be made again
    // with a single call.
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(count) + " tracks");
    // One folder per seed, so names drawn by different seeds never meet and the fs::exists check
    // in MakeRandomList sees only this seed's files.
    const fs::path folder = FreshTestFolder() / ("seed" + std::to_string(seed));
    const RandomList list = MakeRandomList(seed, folder / "music", count);
    const fs::path first = folder / "first.qpk";
    const BuildResult built = Build(list.tracks, first, list.game, list.type, list.symbols);
    ASSERT_EQ(built.outcome, BuildOutcome::Saved) << built.message;

    const PackageReader reader(first.string());
    const PackageContents& contents = reader.Contents();
    EXPECT_EQ(contents.gameCode, list.game);
    EXPECT_EQ(contents.type, list.type);
    // ASSERT rather than EXPECT: the loop below indexes both vectors by the same k.
    ASSERT_EQ(contents.tracks.size(), list.tracks.size());
    // The expected entry names are computed from the list itself, duplicate and case-colliding
    // files included.
    const std::vector<std::string> entries = TrackEntryNames(list.tracks);
    for (std::size_t k = 0; k < list.tracks.size(); ++k) {
        const ListEntry& listed = list.tracks[k];
        const PackageTrack& read = contents.tracks[k];
        SCOPED_TRACE("track " + std::to_string(k));
        // The package keeps the cleaned name, not the raw one, so the expectation goes through
        // CleanTrackName too.
        EXPECT_EQ(read.name, CleanTrackName(listed.Name));
        // The float bits are compared, not the values, so a volume that prints and parses to a
        // nearby float fails here. This is also why RandomVolume never makes -0, which would equal
        // +0 by value but not by bits.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read.volume), std::bit_cast<std::uint32_t>(listed.Volume))
            << read.volume << " for " << listed.Volume;
        EXPECT_EQ(read.condition, ConditionAsBuilt(listed.Condition));
        EXPECT_EQ(read.duration, listed.Duration);
        EXPECT_EQ(read.entryName, entries[k]);
    }

    // One path per track in list order is expected, even when two tracks came from the same file.
    const std::vector<fs::path> files = reader.ExtractTracks(folder / "unpacked");
    ASSERT_EQ(files.size(), list.tracks.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        EXPECT_EQ(ReadFile(files[k]), ReadFile(list.tracks[k].FileName)) << k;
    }

    // Through the list file, as `unpack` and `build --list` pass it on.
    std::vector<ListEntry> unpacked;
    // PackageTrackRequests pairs each track read from the package with its unpacked file. Each
    // resulting request is then checked the way a listed track is.
    for (const TrackRequest& request : PackageTrackRequests(contents, files)) {
        unpacked.push_back(testsupport::CheckedTrackOf(request));
    }
    const fs::path listFile = folder / "unpacked" / "Wavelore.xml";
    // The same symbols are used to write and to read the list, so decimal commas and the Unicode
    // minus must come back as the same numbers.
    ASSERT_TRUE(WriteStationList(listFile, unpacked, list.symbols).saved);
    std::vector<ListEntry> again;
    for (const TrackRequest& request : ReadStationList(listFile, list.symbols).tracks) {
        again.push_back(testsupport::CheckedTrackOf(request));
    }
    ASSERT_EQ(again.size(), list.tracks.size());
    const fs::path second = folder / "second.qpk";
    const BuildResult rebuilt = Build(again, second, list.game, list.type, list.symbols);
    ASSERT_EQ(rebuilt.outcome, BuildOutcome::Saved) << rebuilt.message;
    const ZipArchive one = ReadZip(first);
    const ZipArchive two = ReadZip(second);
    // The two description documents are compared first so that a difference in them is reported by
    // name. The loop below would only show it as one of many unequal entries.
    for (const char* document : {"info.xml", "info_replace.xml"}) {
        // FindEntry is dereferenced without a check: both packages must hold both documents.
        EXPECT_EQ(FindEntry(one, document)->bytes, FindEntry(two, document)->bytes) << document;
    }
    // Equal counts are asserted before the loop, which indexes both archives by the same k.
    ASSERT_EQ(one.entries.size(), two.entries.size());
    for (std::size_t k = 0; k < one.entries.size(); ++k) {
        EXPECT_EQ(one.entries[k].name, two.entries[k].name);
        EXPECT_EQ(one.entries[k].bytes, two.entries[k].bytes) << one.entries[k].name;
    }
}

TEST(PackageRoundTrip, RandomListsComeBackAsTheyWereBuilt) {
    // The largest lists of each type once, then lists of random length.
    RoundTrip(1, 900);
    RoundTrip(2, 90);
    // A generator of its own makes the lengths, so they stay fixed whatever the lists draw.
    std::mt19937 lengths(26);
    for (unsigned seed = 3; seed < 13; ++seed) {
        // Even seeds get 1 to 90 tracks and may be either type. Odd seeds get 1 to 200, so many of
        // them are forced to New.
        RoundTrip(seed, 1 + lengths() % (seed % 2 == 0 ? 90 : 200));
    }
}

// Unpacking twice into one folder reuses what is there; a different file of the same
// name is never replaced.
TEST(PackageUnpack, ReusesEqualFilesAndNeverReplacesOthers) {
    const fs::path folder = FreshTestFolder();
    const auto a = MakeTrackFile(folder / "m", "a.wem", 300, 1);
    const auto b = MakeTrackFile(folder / "m", "b.wem", 300, 2);
    const std::vector<ListEntry> tracks{
        testsupport::CheckedTrackOf(testsupport::ListedFile(a.string(), "A")),
        testsupport::CheckedTrackOf(testsupport::ListedFile(b.string(), "B"))};
    ASSERT_EQ(Build(tracks, folder / "p.qpk", kGameFarCry6, PackageType::Legacy).outcome,
              BuildOutcome::Saved);
    const fs::path out = folder / "out";
    fs::create_directories(out);
    // Puts an unrelated file under the name the second track would unpack to.
    WriteFile(out / "b.wem", "someone else's file");
    const PackageReader reader((folder / "p.qpk").string());
    const std::vector<fs::path> first = reader.ExtractTracks(out);
    // The occupied name gets " (2)" before the extension. The free name is used as it is.
    EXPECT_EQ(first, (std::vector<fs::path>{out / "a.wem", out / "b (2).wem"}));
    EXPECT_EQ(ReadFile(out / "b.wem"), "someone else's file");
    // The second run finds equal files under a.wem and b (2).wem and returns the same paths. It
    // creates no "b (3).wem".
    EXPECT_EQ(reader.ExtractTracks(out), first);
    // Exactly three files: the two unpacked ones and the file that was there first.
    EXPECT_EQ(FolderListing(out), (std::vector<std::string>{"a.wem", "b (2).wem", "b.wem"}));
    EXPECT_EQ(ReadFile(out / "b (2).wem"), ReadFile(b));
}

// What happens to the package or the folder between reading and unpacking: each fails
// with its own message and leaves nothing behind in the folder.
struct BetweenStepsCase {
    // Becomes the test's name through the name generator below, so it must be unique and made only
    // of letters and digits.
    const char* label;
    // Runs after the reader has been built and before ExtractTracks, on the package path and the
    // output folder.
    std::function<void(const fs::path& package, const fs::path& out)> change;
    // Only needs to appear somewhere in the message.
    std::string says;
};

class BetweenSteps : public testing::TestWithParam<BetweenStepsCase> {};

// The reader reads the package first. `change` then damages the package or the folder, and
// ExtractTracks must throw a PackageError whose message holds the case's text. It must leave the
// output folder empty, or leave the file that replaced it, and put nothing next to the package.
TEST_P(BetweenSteps, UnpackingFailsAndLeavesNothing) {
    const fs::path folder = FreshTestFolder();
    const auto a = MakeTrackFile(folder / "m", "a.wem", 3000, 1);
    const std::vector<ListEntry> tracks{
        testsupport::CheckedTrackOf(testsupport::ListedFile(a.string(), "A"))};
    const fs::path package = folder / "p.qpk";
    ASSERT_EQ(Build(tracks, package, kGameFarCry5, PackageType::New).outcome, BuildOutcome::Saved);
    const fs::path out = folder / "out";
    fs::create_directories(out);
    const PackageReader reader(package.string());
    // Applied only after the constructor, so any check the reader makes when it opens the package
    // has already passed.
    GetParam().change(package, out);
    try {
        reader.ExtractTracks(out);
        // Reached only if nothing was thrown. An exception of another type would escape the try
        // and fail the test on its own.
        ADD_FAILURE() << "unpacked";
    } catch (const PackageError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().says), std::string::npos) << error.what();
    }
    // The third case turns `out` into a file, so either a file or an empty folder counts as
    // nothing left behind.
    EXPECT_TRUE(fs::is_regular_file(out) || fs::is_empty(out));
    // No temporary or partial file may remain beside the package or the folder.
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"m", "out", "p.qpk"}));
    // The package, if still there, is whole again for the archive check.
    fs::remove(package);
}

INSTANTIATE_TEST_SUITE_P(Unpacking, BetweenSteps,
                         testing::Values(BetweenStepsCase{"PackageCutShort",
                                                          [](const fs::path& package, const fs::path&) {
                                                              // 200 bytes keeps only the start of the package,
                                                              // well short of the data the reader already counted
                                                              // on.
                                                              fs::resize_file(package, 200);
                                                          },
                                                          "ends early"},
                                         BetweenStepsCase{"PackageOverwritten",
                                                          [](const fs::path& package, const fs::path&) {
                                                              std::string bytes = ReadFile(package);
                                                              // XOR with 0x55 always changes the byte, so the
                                                              // package's bytes no longer match what was read. The
                                                              // expected message names the track entry.
                                                              bytes[100] =
                                                                  static_cast<char>(bytes[100] ^ 0x55);
                                                              WriteFile(package, bytes);
                                                          },
                                                          "a.wem"},
                                         BetweenStepsCase{"FolderReplacedByAFile",
                                                          [](const fs::path&, const fs::path& out) {
                                                              // The folder goes first so that a regular file can
                                                              // take its exact name.
                                                              fs::remove(out);
                                                              WriteFile(out, "a note");
                                                          },
                                                          "Can't unpack into the folder"}),
                         [](const testing::TestParamInfo<BetweenStepsCase>& info) {
                             // gtest uses this as the suffix of each test's name.
                             return std::string(info.param.label);
                         });

// A FIFO where the package was would hold the reader forever; it is refused at once.
TEST(PackageUnpack, FifoInsteadOfAPackageIsRefused) {
    const fs::path folder = FreshTestFolder();
    const fs::path fifo = folder / "p.qpk.fifo";
    // mkfifo makes a named pipe with owner read and write only. The assertion stops the test if
    // the pipe can't be made, so the reader below never waits on a missing one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        const PackageReader reader(fifo.string());
        ADD_FAILURE() << "read";
    } catch (const PackageError& error) {
        // The whole message is compared, package path included.
        EXPECT_EQ(std::string(error.what()), "The package " + fifo.string() + " is not a regular file.");
    }
}

// The Zip64 forms the package writer uses are read, not mistaken for lies: sizes in a
// local header's Zip64 field, and an entry count only the Zip64 end record holds.
TEST(ZipReading, TakesTheWritersZip64Forms) {
    const fs::path folder = FreshTestFolder();
    // 300000 bytes of one letter, far less than the size announced for it below.
    const std::string big(300000, 'b');
    {
        ZipWriter zip((folder / "reserved.zip").string(), {2});
        std::istringstream in(big);
        ZipEntryInfo info;
        // 5 << 30 is 5368709120, above the 0xFFFFFFFF a 32-bit size field can hold. Only 300000
        // bytes follow in the stream.
        info.expectedSize = std::uint64_t{5} << 30;
        zip.AddEntry("big", info, in, "big");
        zip.Close();
    }
    const ZipReader reserved((folder / "reserved.zip").string());
    ASSERT_EQ(reserved.Entries().size(), 1u);
    // The actual size is passed to Read, and the bytes must come back unchanged despite the larger
    // announced size.
    EXPECT_EQ(reserved.Read(reserved.Entries().front(), big.size()), big);

    // 0xFFFF is the value the 16-bit count of the end record reserves to mean "see the Zip64
    // record", so an archive with 65535 entries can only be counted there.
    constexpr std::size_t kCount = 0xFFFF;
    {
        ZipWriter zip((folder / "many.zip").string(), {1});
        for (std::size_t k = 0; k < kCount; ++k) {
            // Each entry holds one byte, k cast to char. The last one is checked with the same
            // cast, so the expectation doesn't depend on how char wraps.
            std::istringstream in(std::string(1, static_cast<char>(k)));
            zip.AddEntry("e" + std::to_string(k), {}, in, "e");
        }
        zip.Close();
    }
    ZipReadLimits limits;
    // Raises the entry limit to exactly the count. Default limits refuse the same file on the last
    // line.
    limits.entries = kCount;
    const ZipReader many((folder / "many.zip").string(), limits);
    ASSERT_EQ(many.Entries().size(), kCount);
    EXPECT_EQ(many.Read(many.Entries().back(), 1), std::string(1, static_cast<char>(kCount - 1)));
    EXPECT_THROW(ZipReader((folder / "many.zip").string()), PackageError); // beyond the usual limit
}

// --- Archives from elsewhere ---

// A zip written byte by byte, so that each field can lie.
struct CraftedEntry {
    // Only name and data are needed. A deflated regular file is the default; every overriding
    // field below starts out empty, so ZipBytes writes the true values.
    CraftedEntry(std::string entryName, std::string bytes, bool deflated = true,
                 std::uint32_t stMode = 0100644)
        : name(std::move(entryName)), data(std::move(bytes)), deflate(deflated), mode(stMode) {}

    std::string name;
    std::string data; // what the entry holds
    bool deflate = true;
    // 0100644 in octal is a regular file, readable by all and writable by its owner. 040755 makes
    // a folder and 0120777 a link.
    std::uint32_t mode = 0100644; // st_mode in the external attributes
    // Bit 11 of the general purpose flags marks names as UTF-8; bit 0 marks encryption.
    std::uint16_t flags = 0x0800;
    // When empty, ZipBytes writes the real length of `data` here.
    std::optional<std::uint32_t> directorySize;   // the inflated size the directory claims
    std::optional<std::uint32_t> localSize;       // the one the local header claims
    // When empty, ZipBytes writes the offset at which this entry's local header actually starts.
    std::optional<std::uint32_t> directoryOffset; // where the directory says the header is
};

struct Crafted {
    // Changes to the finished bytes, given the offsets of the directory and of the end record.
    using Damage = std::function<void(std::string& bytes, std::size_t directoryAt, std::size_t endAt)>;
    // Both parts are optional: an archive with no entries and no damage is just an empty end
    // record.
    explicit Crafted(std::vector<CraftedEntry> list = {}, Damage change = {})
        : entries(std::move(list)), damage(std::move(change)) {}

    std::vector<CraftedEntry> entries;
    Damage damage;
};

// Writes the low 16 bits least significant byte first, as zip fields are stored.
void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
// Low half first, so Put32(0x04034b50) writes 50 4B 03 04.
void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Raw deflate, as zip method 8 stores it: negative window bits leave out the zlib header and
// checksum. deflateBound sizes the buffer for the worst case, so a single Z_FINISH call can end
// the stream. The string is then cut to what was written.
std::string Deflated(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Lays out a local header and data for each entry in order while building the central directory
// beside it. It then appends the directory and a plain end record, and at the very end applies
// `damage`. The CRC is always computed from the true data, so only the fields a case overrides can
// lie.
std::string ZipBytes(const Crafted& crafted) {
    std::string bytes;
    std::string directory;
    for (const CraftedEntry& entry : crafted.entries) {
        // Both sizes and the CRC come from `data`; only the stored bytes depend on the method.
        const std::string stored = entry.deflate ? Deflated(entry.data) : entry.data;
        const auto crc = static_cast<std::uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        const auto offset = static_cast<std::uint32_t>(bytes.size());
        const auto size = static_cast<std::uint32_t>(entry.data.size());
        Put32(bytes, 0x04034b50);
        // Version 20, then flags, method 8 or 0, and a zero time and date.
        Put16(bytes, 20);
        Put16(bytes, entry.flags);
        Put16(bytes, entry.deflate ? 8 : 0);
        Put32(bytes, 0);
        Put32(bytes, crc);
        Put32(bytes, static_cast<std::uint32_t>(stored.size()));
        Put32(bytes, entry.localSize.value_or(size));
        Put16(bytes, static_cast<std::uint32_t>(entry.name.size()));
        // No extra field, so the name is followed directly by the stored bytes.
        Put16(bytes, 0);
        bytes += entry.name + stored;

        Put32(directory, 0x02014b50);
        // High byte 3 says the attributes come from Unix, which makes the upper 16 bits of the
        // external attributes an st_mode. Low byte 20 matches the version needed.
        Put16(directory, 0x0314);
        Put16(directory, 20);
        Put16(directory, entry.flags);
        Put16(directory, entry.deflate ? 8 : 0);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, static_cast<std::uint32_t>(stored.size()));
        Put32(directory, entry.directorySize.value_or(size));
        Put16(directory, static_cast<std::uint32_t>(entry.name.size()));
        Put32(directory, 0); // extra and comment lengths
        Put32(directory, 0); // disk, internal attributes
        // The mode goes into the upper half of the external attributes, as Unix archivers store
        // it.
        Put32(directory, entry.mode << 16);
        Put32(directory, entry.directoryOffset.value_or(offset));
        directory += entry.name;
    }
    const std::size_t directoryAt = bytes.size();
    bytes += directory;
    const std::size_t endAt = bytes.size();
    Put32(bytes, 0x06054b50);
    Put32(bytes, 0);
    // The entry count on this disk and in all, both from the entry list. They are accurate until
    // `damage` changes them.
    Put16(bytes, static_cast<std::uint32_t>(crafted.entries.size()));
    Put16(bytes, static_cast<std::uint32_t>(crafted.entries.size()));
    Put32(bytes, static_cast<std::uint32_t>(directory.size()));
    Put32(bytes, static_cast<std::uint32_t>(directoryAt));
    Put16(bytes, 0);
    // Runs on the finished archive, so a case can cut, insert or overwrite any byte, the end
    // record included.
    if (crafted.damage) {
        crafted.damage(bytes, directoryAt, endAt);
    }
    return bytes;
}

// The entries of a real one-track package, to be changed by each case.
std::vector<CraftedEntry> RealPackageEntries() {
    // Built once per process and then copied out on every call, so each case can change its own
    // copy freely. The temporary folder is named by process id so that parallel runs don't share
    // it. It is deleted once the entries are read.
    static const std::vector<CraftedEntry> entries = [] {
        const fs::path folder =
            fs::temp_directory_path() / ("wavelore-hostile-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const auto track = MakeTrackFile(folder, "song.wem", 500, 7);
        const std::vector<ListEntry> tracks{
            testsupport::CheckedTrackOf(testsupport::ListedFile(track.string(), "Song"))};
        const BuildResult result = Build(tracks, folder / "p.qpk", kGameFarCry5, PackageType::New);
        // The throw leaves the static uninitialised, so the next call tries the build again.
        if (result.outcome != BuildOutcome::Saved) {
            throw std::runtime_error(result.message);
        }
        std::vector<CraftedEntry> made;
        for (const ZipEntry& entry : ReadZip(folder / "p.qpk").entries) {
            // Only names and bytes are kept. Every entry comes back deflated with a regular-file
            // mode and correct sizes, so the re-crafted package is valid until a case changes it.
            made.emplace_back(entry.name, entry.bytes);
        }
        fs::remove_all(folder);
        return made;
    }();
    return entries;
}

// Returns the first entry whose name matches exactly. It throws if there is none, so a case aimed
// at a missing entry fails instead of leaving the package unchanged.
CraftedEntry& EntryNamed(std::vector<CraftedEntry>& entries, const std::string& name) {
    for (CraftedEntry& entry : entries) {
        if (entry.name == name) {
            return entry;
        }
    }
    throw std::runtime_error("no entry " + name);
}

// Only the first match is replaced. A missing match throws, so a case whose text no longer appears
// in the builder's output can't pass with an unchanged package.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::runtime_error("no " + from);
    }
    text.replace(at, from.size(), to);
}

// A real package with `change` made to its entries.
Crafted Changed(const std::function<void(std::vector<CraftedEntry>&)>& change) {
    // `change` works on a fresh copy of the real package's entries.
    Crafted crafted{RealPackageEntries()};
    change(crafted.entries);
    return crafted;
}

// The track's entry under another name, with the description pointing at it.
Crafted RenamedTrack(const std::string& name) {
    Crafted crafted{RealPackageEntries()};
    EntryNamed(crafted.entries, "song.wem").name = name;
    Replace(EntryNamed(crafted.entries, "info.xml").data, "<Source>song.wem<", "<Source>" + name + "<");
    return crafted;
}

struct HostileCase {
    const char* label;
    std::function<Crafted()> make;
    // Only needs to appear somewhere in the message.
    std::string reason; // a part of the message
};

class HostilePackage : public testing::TestWithParam<HostileCase> {};

// Each crafted archive must be refused with a PackageError whose message starts with the package
// path and holds the expected reason. Neither the constructor nor ExtractTracks may write anything
// outside the output folder, and that folder must stay empty if it was made at all.
TEST_P(HostilePackage, IsRefusedAndWritesNothing) {
    const fs::path folder = FreshTestFolder();
    // The package sits two levels down, so a name that climbs out lands in a checked folder. From
    // a/b/out, "../../escape.wem" resolves to a/escape.wem, and so does "x/../../../escape.wem".
    const fs::path inner = folder / "a" / "b";
    fs::create_directories(inner);
    // Not .qpk: the archive check after the tests would read it as one of the builder's.
    const fs::path package = inner / "hostile.zip";
    WriteFile(package, ZipBytes(GetParam().make()));
    const fs::path out = inner / "out";
    try {
        const PackageReader reader(package.string());
        reader.ExtractTracks(out);
        ADD_FAILURE() << "read and unpacked";
    } catch (const PackageError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().reason), std::string::npos) << error.what();
        // rfind(..., 0) == 0 is a prefix test: the message must begin with the package path.
        EXPECT_EQ(std::string(error.what()).rfind(package.string(), 0), 0u) << error.what();
    }
    EXPECT_EQ(FolderListing(folder), (std::vector<std::string>{"a"}));
    EXPECT_EQ(FolderListing(folder / "a"), (std::vector<std::string>{"b"}));
    const std::vector<std::string> left = FolderListing(inner);
    // `out` may have been created, but only empty.
    EXPECT_TRUE(left == std::vector<std::string>{"hostile.zip"} ||
                (left == std::vector<std::string>{"hostile.zip", "out"} && fs::is_empty(out)))
        << testing::PrintToString(left);
}

// Shared by every case where the archive is not one this program built.
const std::string kNotOurs = "is not a Wavelore package.";

INSTANTIATE_TEST_SUITE_P(
    Archives, HostilePackage,
    testing::Values(
        HostileCase{
            "NotAZip",
            [] { return Crafted({}, [](std::string& bytes, std::size_t, std::size_t) { bytes = "text"; }); },
            kNotOurs},
        HostileCase{"ParentFolderInTheName", [] { return RenamedTrack("../../escape.wem"); },
                    "leaves its folder"},
        HostileCase{"ParentFolderInsideTheName", [] { return RenamedTrack("x/../../../escape.wem"); },
                    "leaves its folder"},
        HostileCase{"AbsoluteName", [] { return RenamedTrack("/tmp/wavelore-escape.wem"); }, "absolute path"},
        HostileCase{"BackslashName", [] { return RenamedTrack("..\\escape.wem"); }, "backslash"},
        HostileCase{"ControlCharacterInTheName", [] { return RenamedTrack("so\x1bng.wem"); },
                    "control character"},
        HostileCase{"NameThatIsNoUtf8", [] { return RenamedTrack("so\xC0\xAFng.wem"); }, "not UTF-8"},
        HostileCase{"TrackInASubfolder", [] { return RenamedTrack("sub/song.wem"); },
                    "not one of its own entries"},
        HostileCase{"SymlinkEntry",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // 0120777 is a symbolic link, and the link's target is stored as the
                            // entry's data.
                            EntryNamed(entries, "song.wem").mode = 0120777;
                            EntryNamed(entries, "song.wem").data = "/etc/passwd";
                        });
                    },
                    "is a link"},
        HostileCase{"NamesThatDifferInCaseOnly",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // Adds an entry that matches the track's name except in letter case.
                            entries.push_back({"SONG.wem", "x"});
                        });
                    },
                    "twice"},
        HostileCase{"Encrypted",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // Sets bit 0, the encryption flag, in both headers.
                            EntryNamed(entries, "song.wem").flags |= 1;
                        });
                    },
                    "encrypted"},
        HostileCase{"Bomb",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // 16 << 20 is 16777216 zero bytes, which deflate to a small fraction
                            // of that, so the ratio of inflated to stored size is huge.
                            entries.push_back({"filler.bin", std::string(std::size_t{16} << 20, '\0')});
                        });
                    },
                    "times its size"},
        HostileCase{"StoredEntryWithTwoSizes",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // A stored entry, so its stored size is its true length of 65536.
                            CraftedEntry entry{"big.bin", std::string(1 << 16, 'x'), false};
                            // Both headers claim 0xFFFFFFF0 as the inflated size. For a stored
                            // entry that can't differ from the stored size.
                            entry.directorySize = entry.localSize = 0xFFFFFFF0u;
                            entries.push_back(entry);
                        });
                    },
                    "two different sizes"},
        HostileCase{"TrackLongerThanItSays",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            CraftedEntry& track = EntryNamed(entries, "song.wem");
                            // Both headers agree, and the inflated data runs 10 bytes past their
                            // size.
                            track.directorySize = track.localSize =
                                static_cast<std::uint32_t>(track.data.size() - 10);
                        });
                    },
                    "holds more than its size says"},
        HostileCase{"TrackShorterThanItSays",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            CraftedEntry& track = EntryNamed(entries, "song.wem");
                            // Both headers agree, and the data ends 10 bytes before their size.
                            track.directorySize = track.localSize =
                                static_cast<std::uint32_t>(track.data.size() + 10);
                        });
                    },
                    "holds less than its size says"},
        HostileCase{"HeadersThatDisagree",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // Only the local header lies; the directory keeps the true size.
                            EntryNamed(entries, "song.wem").localSize = 3;
                        });
                    },
                    "differ between its two headers"},
        HostileCase{"EntriesThatShareTheirBytes",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // The copy keeps the first entry's data, but its directory record
                            // points at offset 0, the first entry's own local header.
                            entries.push_back({"again.wem", entries.front().data});
                            entries.back().directoryOffset = 0;
                        });
                    },
                    "local header"},
        HostileCase{"TruncatedCentralDirectory",
                    [] {
                        Crafted crafted{RealPackageEntries()};
                        crafted.damage = [](std::string& bytes, std::size_t directoryAt, std::size_t endAt) {
                            // Removes 40 bytes from the middle of the directory. The end record
                            // still gives the old size and offset.
                            bytes.erase(directoryAt + (endAt - directoryAt) / 2, 40);
                        };
                        return crafted;
                    },
                    "central directory"},
        HostileCase{"CutShort",
                    [] {
                        Crafted crafted{RealPackageEntries()};
                        crafted.damage = [](std::string& bytes, std::size_t directoryAt, std::size_t) {
                            // Half of the directory offset cuts away the directory, the end record
                            // and part of the entries.
                            bytes.resize(directoryAt / 2);
                        };
                        return crafted;
                    },
                    "ends early"},
        HostileCase{"CutShorterThanAnEndRecord",
                    [] {
                        return Crafted(RealPackageEntries(), [](std::string& bytes, std::size_t,
                                                                std::size_t) { bytes.resize(10); });
                    },
                    "ends early"},
        HostileCase{"EntryCountBeyondTheDirectory",
                    [] {
                        Crafted crafted{RealPackageEntries()};
                        crafted.damage = [](std::string& bytes, std::size_t, std::size_t endAt) {
                            // The two 16-bit counts start 8 and 10 bytes into the end record.
                            // Setting their low bytes to 0x40 claims 64 entries while the
                            // directory keeps its few.
                            bytes[endAt + 8] = bytes[endAt + 10] = '\x40'; // 64 entries
                        };
                        return crafted;
                    },
                    "shorter than its entry count"},
        HostileCase{"Zip64LocatorOutsideTheFile",
                    [] {
                        Crafted crafted{RealPackageEntries()};
                        // Inserts a Zip64 locator just before the end record and marks both counts
                        // as 0xFFFF, so the reader must follow the locator.
                        crafted.damage = [](std::string& bytes, std::size_t, std::size_t endAt) {
                            std::string locator;
                            Put32(locator, 0x07064b50);
                            Put32(locator, 0);
                            // The low half of the 64-bit offset; the high half follows as 0, and
                            // then a total of one disk.
                            Put32(locator, 0x7FFFFFFF); // the Zip64 end record, far beyond the end
                            Put32(locator, 0);
                            Put32(locator, 1);
                            bytes.insert(endAt, locator);
                            endAt += locator.size();
                            // After the insertion the end record starts at the new endAt. Its
                            // counts, 8 bytes in, are set to 0xFFFF.
                            bytes.replace(endAt + 8, 4, "\xFF\xFF\xFF\xFF");
                        };
                        return crafted;
                    },
                    "Zip64 end record lies outside"},
        HostileCase{"Zip64RecordClaimingBillionsOfEntries",
                    [] {
                        Crafted crafted{RealPackageEntries()};
                        // Inserts a well-formed Zip64 end record and a locator pointing at it. The
                        // record's directory size and offset are true, but its entry counts are
                        // enormous.
                        crafted.damage = [](std::string& bytes, std::size_t directoryAt, std::size_t endAt) {
                            const std::size_t directorySize = endAt - directoryAt;
                            std::string record;
                            Put32(record, 0x06064b50);
                            // The record's remaining length: 56 bytes in all less the 12 of its
                            // signature and this field.
                            Put32(record, 44);
                            Put32(record, 0);
                            Put32(record, 0x2D002D);
                            Put32(record, 0);
                            Put32(record, 0);
                            for (int k = 0; k < 2; ++k) { // entries on this disk, in all
                                // Low half 0xFFFFFFF0 and high half 0xF give 0xFFFFFFFF0, which is
                                // 68719476720 entries.
                                Put32(record, 0xFFFFFFF0u);
                                Put32(record, 0xF);
                            }
                            Put32(record, static_cast<std::uint32_t>(directorySize));
                            Put32(record, 0);
                            Put32(record, static_cast<std::uint32_t>(directoryAt));
                            Put32(record, 0);
                            std::string locator;
                            Put32(locator, 0x07064b50);
                            Put32(locator, 0);
                            // The record is inserted at endAt, so that is where the locator says
                            // it starts.
                            Put32(locator, static_cast<std::uint32_t>(endAt));
                            Put32(locator, 0);
                            Put32(locator, 1);
                            bytes.insert(endAt, record + locator);
                            endAt += record.size() + locator.size();
                            bytes.replace(endAt + 8, 4, "\xFF\xFF\xFF\xFF");
                        };
                        return crafted;
                    },
                    "entries"},
        HostileCase{"DescriptionFromAnotherTool",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // Changes only the name in the description. The archive stays sound
                            // and the track is still there.
                            Replace(EntryNamed(entries, "info.xml").data, "<Name>Wavelore</Name>",
                                    "<Name>Other</Name>");
                        });
                    },
                    kNotOurs},
        HostileCase{"DescriptionThatIsNoXml",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // A description cut off mid-element, which no XML parser accepts.
                            EntryNamed(entries, "info.xml").data = "<PackageInfo><Name>Wavelore";
                        });
                    },
                    kNotOurs},
        HostileCase{"ZipOfSomethingElse",
                    [] {
                        // A folder entry, a text file inside it and a picture: a valid zip with no
                        // description or track.
                        const CraftedEntry folder{"docs/", "", false, 040755};
                        return Crafted{{folder, {"docs/readme.txt", "hello"}, {"picture.jpg", "\xFF\xD8"}}};
                    },
                    kNotOurs},
        HostileCase{"DescriptionMissing",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // The description is gone, but the archive itself stays sound.
                            EntryNamed(entries, "info.xml").name = "other.xml";
                        });
                    },
                    kNotOurs},
        HostileCase{"ReplaceInstructionsMissing",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            EntryNamed(entries, "info_replace.xml").name = "other.xml";
                        });
                    },
                    kNotOurs},
        HostileCase{"TrackFileMissing",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // info.xml still names song.wem as track 1's source, but no entry has
                            // that name.
                            EntryNamed(entries, "song.wem").name = "other.wem";
                        });
                    },
                    "song.wem of track 1 is missing"},
        HostileCase{"VolumeRowsEditedByHand",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // Changes one volume in the replace instructions alone, so the two
                            // volume rows no longer agree.
                            Replace(EntryNamed(entries, "info_replace.xml").data, "replace=\"-10\"",
                                    "replace=\"-10.5\"");
                        });
                    },
                    "volume rows disagree"},
        HostileCase{"MusicListOfAnotherLength",
                    [] {
                        return Changed([](std::vector<CraftedEntry>& entries) {
                            // Adds a second name after the only track's, so the description lists
                            // more names than it has tracks.
                            Replace(EntryNamed(entries, "info.xml").data, "Song\n", "Song\nSecond\n");
                        });
                    },
                    kNotOurs}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.label); });

// The sizes of all entries together count too, however well each one compresses.
TEST(HostileLimits, EntriesThatAddUpBeyondTheTotalAreRefusedBeforeInflating) {
    const fs::path folder = FreshTestFolder();
    Crafted crafted{RealPackageEntries()};
    WriteFile(folder / "p.zip", ZipBytes(crafted));
    ZipReadLimits limits;
    limits.totalSize = 2000; // the template bank alone is larger
    try {
        const ZipReader zip((folder / "p.zip").string(), limits);
        ADD_FAILURE() << "read";
    } catch (const PackageError& error) {
        EXPECT_NE(std::string(error.what()).find("would inflate to more than"), std::string::npos)
            << error.what();
    }
    // The same file opens with the default limits, so the refusal above comes from the total limit
    // alone and not from damage in the crafted archive.
    EXPECT_NO_THROW(PackageReader((folder / "p.zip").string()));
}

} // namespace
