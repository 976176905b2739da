// The command-line packer, run in-process.
#include "WavelorePack.h"

#include "ListFileReader.h"
#include "ZipReading.h"
#include "audio/WemDecoder.h"
#include "package/PackageReader.h"
#include "stationlist/core/TrackCheck.h"
#include "tests/support/Files.h"
#include "tests/support/Tracks.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::FilesIn;
using testsupport::PickedFile;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const fs::path kCorpus = fs::path(WAVELORE_SHARED_DIR) / "wem-corpus";
// Default number symbols: volumes are read and written with a decimal point, as in "-8".
const NumberSymbols kPoint{};
// Symbols whose first field is a comma. Passed as Environment::symbols, they make a list volume
// such as "-3,5" read as -3.5 and make the packer print its numbers with commas.
const NumberSymbols kComma{",", ".", "-", "+"};

// One in-process run: its exit status and all it wrote to each stream.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the packer in this process with string streams in place of stdout and stderr, so a test can
// compare their exact text. Progress is off unless asked for, and the terminal width is fixed at
// 60 columns, which the bar test relies on.
Outcome Pack(std::vector<std::string> arguments, const NumberSymbols& symbols = kPoint,
             wavelore_pack::ProgressStyle progress = wavelore_pack::ProgressStyle::None) {
    std::ostringstream out;
    std::ostringstream err;
    wavelore_pack::Environment environment;
    environment.symbols = symbols;
    environment.progress = progress;
    // OnATerminalRedrawsOneLineWithABar checks each redrawn progress line against this width, so
    // the two numbers must change together.
    environment.terminalColumns = 60;
    const int status = wavelore_pack::Run(arguments, out, err, environment);
    return {status, out.str(), err.str()};
}

// Builds a station list document: a UTF-8 byte order mark, the XML declaration, then each given
// element on its own indented line inside <Files>. An empty vector gives a <Files> with no
// children, which TrackLimitsAreTheWindows uses to get the no-music error.
std::string ListFile(const std::vector<std::string>& musicElements) {
    std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<Files>\n";
    for (const std::string& element : musicElements) {
        text += "  " + element + "\n";
    }
    return text + "</Files>\n";
}

// One <Music/> element for a file. The default attributes give volume -8 and duration 10. A caller
// that passes rest replaces both, so it must write Volume and Duration itself when it wants them.
std::string Music(const fs::path& file, const std::string& rest = R"(Volume="-8" Duration="10")") {
    return "<Music FileName=\"" + file.string() + "\" " + rest + " />";
}

// A command line and a piece of text that its stderr must contain.
struct UsageCase {
    const char* label;
    std::vector<std::string> arguments;
    const char* complaint;
};

class UsageErrors : public testing::TestWithParam<UsageCase> {};

// Each row must end with kExitUsage and print nothing on stdout. The complaint is searched for
// with find, so a row can give just the telling part of the message.
TEST_P(UsageErrors, ExitWithTwoAndSayWhy) {
    const Outcome outcome = Pack(GetParam().arguments);
    EXPECT_EQ(outcome.status, wavelore_pack::kExitUsage);
    EXPECT_NE(outcome.err.find(GetParam().complaint), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
}

// The files named here don't exist, and every row still expects a usage error, so these command
// lines are judged before any file is looked at. MissingValue puts --out last so that it has no
// value. ThreadsNotANumber uses the "=" form, so "-2" is taken as the value and not as an option.
// NoThreads and TooManyThreads test the 1 to 1024 range from both sides.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageErrors,
    testing::Values(
        UsageCase{"Nothing", {}, "Say what to do"},
        UsageCase{"UnknownCommand", {"pack"}, "Unknown command pack."},
        UsageCase{"NoGame", {"build", "--type", "new", "--out", "p.qpk", "a.wem"}, "--game"},
        UsageCase{"UnknownGame",
                  {"build", "--game", "fc4", "--type", "new", "--out", "p.qpk", "a.wem"},
                  "Unknown game fc4"},
        UsageCase{"UnknownType",
                  {"build", "--game", "fc5", "--type=old", "--out", "p.qpk", "a.wem"},
                  "Unknown package type old"},
        UsageCase{"NoOut", {"build", "--game", "fc5", "--type", "new", "a.wem"}, "--out"},
        UsageCase{
            "NoTracks", {"build", "--game", "fc5", "--type", "new", "--out", "p.qpk"}, "Give the tracks"},
        UsageCase{"ListAndFiles",
                  {"build", "--game", "fc5", "--type", "new", "--out", "p.qpk", "--list", "l.xml", "a.wem"},
                  "either --list or WEM files"},
        UsageCase{"MissingValue",
                  {"build", "--game", "fc5", "--type", "new", "a.wem", "--out"},
                  "--out needs a value"},
        UsageCase{"Twice",
                  {"build", "--game", "fc5", "--game", "fc6", "--type", "new", "--out", "p", "a.wem"},
                  "--game is given twice"},
        UsageCase{"UnknownOption", {"build", "--games", "fc5"}, "Unknown option --games."},
        UsageCase{"NoThreads",
                  {"build", "--game", "fc5", "--type", "new", "--out", "p", "--threads", "0", "a.wem"},
                  "--threads takes a whole number from 1 to 1024, not 0."},
        UsageCase{"ThreadsNotANumber",
                  {"build", "--game", "fc5", "--type", "new", "--out", "p", "--threads=-2", "a.wem"},
                  "not -2."},
        UsageCase{"TooManyThreads",
                  {"build", "--game", "fc5", "--type", "new", "--out", "p", "--threads", "99999", "a.wem"},
                  "not 99999."},
        UsageCase{"InfoWithoutFiles", {"info"}, "Give one or more WEM files or packages."},
        UsageCase{"UnpackWithoutPackage", {"unpack", "--out-dir", "d"}, "Give the package to unpack"},
        UsageCase{"UnpackTwoPackages", {"unpack", "a.qpk", "b.qpk"}, "Give one package to unpack."},
        UsageCase{"UnpackUnknownOption", {"unpack", "a.qpk", "--out", "d"}, "Unknown option --out."},
        UsageCase{"DecodeWithoutFile", {"decode"}, "Give one WEM file to decode."},
        UsageCase{"DecodeTwoFiles", {"decode", "a.wem", "b.wem"}, "Give one WEM file to decode."},
        UsageCase{"DecodeUnknownOption", {"decode", "a.wem", "--wav"}, "Unknown option --wav."},
        UsageCase{"DecodeMissingValue", {"decode", "a.wem", "-o"}, "-o needs a value."}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.label); });

TEST(WavelorePack, HelpSucceeds) {
    // All three spellings of help must behave the same way.
    for (const char* flag : {"--help", "-h", "help"}) {
        const Outcome outcome = Pack({flag});
        EXPECT_EQ(outcome.status, 0);
        // rfind with a start position of 0 only looks at position 0, so this checks that stdout
        // begins with "Usage:".
        EXPECT_EQ(outcome.out.rfind("Usage:", 0), 0u);
        EXPECT_EQ(outcome.err, "");
    }
}

// Each attempt names an input as the output: the same path, a path that differs in text but leads
// to the same file, the list file itself, and a track that is named only inside the list.
TEST(WavelorePack, NeverWritesOverItsInputs) {
    const auto folder = FreshTestFolder();
    const auto wem = MakeTrackFile(folder, "a.wem", 10, 1);
    const fs::path list = folder / "list.xml";
    WriteFile(list, ListFile({Music(wem)}));
    const std::string wemBefore = ReadFile(wem);
    const std::string listBefore = ReadFile(list);
    // The second attempt goes through a folder "x" that was never created and then back up with
    // "..".
    const std::vector<std::vector<std::string>> attempts{
        {"build", "--game", "fc5", "--type", "new", "--out", wem.string(), wem.string()},
        // Another spelling of the same file.
        {"build", "--game", "fc5", "--type", "new", "--out", (folder / "x" / ".." / "a.wem").string(),
         wem.string()},
        {"build", "--game", "fc5", "--type", "new", "--out", list.string(), "--list", list.string()},
        // A track named inside the list.
        {"build", "--game", "fc5", "--type", "new", "--out", wem.string(), "--list", list.string()},
    };
    // Every attempt must fail with the same message, whichever way the input is named.
    for (const auto& attempt : attempts) {
        const Outcome outcome = Pack(attempt);
        EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
        EXPECT_NE(outcome.err.find("can't be written over its own input file"), std::string::npos)
            << outcome.err;
    }
    // The bytes are compared only after all four attempts, so no attempt may have written any part
    // of an input.
    EXPECT_EQ(ReadFile(wem), wemBefore);
    EXPECT_EQ(ReadFile(list), listBefore);
}

// One named file doesn't exist and the other is text with a .wem name. Both are reported on their
// own lines, then a summary counts them as "2 of 2", and no package appears.
TEST(WavelorePack, RefusedTrackMeansNoPackage) {
    const auto folder = FreshTestFolder();
    const fs::path missing = folder / "gone.wem";
    const fs::path notWem = folder / "notes.wem";
    WriteFile(notWem, "just text");
    const fs::path out = folder / "p.qpk";
    const Outcome outcome = Pack({"build", "--game", "fc6", "--type", "legacy", "--out", out.string(),
                                  missing.string(), notWem.string()});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    EXPECT_NE(outcome.err.find("wavelore-pack: error: " + missing.string() + ": no such file\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("wavelore-pack: error: " + notWem.string() + ": not a usable WEM file: "),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(
        outcome.err.find("wavelore-pack: error: 2 of 2 tracks could not be added; no package was written\n"),
        std::string::npos);
    // Exactly three lines: the two refusals and the summary. No warning or progress line may be
    // printed besides them.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 3) << outcome.err;
    EXPECT_FALSE(fs::exists(out));
}

// For info, a missing file gives exactly one stderr line and no output on stdout.
TEST(WavelorePack, InfoSaysWhyAFileIsRefused) {
    const auto folder = FreshTestFolder();
    const fs::path missing = folder / "gone.wem";
    const Outcome outcome = Pack({"info", missing.string()});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(outcome.err, "wavelore-pack: error: " + missing.string() + ": no such file\n");
    EXPECT_EQ(outcome.out, "");
}

// Checks what ReadListFile accepts. &amp; is decoded. Volumes are read with the comma symbols, and
// spaces around a value are allowed. "+0" reads as 0. A non-Music element, an extra attribute and
// a Music nested inside a Music are all ignored without adding a problem.
TEST(ReadListFile, TakesWhatTheWindowWrites) {
    const auto folder = FreshTestFolder();
    const fs::path list = folder / "Wavelore.xml";
    WriteFile(
        list,
        ListFile({
            R"(<Music FileName="/m/a &amp; b.wem" Name="A" Volume="-6,5" Duration="184" Condition="night" />)",
            R"(<Music FileName="/m/c.wem" Volume=" 1000,5 " Duration="+0" />)",
            R"(<Other FileName="/m/ignored.wem" Volume="1" Duration="1" />)",
            R"(<Music FileName="/m/d.wem" Name="" Volume="2" Duration="-3" Extra="x"><Music /></Music>)",
        }));
    const StationListContents contents = wavelore_pack::ReadListFile(list, kComma);
    EXPECT_TRUE(contents.problems.empty());
    // Three tracks from four elements: <Other> and the nested <Music /> are not counted.
    ASSERT_EQ(contents.tracks.size(), 3u);
    EXPECT_EQ(contents.tracks[0].FileName, "/m/a & b.wem");
    EXPECT_EQ(contents.tracks[0].Name, "A");
    // Comparing floats exactly works here, because -6.5 and 1000.5 can be held exactly in a float.
    EXPECT_EQ(contents.tracks[0].Volume, -6.5f);
    EXPECT_EQ(contents.tracks[0].Duration, 184);
    EXPECT_EQ(contents.tracks[0].Condition, "night");
    // An absent Name or Condition gives nullopt, while Name="" gives an empty string.
    EXPECT_EQ(contents.tracks[1].Name, std::nullopt);
    EXPECT_EQ(contents.tracks[1].Condition, std::nullopt);
    EXPECT_EQ(contents.tracks[1].Volume, 1000.5f);
    EXPECT_EQ(contents.tracks[1].Duration, 0);
    EXPECT_EQ(contents.tracks[2].Name, ""); // an empty name stays empty
    EXPECT_EQ(contents.tracks[2].Duration, -3);
}

// A list file that yields one problem, and how many tracks survive it.
struct ListProblemCase {
    const char* label;
    std::string document; // empty: no file at all
    std::size_t tracks;
    const char* problem;
};

class ListProblems : public testing::TestWithParam<ListProblemCase> {};

// Each row gives exactly one problem, keeps only the tracks that can be used, and never changes
// the file on disk.
TEST_P(ListProblems, AreReportedAndTheFileIsLeftAlone) {
    const auto folder = FreshTestFolder();
    const fs::path list = folder / "list.xml";
    // An empty document means no file is written, which is the Missing row.
    if (!GetParam().document.empty()) {
        WriteFile(list, GetParam().document);
    }
    const StationListContents contents = wavelore_pack::ReadListFile(list, kPoint);
    EXPECT_EQ(contents.tracks.size(), GetParam().tracks);
    ASSERT_EQ(contents.problems.size(), 1u);
    EXPECT_NE(contents.problems[0].find(GetParam().problem), std::string::npos) << contents.problems[0];
    if (!GetParam().document.empty()) {
        EXPECT_EQ(ReadFile(list), GetParam().document);
    }
}

// NoFileName keeps the second track. Its message says "Track 1 of" with no path, because the track
// has no file name to show. NoVolume shows the track's number and its path. The two Bad rows drop
// their only track, so zero tracks survive.
INSTANTIATE_TEST_SUITE_P(
    Files, ListProblems,
    testing::Values(
        ListProblemCase{"Missing", "", 0, "list.xml: no such station list file"},
        ListProblemCase{"NotXml", "<Files><Music", 0, "is not well-formed XML"},
        ListProblemCase{"WrongRoot", "<List><Music FileName=\"/a.wem\" Volume=\"1\" Duration=\"1\"/></List>",
                        0, "not <Files>"},
        ListProblemCase{"NoFileName", ListFile({R"(<Music Volume="1" Duration="1" />)", Music("/a.wem")}), 1,
                        "Track 1 of"},
        ListProblemCase{"NoVolume",
                        ListFile({Music("/a.wem"), R"(<Music FileName="/b.wem" Duration="1" />)"}), 1,
                        "Track 2 (/b.wem) of the station list was left out: it has no Volume"},
        ListProblemCase{"BadVolume", ListFile({Music("/a.wem", R"(Volume="loud" Duration="1")")}), 0,
                        "Volume \"loud\" is not a number"},
        ListProblemCase{"BadDuration", ListFile({Music("/a.wem", R"(Volume="1" Duration="1.5")")}), 0,
                        "Duration \"1.5\" is not a whole number"}),
    [](const testing::TestParamInfo<ListProblemCase>& info) { return std::string(info.param.label); });

// Names that would break a package: a file name that is no UTF-8 or holds a control
// character is refused with its bytes shown; a track name loses its control characters.
// Every package made here is opened by zipfile, unzip -t and xmllint afterwards.
struct NameCase {
    const char* label;
    // Written as the file's real name on disk, bytes and all.
    std::string fileName;
    std::string nameAttribute; // as written in the list file; empty: the file is named on the command line
    std::string refusal;       // what the error says; empty: the package is saved
    std::string listedName;    // the name in info.xml when saved
};

class Names : public testing::TestWithParam<NameCase> {};

// The list is always written, but it is used only when nameAttribute is not empty. Otherwise the
// file is named on the command line, so only the file name's checks apply. A refusal must leave no
// package. A saved package must keep the file name as its first entry and show the track name on a
// line of its own in info.xml.
TEST_P(Names, NeverBreakThePackage) {
    const auto folder = FreshTestFolder();
    const fs::path wem = MakeTrackFile(folder / "music", GetParam().fileName, 300, 1);
    const fs::path list = folder / "list.xml";
    WriteFile(list, ListFile({Music(wem, "Name=\"" + GetParam().nameAttribute +
                                             "\" Volume=\"-8\" Duration=\"10\"")}));
    const fs::path out = folder / "p.qpk";
    // This picks the command line: files named directly, or a list file that carries the Name
    // attribute.
    const Outcome outcome =
        GetParam().nameAttribute.empty()
            ? Pack({"build", "--game", "fc5", "--type", "new", "--out", out.string(), wem.string()})
            : Pack({"build", "--game", "fc5", "--type", "new", "--list", list.string(), "--out",
                    out.string()});
    if (!GetParam().refusal.empty()) {
        EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
        EXPECT_NE(outcome.err.find(GetParam().refusal), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(out));
        return;
    }
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const ZipArchive zip = ReadZip(out);
    // The track is the package's first entry, and its name must hold the exact bytes of the file
    // name.
    EXPECT_EQ(zip.entries[0].name, GetParam().fileName);
    // Matching newline, two spaces, the name and newline pins the name as a whole line, so a name
    // with control characters left in it would not match.
    EXPECT_NE(FindEntry(zip, "info.xml")->bytes.find("\n  " + GetParam().listedName + "\n"),
              std::string::npos)
        << FindEntry(zip, "info.xml")->bytes;
}

// The refusal text shows bytes as escapes: "\\xff", "\\x07", "\\r" and "\\n" appear in the message
// as text. Character references such as &#13; and &#9; become control characters when the XML is
// parsed, and are then dropped: "one&#13;two&#9;three" gives "onetwothree". The byte in "caf\xe9"
// is not UTF-8 and becomes the UTF-8 replacement character. The ampersand in NameWithLetters stays
// escaped in info.xml, while non-ASCII letters pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Tracks, Names,
    testing::Values(NameCase{"FileNameNotUtf8", "bad\xff\xfe.wem", "",
                             "bad\\xff\\xfe.wem: its name is not UTF-8 text", ""},
                    NameCase{"FileNameWithControlCharacter", "bell\x07.wem", "",
                             "bell\\x07.wem: its name holds control characters", ""},
                    NameCase{"FileNameWithCarriageReturn", "cr\r.wem", "",
                             "cr\\r.wem: its name holds control characters", ""},
                    NameCase{"FileNameWithLineFeed", "lf\n.wem", "",
                             "lf\\n.wem: its name holds control characters", ""},
                    NameCase{"NameWithCharacterReference", "a.wem", "one&#1;two", "", "onetwo"},
                    NameCase{"NameWithCarriageReturn", "a.wem", "one&#13;two&#9;three", "", "onetwothree"},
                    NameCase{"NameNotUtf8", "a.wem", "caf\xe9", "", "caf\xef\xbf\xbd"},
                    NameCase{"NameWithLetters", "Ünï ♪.wem", "Rock &amp; Roll ♪", "", "Rock &amp; Roll ♪"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// info refuses a file name that is not UTF-8 with the same check as build. Its stderr is that
// single line, with the folder and the escaped name.
TEST(Names, NotUtf8FileNameIsShownEscaped) {
    const auto folder = FreshTestFolder();
    const fs::path wem = MakeTrackFile(folder, "bad\xff\xfe.wem", 300, 1);
    const Outcome outcome = Pack({"info", wem.string()});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(outcome.err,
              "wavelore-pack: error: " + folder.string() +
                  "/bad\\xff\\xfe.wem: its name is not UTF-8 text, which a package can't hold\n");
}

// The executable stopped by a signal halfway through a build: the shell's status for
// that signal, and no file left in the folder.
class StoppedBySignal : public testing::TestWithParam<std::pair<int, int>> {};

// Runs the real executable in a child process whose stderr is a pipe. The first byte on that pipe
// means the build has started writing progress, and only then is the signal sent.
TEST_P(StoppedBySignal, ExitsWithTheSignalsStatusAndLeavesNothing) {
    const auto [signal, status] = GetParam();
    const auto folder = FreshTestFolder();
    // 24u << 20 is 25165824, passed to MakeTrackFile as a size-like argument for a large track.
    const fs::path wem = MakeTrackFile(folder / "music", "big.wem", 24u << 20, 1);
    const fs::path out = folder / "p.qpk";
    // lines[0] is the read end and lines[1] the write end.
    int lines[2];
    ASSERT_EQ(::pipe(lines), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, stderr becomes the pipe's write end and the read end is closed. _exit(127)
    // runs only if execl returns, meaning the executable could not be started, and it leaves
    // without the parent's atexit handlers.
    if (child == 0) {
        ::dup2(lines[1], STDERR_FILENO); // where the progress goes
        ::close(lines[0]);
        ::execl(WAVELORE_PACK_EXECUTABLE, "wavelore-pack", "build", "--game", "fc5", "--type", "new",
                "--threads", "1", "--out", out.c_str(), wem.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(lines[1]);
    // The parent has closed its copy of the write end. If the child ends without writing, read
    // then returns 0 instead of waiting for ever.
    char byte = 0;
    // This read blocks until the first byte arrives. A child that dies before writing makes it
    // return 0, and the assertion fails.
    ASSERT_EQ(::read(lines[0], &byte, 1), 1); // the first progress line: the build has begun
    ASSERT_EQ(::kill(child, signal), 0);
    int waitStatus = 0;
    // waitpid reaps the child and fills in how it ended.
    ASSERT_EQ(::waitpid(child, &waitStatus, 0), child);
    ::close(lines[0]);
    // WIFEXITED requires a normal exit and not death by the signal. The executable must catch the
    // signal and exit with 128 plus its number: 143 for SIGTERM (15) and 130 for SIGINT (2).
    ASSERT_TRUE(WIFEXITED(waitStatus));
    EXPECT_EQ(WEXITSTATUS(waitStatus), status);
    // The listing is not sorted. Only one entry is expected, so order doesn't matter here.
    std::vector<std::string> left;
    for (const auto& item : fs::directory_iterator(folder)) {
        left.push_back(item.path().filename().string());
    }
    // Only the music folder may remain: neither the package nor any temporary file.
    EXPECT_EQ(left, std::vector<std::string>{"music"});
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedBySignal,
                         testing::Values(std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             // The test names are "Term" and "Int".
                             return std::string(info.param.first == SIGTERM ? "Term" : "Int");
                         });

// "--" ends the options, so "-x.wem" is taken as a file and found in the current directory. The
// working directory is moved to the folder only for that run. The first output line is the name
// without its extension. Without "--" the same word is an unknown option. --help after a command
// prints usage on stdout with status 0.
TEST(WavelorePack, InfoTakesFilesAfterDoubleDashAndHelp) {
    const auto folder = FreshTestFolder();
    const fs::path dashed = MakeTrackFile(folder, "-x.wem", 300, 1);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    const Outcome files = Pack({"info", "--", "-x.wem"});
    // Restored at once, so later checks and tests run in the old working directory.
    fs::current_path(before);
    EXPECT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(files.out.rfind("-x\n", 0), 0u) << files.out;
    const Outcome option = Pack({"info", "-x.wem"});
    EXPECT_EQ(option.status, wavelore_pack::kExitUsage);
    EXPECT_NE(option.err.find("Unknown option -x.wem"), std::string::npos) << option.err;
    for (const char* command : {"info", "build"}) {
        const Outcome help = Pack({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out.rfind("Usage:", 0), 0u) << command;
    }
}

// The cases below add real WEM files, so they need the WEM reader: a reader that refuses
// the corpus file fails them all, here, with its own message.
class WithWemReader : public testing::Test {
protected:
    // Before copying anything, the corpus small.wem is put through CheckTrack. If that fails, the
    // fatal assertion ends SetUp, googletest skips the test body, and the failure shows the
    // reader's last message.
    void SetUp() override {
        const CheckedTrack checked = CheckTrack(PickedFile((kCorpus / "small.wem").string()));
        ASSERT_TRUE(checked.entry) << "the WEM reader refuses " << (kCorpus / "small.wem") << ": "
                                   << (checked.messages.empty() ? "" : checked.messages.back());
        folder_ = FreshTestFolder();
        small_ = folder_ / "music" / "small.wem";
        large_ = folder_ / "music" / "large.wem";
        // copy_file doesn't create missing parent folders, so music is made first.
        fs::create_directories(small_.parent_path());
        fs::copy_file(kCorpus / "small.wem", small_);
        fs::copy_file(kCorpus / "large.wem", large_);
    }

    fs::path folder_;
    fs::path small_; // mono
    fs::path large_; // stereo
};

// With Lines progress, stderr holds the stereo warning for large.wem first, then one "[k/n] name"
// line per track. Stdout holds only a summary with the package's size. The tracks' bytes are
// stored unchanged, in command-line order.
TEST_F(WithWemReader, BuildsFromWemFilesWithProgressAndTheStereoWarning) {
    const fs::path out = folder_ / "p.qpk";
    const Outcome outcome = Pack(
        {"build", "--game", "fc5", "--type", "new", "--out", out.string(), small_.string(), large_.string()},
        kPoint, wavelore_pack::ProgressStyle::Lines);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The size is read after the run, so the byte count must match the package as written.
    EXPECT_EQ(outcome.out, out.string() + ": 2 tracks, " + std::to_string(fs::file_size(out)) + " bytes\n");
    EXPECT_EQ(outcome.err, "wavelore-pack: warning: " + large_.string() +
                               ": more than 1 channel; single channel audio gives better 3D sound\n"
                               "[1/2] small\n[2/2] large\n");
    const ZipArchive zip = ReadZip(out);
    // Six entries: the two tracks and four more, among them info.xml and info_replace.xml.
    ASSERT_EQ(zip.entries.size(), 6u);
    EXPECT_EQ(zip.entries[0].bytes, ReadFile(small_));
    EXPECT_EQ(zip.entries[1].bytes, ReadFile(large_));
    // The defaults of a picked file: -8 dB, so the loudest level stays -8.
    EXPECT_NE(FindEntry(zip, "info_replace.xml")
                  ->bytes.find(R"(<Replace find="-8" replace="-8" type="Float32" />)"),
              std::string::npos);
}

// Bar progress with three threads. small.wem is named through music/../music, and its progress
// label is still just "small".
TEST_F(WithWemReader, OnATerminalRedrawsOneLineWithABar) {
    const fs::path out = folder_ / "p.qpk";
    const Outcome outcome =
        Pack({"build", "--game", "fc5", "--type", "new", "--threads", "3", "--out", out.string(),
              (folder_ / "music" / ".." / "music" / "small.wem").string(), large_.string()},
             kPoint, wavelore_pack::ProgressStyle::Bar);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // Every redraw returns to the line's start and clears what a longer one left; the
    // line fits the 60 columns; the saved message starts on a line of its own.
    const std::string& text = outcome.err;
    // The warning comes before any redraw. The first redraw's "\r" follows the warning's newline.
    ASSERT_EQ(text.rfind("wavelore-pack: warning: ", 0), 0u) << text;
    ASSERT_NE(text.find("\n\r[1/2] small "), std::string::npos) << text;
    EXPECT_NE(text.find("\r[2/2] large "), std::string::npos) << text;
    // The last redraw is a full bar of twenty '#' at 100%, the erase-to-end-of-line escape, then
    // one newline.
    EXPECT_TRUE(text.ends_with("[####################] 100%\x1b[K\n")) << text;
    EXPECT_EQ(outcome.out, out.string() + ": 2 tracks, " + std::to_string(fs::file_size(out)) + " bytes\n");
    // Each search starts one past the "\r" found before. If a "\r" had no later "\x1b[K", find
    // would return npos, the difference would be huge, and the check would fail.
    for (std::size_t start = 0; (start = text.find('\r', start)) != std::string::npos; ++start) {
        EXPECT_LE(text.find("\x1b[K", start) - start, 60u) << text; // \r and at most 59 characters
    }
    EXPECT_EQ(ReadZip(out).entries.size(), 6u);
}

TEST_F(WithWemReader, BuildsFromAListFileInTheUsersLocale) {
    const fs::path list = folder_ / "list.xml";
    WriteFile(list,
              ListFile({Music(
                  large_, R"(Name="Morning &amp; Night" Volume="-3,5" Duration="0" Condition="night")")}));
    const fs::path out = folder_ / "p.qpk";
    const Outcome outcome =
        Pack({"build", "--game", "fcnd", "--type", "legacy", "--list", list.string(), "--out", out.string()},
             kComma);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, out.string() + ": 1 track, " + std::to_string(fs::file_size(out)) + " bytes\n");
    const ZipArchive zip = ReadZip(out);
    const std::string info = FindEntry(zip, "info.xml")->bytes;
    EXPECT_NE(info.find("<Game>FCND</Game>"), std::string::npos);
    EXPECT_NE(info.find("  Morning &amp; Night\n"), std::string::npos);
    const std::string replace = FindEntry(zip, "info_replace.xml")->bytes;
    // -8 + 8 moved to the track's volume, written with the locale's comma.
    EXPECT_NE(replace.find(R"(<Replace find="-8" replace="-3,5" type="Float32" />)"), std::string::npos);
    EXPECT_NE(replace.find(R"(templateValueMinT="19" templateValueMaxT="23")"), std::string::npos);
    // Duration 0 in the list means the WEM's own length (6.06 s: 7 whole seconds).
    EXPECT_NE(replace.find(R"(Duration="7")"), std::string::npos);
}

// 91 copies of the small track. The legacy type refuses them with the exact message and writes
// nothing. The new type takes all of them. An empty list is refused with its own message.
TEST_F(WithWemReader, TrackLimitsAreTheWindows) {
    const fs::path list = folder_ / "list.xml";
    std::vector<std::string> tracks;
    for (int k = 0; k < 91; ++k) {
        const fs::path copy = folder_ / "copies" / (std::to_string(k) + ".wem");
        fs::create_directories(copy.parent_path());
        fs::copy_file(small_, copy, fs::copy_options::overwrite_existing);
        tracks.push_back(Music(copy));
    }
    WriteFile(list, ListFile(tracks));
    const fs::path out = folder_ / "p.qpk";
    const Outcome legacy =
        Pack({"build", "--game", "fc6", "--type", "legacy", "--list", list.string(), "--out", out.string()});
    EXPECT_EQ(legacy.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(legacy.err,
              "wavelore-pack: error: You have too much music files, remove some of them. Maximum count of "
              "musics per station is 90.\n");
    EXPECT_FALSE(fs::exists(out));
    const Outcome fresh =
        Pack({"build", "--game", "fc6", "--type", "new", "--list", list.string(), "--out", out.string()});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    // 95 entries are the 91 tracks plus the same four entries that are not tracks, as in the six
    // of a two-track package.
    EXPECT_EQ(ReadZip(out).entries.size(), 95u);

    WriteFile(list, ListFile({}));
    const Outcome empty = Pack({"build", "--game", "fc6", "--type", "new", "--list", list.string(), "--out",
                                (folder_ / "e.qpk").string()});
    EXPECT_EQ(empty.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(empty.err, "wavelore-pack: error: There are no music files, can't create package!\n");
}

// For each file, info prints CheckTrack's tooltip, which begins with the file's name, then whether
// it decodes and its loudness. A blank line separates the files, with none after the last. The
// stereo warning goes to stderr.
TEST_F(WithWemReader, InfoPrintsTheTooltipOfEachFile) {
    const Outcome outcome = Pack({"info", small_.string(), large_.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const auto small = CheckTrack(PickedFile(small_.string()));
    const auto large = CheckTrack(PickedFile(large_.string()));
    EXPECT_EQ(outcome.out.rfind("small\n", 0), 0u);
    // Each tooltip, then whether the file decodes and its loudness.
    EXPECT_EQ(outcome.out, small.entry->Tooltip + "Decodable: yes\nLoudness: -30.9 LUFS\n\n" +
                               large.entry->Tooltip + "Decodable: yes\nLoudness: -14.3 LUFS\n");
    EXPECT_EQ(outcome.err, "wavelore-pack: warning: " + large_.string() +
                               ": more than 1 channel; single channel audio gives better 3D sound\n");
}

// CheckTrack accepts this file and gives it a tooltip, yet it cannot be decoded. info still exits
// with 0 and gives the reason on the Decodable line.
TEST_F(WithWemReader, InfoSaysWhyAnAcceptedFileCannotBeDecoded) {
    const fs::path older = folder_ / "older.wem";
    fs::copy_file(kCorpus / "194325527.wem", older);
    const Outcome outcome = Pack({"info", older.string()}, kComma);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const auto track = CheckTrack(PickedFile(older.string()));
    EXPECT_EQ(outcome.out.rfind(
                  track.entry->Tooltip +
                      "Decodable: no, made by Wwise 2011\u20132012, whose codebooks Wavelore does not have\n",
                  0),
              0u)
        << outcome.out;
}

// Reads a WAV file whole: its format and its samples as floats.
struct WavContents {
    SF_INFO info{};
    std::vector<float> samples;
};

// libsndfile fills wav.info on open. If the open fails, a non-fatal failure is recorded and the
// returned contents are empty, with a zeroed info. sf_strerror(nullptr) reports why the last open
// failed.
WavContents ReadWav(const fs::path& path) {
    WavContents wav;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path << ": " << sf_strerror(nullptr);
        return wav;
    }
    // The samples are interleaved: frames times channels floats in all.
    wav.samples.resize(static_cast<std::size_t>(wav.info.frames * wav.info.channels));
    sf_readf_float(file, wav.samples.data(), wav.info.frames);
    sf_close(file);
    return wav;
}

// Decodes the WEM directly with WemDecoder, to get the reference samples that the decode command's
// WAV is compared with.
std::vector<float> DecodedSamples(const fs::path& wem) {
    WemDecoder decoder = DecodeWem(wem.string());
    std::vector<float> samples(decoder.TotalFrames() * static_cast<std::uint64_t>(decoder.Channels()));
    // Read returns the number of frames it read, which must be the whole file.
    EXPECT_EQ(decoder.Read(samples.data(), decoder.TotalFrames()), decoder.TotalFrames());
    return samples;
}

// Without options, decode writes a 16-bit WAV beside the input. Each sample there must lie within
// one 16-bit step of the reference, after clamping to [-1, 1], because 16 bits can't hold samples
// beyond full scale. With --float and -o, the samples must match exactly.
TEST_F(WithWemReader, DecodeWritesSixteenBitOrFloatWav) {
    const std::vector<float> reference = DecodedSamples(large_);

    const Outcome plain = Pack({"decode", large_.string()});
    EXPECT_EQ(plain.status, 0) << plain.err;
    const fs::path beside = fs::path(large_).replace_extension(".wav");
    EXPECT_EQ(plain.out, "Wrote " + beside.string() + ": 267264 frames, 2 channels, 44100 Hz, 16-bit.\n");
    const WavContents sixteen = ReadWav(beside);
    EXPECT_EQ(sixteen.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(sixteen.info.channels, 2);
    EXPECT_EQ(sixteen.info.samplerate, 44100);
    ASSERT_EQ(sixteen.samples.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
        ASSERT_NEAR(sixteen.samples[i], std::clamp(reference[i], -1.0f, 1.0f), 1.0 / 32768) << i;
    }

    const fs::path named = folder_ / "out" / "float.wav";
    fs::create_directories(named.parent_path());
    const Outcome floats = Pack({"decode", "--float", large_.string(), "-o", named.string()});
    EXPECT_EQ(floats.status, 0) << floats.err;
    const WavContents exact = ReadWav(named);
    EXPECT_EQ(exact.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(exact.samples, reference);
    // One file in the output folder: the WAV, with nothing else written beside it.
    EXPECT_EQ(FilesIn(named.parent_path()), 1u); // no temporary file left behind
}

// An existing target is refused and keeps its bytes. --force replaces it. Naming the input itself
// as the output is refused even with --force.
TEST_F(WithWemReader, DecodeNeverReplacesAFileUnasked) {
    const fs::path target = folder_ / "taken.wav";
    WriteFile(target, "mine");
    const Outcome refused = Pack({"decode", small_.string(), "-o", target.string()});
    EXPECT_EQ(refused.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(refused.err,
              "wavelore-pack: error: " + target.string() + ": already exists (--force replaces it)\n");
    EXPECT_EQ(ReadFile(target), "mine");

    const Outcome forced = Pack({"decode", small_.string(), "-o", target.string(), "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // 34311 is the length of small.wem in frames, so the replaced file holds the whole decode.
    EXPECT_EQ(ReadWav(target).info.frames, 34311);

    const Outcome overInput = Pack({"decode", small_.string(), "-o", small_.string(), "--force"});
    EXPECT_EQ(overInput.status, wavelore_pack::kExitFailure);
    EXPECT_NE(overInput.err.find("can't be written over its input file"), std::string::npos);
}

// Three corpus files, each refused for its own reason, with no WAV written beside any of them. A
// missing file gets the plain "no such file" line.
TEST_F(WithWemReader, DecodeRefusesWhatItCannotDecodeAndWritesNothing) {
    const fs::path folder = folder_ / "refused";
    fs::create_directories(folder);
    struct Case {
        const char* corpusFile;
        const char* reason;
    };
    for (const Case& c :
         {Case{"194325527.wem", "made by Wwise 2011\u20132012, whose codebooks Wavelore does not have\n"},
          Case{"474329706.wem", "it holds Opus audio (codec 0x3041), not Wwise Vorbis"},
          Case{"919474616.wem", "its header cannot be read (RIFF truncated)"}}) {
        const fs::path input = folder / c.corpusFile;
        fs::copy_file(kCorpus / c.corpusFile, input);
        const Outcome outcome = Pack({"decode", input.string()});
        EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
        // rfind with position 0 is a starts-with test, so the reason must directly follow "cannot
        // be decoded: ".
        EXPECT_EQ(outcome.err.rfind(
                      "wavelore-pack: error: " + input.string() + ": cannot be decoded: " + c.reason, 0),
                  0u)
            << outcome.err;
        EXPECT_FALSE(fs::exists(fs::path(input).replace_extension(".wav")));
    }
    // Three files in the folder means only the copies are there, with no WAV left.
    EXPECT_EQ(FilesIn(folder), 3u);
    const Outcome missing = Pack({"decode", (folder / "gone.wem").string()});
    EXPECT_EQ(missing.err, "wavelore-pack: error: " + (folder / "gone.wem").string() + ": no such file\n");
}

// A Far Cry 5 station taken apart and built again for Far Cry 6, in a locale that writes
// decimal commas: names, volumes, lengths, hours and order come through, and two files of
// one name both keep their music.
TEST(WavelorePackUnpack, MovesAStationToAnotherGame) {
    // Two of the three tracks are both named song.wem, in different folders. The station is built
    // for fc5 from a list with comma volumes, listed with info, unpacked, and rebuilt as an fc6
    // legacy package. Every track field must survive each step.
    const auto folder = FreshTestFolder();
    const auto first = MakeTrackFile(folder / "one", "song.wem", 400, 1);
    const auto second = MakeTrackFile(folder / "two", "song.wem", 500, 2);
    const auto third = MakeTrackFile(folder / "one", "other.wem", 600, 3);
    const fs::path list = folder / "list.xml";
    WriteFile(
        list,
        ListFile({Music(first, R"(Name="Song &amp; Dance" Volume="-3,25" Duration="184" Condition="night")"),
                  Music(second, R"(Name="Song" Volume="4" Duration="61" Condition="7-12")"),
                  Music(third, R"(Name=" Other " Volume="-12,5" Duration="5" Condition="0-23")")}));
    const fs::path fc5 = folder / "fc5.qpk";
    const Outcome built = Pack(
        {"build", "--game", "fc5", "--type", "new", "--list", list.string(), "--out", fc5.string()}, kComma);
    ASSERT_EQ(built.status, 0) << built.err;

    const Outcome info = Pack({"info", fc5.string()}, kComma);
    EXPECT_EQ(info.status, 0) << info.err;
    // Volumes are right-aligned and use the comma. A length of 184 s shows as 3:04 and 61 s as
    // 1:01. "night" and "7-12" are turned into words, and the name " Other " keeps both of its
    // spaces.
    EXPECT_EQ(info.out, fc5.string() + ": a New package for Far Cry 5, 3 tracks\n"
                                       "  #    Volume  Length  Hours                   Name\n"
                                       "  1  -3,25 dB    3:04  Only during night time  Song & Dance\n"
                                       "  2      4 dB    1:01  From 7h to 12h          Song\n"
                                       "  3  -12,5 dB    0:05  From 0h to 23h           Other \n");
    // The JSON fields are a WEM file's: a package among the files is refused before any
    // output, whatever else is named.
    const Outcome json = Pack({"info", "--json", first.string(), fc5.string()}, kComma);
    // The whole command is a usage error with nothing on stdout, even though the first file is a
    // valid WEM.
    EXPECT_EQ(json.status, wavelore_pack::kExitUsage);
    EXPECT_EQ(json.out, "");
    EXPECT_NE(json.err.find("wavelore-pack: error: --json describes WEM files only, and " + fc5.string() +
                            " is a package"),
              std::string::npos)
        << json.err;

    const fs::path out = folder / "unpacked";
    const Outcome unpacked = Pack({"unpack", fc5.string(), "--out-dir", out.string()}, kComma);
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    EXPECT_NE(unpacked.out.find("Unpacked 3 tracks of a Far Cry 5 New package into " + out.string()),
              std::string::npos)
        << unpacked.out;
    // The second song.wem is unpacked as "song (2).wem", so both tracks keep their music. The list
    // is written as Wavelore.xml.
    EXPECT_EQ(testsupport::FolderListing(out),
              (std::vector<std::string>{"Wavelore.xml", "other.wem", "song (2).wem", "song.wem"}));
    EXPECT_EQ(ReadFile(out / "song.wem"), ReadFile(first));
    EXPECT_EQ(ReadFile(out / "song (2).wem"), ReadFile(second));

    const fs::path fc6 = folder / "fc6.qpk";
    const Outcome rebuilt = Pack({"build", "--game", "fc6", "--type", "legacy", "--list",
                                  (out / "Wavelore.xml").string(), "--out", fc6.string()},
                                 kComma);
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
    const PackageContents before = PackageReader(fc5.string()).Contents();
    const PackageContents after = PackageReader(fc6.string()).Contents();
    // 8 is the game code that PackageReader gives back for the fc6 rebuild.
    EXPECT_EQ(after.gameCode, 8);
    EXPECT_EQ(after.type, PackageType::Legacy);
    ASSERT_EQ(after.tracks.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(after.tracks[k].name, before.tracks[k].name);
        EXPECT_EQ(after.tracks[k].volume, before.tracks[k].volume);
        EXPECT_EQ(after.tracks[k].duration, before.tracks[k].duration);
        EXPECT_EQ(after.tracks[k].condition, before.tracks[k].condition);
        EXPECT_EQ(after.tracks[k].entryName, before.tracks[k].entryName);
    }
    // These show the fc5 package really held the list's values, so the loop above didn't compare
    // two default values.
    EXPECT_EQ(before.tracks[0].volume, -3.25f);
    EXPECT_EQ(before.tracks[0].condition, "night");

    // Again into the same folder: the list file is kept unless --force, the music reused.
    const std::string listBefore = ReadFile(out / "Wavelore.xml");
    // A second unpack into the same folder fails because Wavelore.xml is already there.
    const Outcome again = Pack({"unpack", fc5.string(), "--out-dir", out.string()}, kComma);
    EXPECT_EQ(again.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(again.err, "wavelore-pack: error: " + (out / "Wavelore.xml").string() +
                             ": already exists (--force replaces it, or give another --out-dir)\n");
    const Outcome forced = Pack({"unpack", fc5.string(), "--out-dir", out.string(), "--force"}, kComma);
    EXPECT_EQ(forced.status, 0) << forced.err;
    // With --force the listing stays the same: the music files are reused, with no "song (3).wem"
    // added, and the list comes out byte for byte the same.
    EXPECT_EQ(testsupport::FolderListing(out),
              (std::vector<std::string>{"Wavelore.xml", "other.wem", "song (2).wem", "song.wem"}));
    EXPECT_EQ(ReadFile(out / "Wavelore.xml"), listBefore);
}

// A text file with an upper-case .QPK extension is refused by both unpack and info with the same
// line. The output folder is never created, so the folder holds only the notes file.
TEST(WavelorePackUnpack, RefusesWhatIsNoPackageAndWritesNothing) {
    const auto folder = FreshTestFolder();
    const fs::path notes = folder / "notes.QPK";
    WriteFile(notes, "just some notes\n");
    const fs::path out = folder / "out";
    const Outcome unpacked = Pack({"unpack", notes.string(), "--out-dir", out.string()});
    EXPECT_EQ(unpacked.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(unpacked.err, "wavelore-pack: error: " + notes.string() + " is not a Wavelore package.\n");
    EXPECT_EQ(unpacked.out, "");
    const Outcome info = Pack({"info", notes.string()});
    EXPECT_EQ(info.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(info.err, "wavelore-pack: error: " + notes.string() + " is not a Wavelore package.\n");
    EXPECT_EQ(testsupport::FolderListing(folder), (std::vector<std::string>{"notes.QPK"}));
}

} // namespace
