#include "stationlist/core/StationListFile.h"

#include "audio/Loudness.h"
#include "fileio/SafeReplace.h"
#include "tests/support/Files.h"
#include "tests/support/Processes.h"
#include "tests/support/Tracks.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const NumberSymbols kPoint{};
const NumberSymbols kComma{",", ".", "-", "+"};

ListEntry Track(std::string fileName, std::string name, float volume, std::int32_t duration,
                std::string condition) {
    return testsupport::MadeUpTrack(name, volume, duration, condition, "not stored\ninfo\n", fileName);
}

TrackRequest Request(const ListEntry& entry) {
    TrackRequest request{entry.FileName,  entry.Name,
                         entry.Condition, entry.Duration,
                         entry.Volume,    entry.Source.empty() ? std::nullopt : std::optional(entry.Source),
                         entry.Loudness};
    request.LoudnessStamp = entry.LoudnessStamp;
    return request;
}

// The tracks as loaded, written back as they came.
std::vector<ListEntry> AsLoaded(const StationListContents& contents) {
    std::vector<ListEntry> entries;
    for (const TrackRequest& track : contents.tracks) {
        entries.push_back(UnavailableTrack(track, "not here"));
    }
    return entries;
}

// The two ways of reading a list: the stored loudness compared with the files while reading,
// or later, by each track's check (as the window does, so that reading never waits for a
// drive). Both must give the same tracks.
struct Reader {
    const char* name;
    StationListContents (*read)(const fs::path& list, const NumberSymbols& symbols);
};
const Reader kReaders[] = {
    {"while reading",
     [](const fs::path& list, const NumberSymbols& symbols) { return ReadStationList(list, symbols); }},
    {"settled later",
     [](const fs::path& list, const NumberSymbols& symbols) {
         StationListContents contents =
             ReadStationList(list, symbols, UnusableListFile::MoveAside, StoredLoudness::CheckLater);
         for (TrackRequest& track : contents.tracks) {
             SettleStoredLoudness(track, LoudnessStamp(track.FileName));
         }
         return contents;
     }},
};

std::set<std::string> FolderContents(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.insert(item.path().filename().string());
    }
    return names;
}

class StationListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reachable by an unprivileged user too, for the write-failure cases.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        list = folder / kStationListFileName;
    }

    testsupport::TemporaryFolder temporary{"wavelore-list"};
    fs::path folder = temporary.Path();
    fs::path list;
};

TEST_F(StationListFileTest, WritesTheDocumentFormat) {
    ASSERT_TRUE(
        WriteStationList(list, {Track("/home/user/music/track01.wem", "track01", -8.0f, 184, "0-23")}, kPoint)
            .saved);
    EXPECT_EQ(ReadFile(list),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
              "<Files>\n"
              "  <Music FileName=\"/home/user/music/track01.wem\" Name=\"track01\" Volume=\"-8\" "
              "Duration=\"184\" Condition=\"0-23\" />\n"
              "</Files>\n");
    EXPECT_EQ(FolderContents(folder), std::set<std::string>{"Wavelore.xml"}); // no temporary file left
}

TEST_F(StationListFileTest, RoundTripKeepsOrderAndEveryCharacter) {
    const std::vector<ListEntry> tracks = {
        Track("/music/b.wem", "B", -6.5f, 184, "7-12"),
        Track("/music/a & \"b\" <'c'>.wem", "", 0.1f, 0, "night"),               // escaping; empty name
        Track("/music/b.wem", "B again\twith tab\nand line", 20.0f, -1, "20-5"), // same path twice
        Track("/music/\xC3\xBC \xFF raw bytes.wem", "\xE2\x99\xAB", -19.99f, 2147483647, "odd"),
    };
    ASSERT_TRUE(WriteStationList(list, tracks, kPoint).saved);

    const StationListContents loaded = ReadStationList(list, kPoint);
    EXPECT_TRUE(loaded.problems.empty());
    ASSERT_EQ(loaded.tracks.size(), tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(loaded.tracks[i], Request(tracks[i])) << "track " << i;
    }
}

TEST_F(StationListFileTest, EmptyListStillWritesTheFile) {
    WriteFile(list, "<Files><Music FileName=\"/old.wem\" Volume=\"1\" Duration=\"1\"/></Files>");
    ASSERT_TRUE(WriteStationList(list, {}, kPoint).saved);
    EXPECT_NE(ReadFile(list).find("<Files />"), std::string::npos);
    const StationListContents loaded = ReadStationList(list, kPoint);
    EXPECT_TRUE(loaded.tracks.empty());
    EXPECT_TRUE(loaded.problems.empty());
}

TEST_F(StationListFileTest, MissingFileIsAnEmptyList) {
    const StationListContents loaded = ReadStationList(list, kPoint);
    EXPECT_TRUE(loaded.tracks.empty());
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_TRUE(FolderContents(folder).empty());
}

TEST_F(StationListFileTest, ReadsWhatAHandEditedFileLeavesOut) {
    WriteFile(list, R"(<?xml version="1.0"?>
<Files>
  <Music FileName="/a.wem" Volume="-8" Duration="10" Condition="7-12"/>
  <Music FileName="/b.wem" Name="b" Volume=" -6.5 " Duration="+0"/>
  <Music Name="" Condition="night" Duration="5" Volume="1e1" FileName="/c.wem" Extra="ignored"/>
  <Other FileName="/other.wem" Volume="1" Duration="1"/>
  <music FileName="/lower-case.wem" Volume="1" Duration="1"/>
  <Music FileName="/d.wem" Volume="1" Duration="1"><Music FileName="/nested.wem" Volume="1" Duration="1"/></Music>
</Files>)");
    const StationListContents loaded = ReadStationList(list, kPoint);
    EXPECT_TRUE(loaded.problems.empty());
    std::vector<TrackRequest> expected = {
        {"/a.wem", std::nullopt, "7-12", 10, -8.0f}, // no Name
        {"/b.wem", "b", std::nullopt, 0, -6.5f},     // no Condition
        {"/c.wem", "", "night", 5, 10.0f},           // empty Name stays empty
        {"/d.wem", std::nullopt, std::nullopt, 1, 1.0f},
    };
    // What is no track's value is kept to be written back.
    expected[2].Kept.attributes = {{"Extra", "ignored"}};
    expected[3].Kept.children = {R"(<Music FileName="/nested.wem" Volume="1" Duration="1"/>)"};
    EXPECT_EQ(loaded.tracks, expected);
    ASSERT_EQ(loaded.kept.elements.size(), 2u);
    EXPECT_EQ(loaded.kept.elements[0].xml, R"(<Other FileName="/other.wem" Volume="1" Duration="1"/>)");
    EXPECT_EQ(loaded.kept.elements[1].after, 3u);
}

TEST_F(StationListFileTest, CommaDecimalLocaleRoundTrip) {
    ASSERT_TRUE(WriteStationList(list, {Track("/a.wem", "a", -6.5f, 3, "0-23")}, kComma).saved);
    EXPECT_NE(ReadFile(list).find("Volume=\"-6,5\""), std::string::npos);
    const StationListContents loaded = ReadStationList(list, kComma);
    ASSERT_EQ(loaded.tracks.size(), 1u);
    EXPECT_EQ(loaded.tracks[0].Volume, -6.5f);
}

TEST_F(StationListFileTest, ConvertedTrackKeepsItsSourceAndLoudness) {
    WriteFile(folder / "1f2e.wem", "converted");
    WriteFile(folder / "plain.wem", "plain");
    ListEntry converted =
        Track((folder / "1f2e.wem").string(), "Artist \xE2\x80\x93 Song", -2.7f, 201, "0-23");
    converted.Source = "/music/a & b.flac";
    converted.Loudness = -14.3125; // kept to a hundredth
    converted.LoudnessStamp = LoudnessStamp(converted.FileName);
    ListEntry measured = Track((folder / "plain.wem").string(), "plain", -8.0f, 60, "night");
    measured.Loudness = -30.0;
    measured.LoudnessStamp = LoudnessStamp(measured.FileName);
    const std::vector<ListEntry> tracks = {converted, Track("/music/old.wem", "old", -8.0f, 10, "0-23"),
                                           measured};
    // The loudness is a measurement: a point under every locale, unlike the volume.
    ASSERT_TRUE(WriteStationList(list, tracks, kComma).saved);
    const std::string text = ReadFile(list);
    EXPECT_NE(text.find("Volume=\"-2,7\" Duration=\"201\" Condition=\"0-23\" "
                        "Source=\"/music/a &amp; b.flac\" Loudness=\"-14.31\" LoudnessOf=\"" +
                        converted.LoudnessStamp + "\" />"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<Music FileName=\"/music/old.wem\" Name=\"old\" Volume=\"-8\" Duration=\"10\" "
                        "Condition=\"0-23\" />"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find("Condition=\"night\" Loudness=\"-30\" LoudnessOf=\"" + measured.LoudnessStamp + "\" />"),
        std::string::npos)
        << text;

    const StationListContents loaded = ReadStationList(list, kComma);
    EXPECT_TRUE(loaded.problems.empty());
    converted.Loudness = -14.31;
    const std::vector<TrackRequest> expected = {Request(converted), Request(tracks[1]), Request(measured)};
    EXPECT_EQ(loaded.tracks, expected);
}

// A stored loudness is believed only for the file it was measured on, and only when it is a
// loudness music can have; otherwise it is lost, and the file is measured again.
TEST_F(StationListFileTest, StoredLoudnessIsBelievedOnlyForItsOwnFileAndInRange) {
    const struct {
        const char* file;
        const char* loudness;
        bool stamped; // LoudnessOf holds the file's stamp
        std::optional<double> read;
    } cases[] = {
        {"comma.wem", "-9,5", true, -9.5},
        {"blanks.wem", " -7.25 ", true, -7.25},
        {"quietest.wem", "-70", true, -70.0},
        {"loudest.wem", "10", true, 10.0},
        {"word.wem", "loud", true, std::nullopt},
        {"nan.wem", "nan", true, std::nullopt},
        {"inf.wem", "inf", true, std::nullopt},
        {"minus-inf.wem", "-inf", true, std::nullopt},
        {"minus-nan.wem", "-NaN", true, std::nullopt},
        {"huge.wem", "999999", true, std::nullopt},
        {"tiny.wem", "-1e308", true, std::nullopt},
        {"beyond-double.wem", "-1e400", true, std::nullopt},
        {"too-quiet.wem", "-70.5", true, std::nullopt},
        {"too-loud.wem", "10.5", true, std::nullopt},
        {"unstamped.wem", "-12", false, std::nullopt},
        {"missing.wem", "-12", true, std::nullopt}, // no file: nothing to tie it to
    };
    std::string document = "<Files>\n";
    for (const auto& c : cases) {
        const fs::path file = folder / c.file;
        if (std::string(c.file) != "missing.wem") {
            WriteFile(file, c.file);
        }
        document += "  <Music FileName=\"" + file.string() + "\" Volume=\"-8\" Duration=\"1\" Loudness=\"" +
                    c.loudness + "\"" +
                    (c.stamped ? " LoudnessOf=\"" + LoudnessStamp(file.string()) + "\"" : std::string()) +
                    "/>\n";
    }
    WriteFile(list, document + "</Files>\n");
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        const StationListContents loaded = reader.read(list, kPoint);
        EXPECT_TRUE(loaded.problems.empty());
        ASSERT_EQ(loaded.tracks.size(), std::size(cases));
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            EXPECT_EQ(loaded.tracks[k].Loudness, cases[k].read) << cases[k].file;
        }
    }

    // Read later, before anything looked at the files: the list file's word is all there
    // is, and it is written back so.
    StationListContents unsettled =
        ReadStationList(list, kPoint, UnusableListFile::LeaveInPlace, StoredLoudness::CheckLater);

    // The file replaced at the same path since: measured again, whenever it is settled.
    const std::string stamp = LoudnessStamp((folder / "comma.wem").string());
    WriteFile(folder / "comma.wem", "another song altogether");
    EXPECT_NE(LoudnessStamp((folder / "comma.wem").string()), stamp);
    for (const Reader& reader : kReaders) {
        EXPECT_EQ(reader.read(list, kPoint).tracks[0].Loudness, std::nullopt) << reader.name;
    }
    EXPECT_EQ(unsettled.tracks[0].Loudness, -9.5);
    SettleStoredLoudness(unsettled.tracks[0], LoudnessStamp(unsettled.tracks[0].FileName));
    EXPECT_EQ(unsettled.tracks[0].Loudness, std::nullopt);
}

// Read without looking at the tracks' files, the list is written back as it came (in the
// form this version writes), stored loudness and all, until each track is settled: rows
// still being checked when the window closes lose nothing.
TEST_F(StationListFileTest, ReadingLaterLeavesTheStoredLoudnessAsItCame) {
    const fs::path kept = folder / "kept.wem";
    const fs::path replaced = folder / "replaced.wem";
    WriteFile(kept, "kept");
    WriteFile(replaced, "replaced");
    const std::string document =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<Files>\n"
        "  <Music FileName=\"" +
        kept.string() +
        "\" Name=\"kept\" Volume=\"-8\" Duration=\"1\" Condition=\"0-23\" "
        "Loudness=\"-11.5\" LoudnessOf=\"" +
        LoudnessStamp(kept.string()) +
        "\" />\n"
        "  <Music FileName=\"" +
        replaced.string() +
        "\" Name=\"replaced\" Volume=\"-8\" Duration=\"1\" "
        "Condition=\"0-23\" Loudness=\"-12.5\" LoudnessOf=\"1:2\" />\n"
        "  <Music FileName=\"/not/plugged/in.wem\" Name=\"away\" Volume=\"-8\" Duration=\"1\" "
        "Condition=\"0-23\" "
        "Loudness=\"-13.5\" LoudnessOf=\"3:4\" Colour=\"red\" />\n"
        "</Files>\n";
    WriteFile(list, document);
    StationListContents loaded =
        ReadStationList(list, kPoint, UnusableListFile::MoveAside, StoredLoudness::CheckLater);
    ASSERT_EQ(loaded.tracks.size(), 3u);
    EXPECT_EQ(StationListXml(AsLoaded(loaded), kPoint, loaded.kept), document);
    EXPECT_EQ(FolderContents(folder), (std::set<std::string>{"Wavelore.xml", "kept.wem", "replaced.wem"}))
        << "a stale stamp alone is no reason for a backup";

    for (TrackRequest& track : loaded.tracks) {
        SettleStoredLoudness(track, LoudnessStamp(track.FileName));
    }
    EXPECT_EQ(loaded.tracks[0].Loudness, -11.5);
    EXPECT_EQ(loaded.tracks[1].Loudness, std::nullopt);
    EXPECT_EQ(loaded.tracks[2].Loudness, std::nullopt);
    // The one whose file is away goes back as it came; the replaced one loses its measurement.
    const std::string settled = StationListXml(AsLoaded(loaded), kPoint, loaded.kept);
    EXPECT_NE(settled.find("Name=\"away\" Volume=\"-8\" Duration=\"1\" Condition=\"0-23\" Loudness=\"-13.5\" "
                           "LoudnessOf=\"3:4\" Colour=\"red\" />"),
              std::string::npos)
        << settled;
    EXPECT_NE(settled.find("Name=\"replaced\" Volume=\"-8\" Duration=\"1\" Condition=\"0-23\" />"),
              std::string::npos)
        << settled;
}

// One file listed twice with two loudness values: neither is believed.
TEST_F(StationListFileTest, RowsOfOneFileThatDisagreeAreMeasuredAgain) {
    const fs::path a = folder / "a.wem";
    const fs::path b = folder / "b.wem";
    WriteFile(a, "a");
    WriteFile(b, "b");
    const auto row = [](const fs::path& file, const char* loudness) {
        return "  <Music FileName=\"" + file.string() + "\" Volume=\"-8\" Duration=\"1\" Loudness=\"" +
               loudness + "\" LoudnessOf=\"" + LoudnessStamp(file.string()) + "\"/>\n";
    };
    // A third file's rows disagree too, but only one was measured on the file as it is now.
    const fs::path c = folder / "c.wem";
    WriteFile(c, "c");
    const std::string stale = "  <Music FileName=\"" + c.string() +
                              "\" Volume=\"-8\" Duration=\"1\" Loudness=\"-30\" LoudnessOf=\"1:2\"/>\n";
    WriteFile(list, "<Files>\n" + row(a, "-10") + row(b, "-20") + row(a, "-12") + row(b, "-20") + stale +
                        row(c, "-25") + "</Files>\n");
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        const StationListContents loaded = reader.read(list, kPoint);
        ASSERT_EQ(loaded.tracks.size(), 6u);
        EXPECT_EQ(loaded.tracks[0].Loudness, std::nullopt);
        EXPECT_EQ(loaded.tracks[1].Loudness, -20.0);
        EXPECT_EQ(loaded.tracks[2].Loudness, std::nullopt);
        EXPECT_EQ(loaded.tracks[3].Loudness, -20.0);
        EXPECT_EQ(loaded.tracks[4].Loudness, std::nullopt);
        EXPECT_EQ(loaded.tracks[5].Loudness, -25.0);
    }
}

// Where a temporary file must have a name, one left by a killed process is removed
// before the next replacement; files of running processes and of other programs stay.
TEST_F(StationListFileTest, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) {
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(ended, &status, 0), ended);
    const std::string stale = ".Wavelore.xml.wl" + std::to_string(ended) + "-1a2b.part";
    const std::string running = ".Wavelore.xml.wl" + std::to_string(::getppid()) + "-1a2b.part";
    for (const std::string& name :
         {stale, running, std::string(".other.part"), std::string("x.wl1-zz.part")}) {
        WriteFile(folder / name, "half");
    }
    RemoveStaleTemporaries(folder);
    EXPECT_EQ(FolderContents(folder), (std::set<std::string>{running, ".other.part", "x.wl1-zz.part"}));
}

TEST_F(StationListFileTest, ListWrittenUnderOneLocaleReadsTheSameUnderAnother) {
    const NumberSymbols c{".", "", "-", "+"};
    const NumberSymbols german{",", ".", "-", "+"};
    const NumberSymbols english{".", ",", "-", "+"};
    for (const NumberSymbols* writer : {&c, &german, &english}) {
        ASSERT_TRUE(WriteStationList(list, {Track("/a.wem", "a", -6.5f, 3, "0-23")}, *writer).saved);
        for (const NumberSymbols* reader : {&c, &german, &english}) {
            const StationListContents loaded = ReadStationList(list, *reader);
            ASSERT_EQ(loaded.tracks.size(), 1u) << ReadFile(list);
            EXPECT_EQ(loaded.tracks[0].Volume, -6.5f) << ReadFile(list);
        }
    }
}

// A track element without a required attribute can't be a track: it is left out of the list
// and reported. One with a number that does not parse stays among the tracks with the
// text kept, to be shown as unavailable; the packer (a reader) leaves it out as well.
TEST_F(StationListFileTest, BadTrackIsReportedAndTheOthersLoad) {
    struct Bad {
        const char* attributes;
        const char* reported; // followed by the window's or the reader's ending
        bool keptAsTrack;
    };
    const std::vector<Bad> bad = {
        {R"(Volume="1" Duration="1")", "Track 2 of the station list was left out: it has no FileName", false},
        {R"(FileName="/v.wem" Duration="1")",
         "Track 3 (/v.wem) of the station list was left out: it has no Volume", false},
        {R"(FileName="/d.wem" Volume="1")",
         "Track 4 (/d.wem) of the station list was left out: it has no Duration", false},
        {R"(FileName="/x.wem" Volume="loud" Duration="1")",
         "Track 5 (/x.wem) of the station list %: its Volume \"loud\" is not a number", true},
        {R"(FileName="/y.wem" Volume="1" Duration="1.5")",
         "Track 6 (/y.wem) of the station list %: its Duration \"1.5\" is not a whole number", true},
        {R"(FileName="/z.wem" Volume="1" Duration="99999999999")",
         "Track 7 (/z.wem) of the station list %: its Duration \"99999999999\" is not a whole number", true},
        {R"(FileName="/w.wem" Volume="-1.000,5" Duration="2,5")",
         "Track 8 (/w.wem) of the station list %: its Volume \"-1.000,5\" is not a number", true},
    };
    std::string xml = R"(<Files><Music FileName="/first.wem" Volume="-8" Duration="1"/>)";
    for (const Bad& row : bad) {
        xml += std::string("<Music ") + row.attributes + "/>";
    }
    xml += R"(<Music FileName="/last.wem" Volume="-8" Duration="2"/></Files>)";

    for (const UnusableListFile mode : {UnusableListFile::MoveAside, UnusableListFile::LeaveInPlace}) {
        const bool window = mode == UnusableListFile::MoveAside;
        WriteFile(list, xml);
        const StationListContents loaded = ReadStationList(list, kPoint, mode);
        std::vector<std::string> files = {"/first.wem"};
        std::vector<std::string> problems;
        for (const Bad& row : bad) {
            std::string text = row.reported;
            if (row.keptAsTrack) {
                text.replace(text.find('%'), 1, window ? "can't be used" : "was left out");
                if (window) {
                    files.push_back(std::string(row.attributes).substr(10, 6));
                }
            }
            text += !window           ? "."
                    : row.keptAsTrack ? ". It stays in the list, dimmed, and in the file as it is."
                                      : ". It stays in the file as it is.";
            problems.push_back(text);
        }
        files.push_back("/last.wem");
        std::vector<std::string> loadedFiles;
        for (const TrackRequest& track : loaded.tracks) {
            loadedFiles.push_back(track.FileName);
        }
        EXPECT_EQ(loadedFiles, files);
        EXPECT_EQ(loaded.problems, problems);
        EXPECT_EQ(ReadFile(list), xml); // a readable file stays where it is
        if (window) {
            EXPECT_EQ(loaded.tracks[1].Kept.volume, std::optional<std::string>("loud"));
            EXPECT_EQ(loaded.tracks[2].Kept.duration, std::optional<std::string>("1.5"));
            EXPECT_EQ(loaded.tracks[2].Kept.volume, std::nullopt);
            EXPECT_EQ(loaded.tracks[4].Kept.volume, std::optional<std::string>("-1.000,5"));
            EXPECT_EQ(loaded.tracks[4].Kept.duration, std::optional<std::string>("2,5"));
            EXPECT_EQ(loaded.kept.elements.size(), 3u); // the three elements that are no track
        }
        fs::remove(folder / "Wavelore.xml.bak");
    }
}

// What this version does not use goes back into the file where it was: unknown attributes
// of the root and of a track (after the known ones, in their order), unknown elements
// between the tracks and inside one, a track element that is no track, and the text of a
// number that does not parse. A file in this version's form is written back byte for byte
// and needs no backup.
constexpr char kListWithUnknownContent[] = "\xEF\xBB\xBF"
                                           R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<Files Format="7" Owner="me &amp; you">
  <Header Created="2031-01-01">
    <Note>made by a newer version</Note>
  </Header>
  <Music FileName="/a.wem" Name="a" Volume="-8" Duration="184" Condition="0-23" Colour="red" Fade="2">
    <Marker At="12" />
  </Music>
  <Music FileName="/b.wem" Name="b &lt;2>" Volume="-1.000,5" Duration="9x" Condition="7-12" Loudness="-14.3" Rating="5" />
  <Music FileName="/c.wem" Name="c" Duration="3" />
  <Music FileName="/d.wem" Name="d" Volume="-6.5" Duration="3" Condition="night" />
  <Footer />
</Files>
)";

TEST_F(StationListFileTest, UnknownContentAndUnreadableNumbersSurviveASave) {
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        WriteFile(list, kListWithUnknownContent);
        const StationListContents loaded = reader.read(list, kPoint);
        ASSERT_EQ(loaded.tracks.size(), 3u);
        EXPECT_EQ(loaded.tracks[1].Loudness, std::nullopt);
        ASSERT_TRUE(WriteStationList(list, AsLoaded(loaded), kPoint, loaded.kept).saved);
        EXPECT_EQ(ReadFile(list), kListWithUnknownContent);
    }
    const StationListContents loaded = ReadStationList(list, kPoint);
    ASSERT_EQ(loaded.tracks.size(), 3u);
    EXPECT_EQ(loaded.tracks[0].Kept.attributes,
              (std::vector<std::pair<std::string, std::string>>{{"Colour", "red"}, {"Fade", "2"}}));
    EXPECT_EQ(loaded.tracks[1].Kept.volume, std::optional<std::string>("-1.000,5"));
    EXPECT_EQ(loaded.tracks[1].Name, std::optional<std::string>("b <2>"));
    // Its file cannot be looked at now, so its loudness cannot be tied to it: it is not
    // believed, but it goes back into the file as it came.
    EXPECT_EQ(loaded.tracks[1].Loudness, std::nullopt);

    ASSERT_TRUE(WriteStationList(list, AsLoaded(loaded), kPoint, loaded.kept).saved);
    EXPECT_EQ(ReadFile(list), kListWithUnknownContent);
    EXPECT_EQ(FolderContents(folder), std::set<std::string>{"Wavelore.xml"});

    // Removing a track keeps the other content; a number set by the user replaces the list's text.
    std::vector<ListEntry> edited = AsLoaded(loaded);
    edited.erase(edited.begin());
    edited[0].Kept.volume.reset();
    edited[0].Volume = -3.0f;
    ASSERT_TRUE(WriteStationList(list, edited, kPoint, loaded.kept).saved);
    const std::string text = ReadFile(list);
    EXPECT_NE(text.find("<Header Created=\"2031-01-01\">\n    <Note>made by a newer version</Note>\n  "
                        "</Header>\n  <Music FileName=\"/b.wem\" Name=\"b &lt;2>\" Volume=\"-3\" "
                        "Duration=\"9x\" Condition=\"7-12\" Loudness=\"-14.3\" Rating=\"5\" />"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<Music FileName=\"/c.wem\" Name=\"c\" Duration=\"3\" />"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<Footer />\n</Files>"), std::string::npos) << text;
    EXPECT_EQ(text.find("/a.wem"), std::string::npos) << text;
}

// A list file this version would write differently (another version's or a hand-edited
// one) is copied to Wavelore.xml.bak as it loads, before anything can save over it; an
// earlier backup of other content stays, and one of the same content is not made twice.
TEST_F(StationListFileTest, ListFileOfAnotherFormIsBackedUpOnce) {
    const std::string original =
        R"(<Files><Music FileName="/a.wem" Volume="-8" Duration="5" Extra="1"/></Files>)";
    WriteFile(folder / "Wavelore.xml.bak", "an earlier backup");
    WriteFile(list, original);
    const StationListContents loaded = ReadStationList(list, kPoint);
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_EQ(ReadFile(folder / "Wavelore.xml.bak"), "an earlier backup");
    EXPECT_EQ(ReadFile(folder / "Wavelore.xml.bak1"), original);
    ReadStationList(list, kPoint); // loaded again before any save: no second copy
    EXPECT_EQ(FolderContents(folder),
              (std::set<std::string>{"Wavelore.xml", "Wavelore.xml.bak", "Wavelore.xml.bak1"}));

    ASSERT_TRUE(WriteStationList(list, AsLoaded(loaded), kPoint, loaded.kept).saved);
    EXPECT_NE(ReadFile(list), original);
    EXPECT_NE(ReadFile(list).find(R"(Extra="1")"), std::string::npos);
    ReadStationList(list, kPoint); // in this version's form now
    EXPECT_EQ(FolderContents(folder),
              (std::set<std::string>{"Wavelore.xml", "Wavelore.xml.bak", "Wavelore.xml.bak1"}));

    // The packer only reads: no copy.
    fs::remove(folder / "Wavelore.xml.bak1");
    WriteFile(list, original);
    ReadStationList(list, kPoint, UnusableListFile::LeaveInPlace);
    EXPECT_EQ(FolderContents(folder), (std::set<std::string>{"Wavelore.xml", "Wavelore.xml.bak"}));
}

struct UnusableCase {
    const char* name;
    const char* text;
    int earlierBackups; // .bak, .bak1, ... already there
    const char* movedTo;
    const char* why;
};

void PrintTo(const UnusableCase& row, std::ostream* out) {
    *out << row.name;
}

class UnusableFile : public StationListFileTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableFile, IsMovedAsideAndReported) {
    const UnusableCase& row = GetParam();
    WriteFile(list, row.text);
    for (int n = 0; n < row.earlierBackups; ++n) {
        WriteFile(folder / ("Wavelore.xml.bak" + (n == 0 ? std::string() : std::to_string(n))), "earlier");
    }

    const StationListContents loaded = ReadStationList(list, kPoint);
    EXPECT_TRUE(loaded.tracks.empty());
    const fs::path moved = folder / row.movedTo;
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.problems[0], "The station list " + list.string() + " could not be read: " + row.why +
                                      ". It was kept as " + moved.string() + " and the list starts empty.");
    EXPECT_FALSE(fs::exists(list));
    EXPECT_EQ(ReadFile(moved), row.text);
    for (int n = 0; n < row.earlierBackups; ++n) {
        EXPECT_EQ(ReadFile(folder / ("Wavelore.xml.bak" + (n == 0 ? std::string() : std::to_string(n)))),
                  "earlier");
    }
}

TEST_P(UnusableFile, IsLeftInPlaceForAReader) {
    const UnusableCase& row = GetParam();
    WriteFile(list, row.text);

    const StationListContents loaded = ReadStationList(list, kPoint, UnusableListFile::LeaveInPlace);
    EXPECT_TRUE(loaded.tracks.empty());
    EXPECT_EQ(loaded.problems, std::vector<std::string>{"The station list " + list.string() +
                                                        " could not be read: " + row.why + "."});
    EXPECT_EQ(ReadFile(list), row.text);
    EXPECT_EQ(FolderContents(folder), std::set<std::string>{"Wavelore.xml"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableFile,
    ::testing::Values(
        UnusableCase{"NotWellFormed", "<Files><Music FileName=\"/a.wem\"", 0, "Wavelore.xml.bak",
                     "it is not well-formed XML (Error parsing start element tag at byte 30)"},
        UnusableCase{"RootIsNotFiles",
                     "<Stations><Music FileName=\"/a.wem\" Volume=\"1\" Duration=\"1\"/></Stations>", 1,
                     "Wavelore.xml.bak1", "its root element is <Stations>, not <Files>"},
        UnusableCase{"EmptyFile", "", 2, "Wavelore.xml.bak2",
                     "it is not well-formed XML (No document element found at byte 0)"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the message promises about an unusable list depends on what its folder allowed:
// moved aside, the folder refusing the rename (saving at closing renames in that folder
// too, so nothing is promised), or the rename allowed but no backup name left.
struct MoveAsideCase {
    const char* name;
    bool readOnlyFolder;
    int earlierBackups; // .bak, .bak1, ... already there
    const char* ending; // what follows "could not be read: <why>."
    bool movedAside;
};

void PrintTo(const MoveAsideCase& row, std::ostream* out) {
    *out << row.name;
}

class UnusableFileMoveAside : public StationListFileTest,
                              public ::testing::WithParamInterface<MoveAsideCase> {};

// Reads the list in a child process, as an ordinary user when the folder must refuse the
// rename (root renames in any folder), and hands back its one problem.
std::string ProblemReadInChild(const fs::path& list, bool asOrdinaryUser) {
    const testsupport::ChildOutcome child = testsupport::RunInChild([&](std::string& report) {
        if (asOrdinaryUser && ::geteuid() == 0 && !testsupport::BecomeNobody()) {
            return 2;
        }
        const StationListContents loaded = ReadStationList(list, kPoint);
        report = loaded.problems.size() == 1 && loaded.tracks.empty()
                     ? loaded.problems[0]
                     : "unexpected: " + std::to_string(loaded.problems.size()) + " problems";
        return 0;
    });
    if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0) {
        return "child failed with status " + std::to_string(child.status);
    }
    return child.report;
}

TEST_P(UnusableFileMoveAside, PromisesOnlyWhatSavingCanDo) {
    const MoveAsideCase& row = GetParam();
    const std::string text = "<Files><Music FileName=\"/a.wem\"";
    WriteFile(list, text);
    fs::permissions(list, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    for (int n = 0; n < row.earlierBackups; ++n) {
        WriteFile(folder / ("Wavelore.xml.bak" + (n == 0 ? std::string() : std::to_string(n))), "earlier");
    }
    const std::set<std::string> before = FolderContents(folder);
    if (row.readOnlyFolder) {
        fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }

    std::string ending = row.ending;
    if (const std::size_t at = ending.find("%1"); at != std::string::npos) {
        ending.replace(at, 2, list.string());
    }
    EXPECT_EQ(
        ProblemReadInChild(list, row.readOnlyFolder),
        "The station list " + list.string() +
            " could not be read: it is not well-formed XML (Error parsing start element tag at byte 30). " +
            ending);
    if (row.movedAside) {
        EXPECT_FALSE(fs::exists(list));
        EXPECT_EQ(ReadFile(folder / "Wavelore.xml.bak"), text);
    } else {
        EXPECT_EQ(ReadFile(list), text);
        EXPECT_EQ(FolderContents(folder), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableFileMoveAside,
    ::testing::Values(
        MoveAsideCase{"MovedAside", false, 0, "It was kept as %1.bak and the list starts empty.", true},
        MoveAsideCase{"FolderRefusesRenaming", true, 0,
                      "The list starts empty, and the file could not be moved aside (Permission "
                      "denied).",
                      false},
        MoveAsideCase{"NoBackupNameLeft", false, 1000,
                      "The list starts empty, and the file could not be moved aside (too many "
                      "earlier backups), so it will be replaced when Wavelore closes.",
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case runs the save in a child process, so that dropping privileges or lowering
// the file size limit stays out of the test binary.
struct WriteFailureCase {
    const char* name;
    bool readOnlyFolder;
    const char* reason;
};

void PrintTo(const WriteFailureCase& row, std::ostream* out) {
    *out << row.name;
}

class ListWriteFailure : public StationListFileTest,
                         public ::testing::WithParamInterface<WriteFailureCase> {};

[[noreturn]] void SaveInChild(bool readOnlyFolder, const fs::path& list,
                              const std::vector<ListEntry>& tracks) {
    if (readOnlyFolder && ::geteuid() == 0) {
        // Root writes into read-only folders; an ordinary user does not.
        if (!testsupport::BecomeNobody()) {
            std::exit(2);
        }
    }
    if (!readOnlyFolder) {
        // A disk that fills up in the middle of the document.
        testsupport::LimitFileSize(200);
    }
    const SaveOutcome outcome = WriteStationList(list, tracks, kPoint);
    std::cerr << outcome.error << std::endl;
    std::exit(outcome.saved ? 1 : 0);
}

TEST_P(ListWriteFailure, ReportsAndKeepsTheOldFile) {
    const WriteFailureCase& row = GetParam();
    const std::string old = "<Files><Music FileName=\"/old.wem\" Volume=\"1\" Duration=\"1\"/></Files>";
    WriteFile(list, old);
    if (row.readOnlyFolder) {
        fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    const std::vector<ListEntry> tracks(20, Track("/music/new.wem", "new", -8.0f, 100, "0-23"));

    EXPECT_EXIT(SaveInChild(row.readOnlyFolder, list, tracks), ::testing::ExitedWithCode(0),
                "The station list could not be saved to " + list.string() + ": " + row.reason + "\\.");

    EXPECT_EQ(ReadFile(list), old);
    EXPECT_EQ(FolderContents(folder), std::set<std::string>{"Wavelore.xml"});
}

INSTANTIATE_TEST_SUITE_P(Failures, ListWriteFailure,
                         ::testing::Values(WriteFailureCase{"ReadOnlyFolder", true, "Permission denied"},
                                           WriteFailureCase{"DiskFullMidway", false, "File too large"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
