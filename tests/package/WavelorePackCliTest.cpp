// What the packer owes scripts and people at a terminal: usage for every command, its
// version, one-line messages with the program's prefix, progress that leaves pipes clean.
#include "Commands.h"
#include "PackerChild.h"
#include "WavelorePack.h"
#include "ZipReading.h"
#include "tests/support/Files.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::Lines;
using testsupport::ReadFile;

namespace {

const fs::path kCorpus = fs::path(WAVELORE_SHARED_DIR) / "wem-corpus";

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome Pack(const std::vector<std::string>& arguments,
             wavelore_pack::ProgressStyle progress = wavelore_pack::ProgressStyle::Lines) {
    std::ostringstream out;
    std::ostringstream err;
    wavelore_pack::Environment environment;
    environment.progress = progress;
    const int status = wavelore_pack::Run(arguments, out, err, environment);
    return {status, out.str(), err.str()};
}

// The executable itself, with `variables` added to the environment ("NAME=value") and
// stdin on /dev/null and stdout and stderr on files, as a script's pipes would be.
Outcome PackExecutable(const std::vector<std::string>& arguments, const std::vector<std::string>& variables,
                       const fs::path& folder) {
    // The two capture files sit in the test's own folder and are removed once read, so a second
    // run in the same folder starts without them and the folder holds only what the test made.
    const fs::path outFile = folder / "stdout";
    const fs::path errFile = folder / "stderr";
    // The child starts here. Wait blocks until it ends, and only then are ExitStatus and the two
    // files read, so the outcome holds everything the executable wrote.
    PackerChild packer(arguments, {variables, outFile, errFile});
    packer.Wait();
    // ReadFile comes after Wait because the child may still be writing until it has ended.
    Outcome outcome{packer.ExitStatus(), ReadFile(outFile), ReadFile(errFile)};
    fs::remove(outFile);
    fs::remove(errFile);
    return outcome;
}

// Every way of asking for a command's usage prints it, and only it, on stdout.
struct HelpCase {
    // Used only as the suffix of the instantiated test's name, so it must be a valid test name.
    const char* label;
    std::vector<std::string> before; // arguments before the command's name
    std::vector<std::string> after;  // arguments after it
};

// Each HelpCase is run against every command from Commands(), so one form of asking for help is
// checked for all commands at once.
class CommandHelp : public testing::TestWithParam<HelpCase> {};

// The arguments are built as before + name + after: for AfterQuiet and the build command that is
// {"-q", "build", "-q", "-h"}, with -q given both before and after the command's name.
TEST_P(CommandHelp, PrintsTheCommandsOwnUsage) {
    for (const wavelore_pack::Command& command : wavelore_pack::Commands()) {
        std::vector<std::string> arguments = GetParam().before;
        arguments.emplace_back(command.name);
        arguments.insert(arguments.end(), GetParam().after.begin(), GetParam().after.end());
        const Outcome outcome = Pack(arguments);
        // Usage must match the command's usage text exactly, exit 0 and leave stderr empty, so a
        // script can pipe the help without noise.
        EXPECT_EQ(outcome.status, 0) << command.name;
        EXPECT_EQ(outcome.out, command.usage) << command.name;
        EXPECT_EQ(outcome.err, "") << command.name;
        // Synopsis, then (for all but help) the options, and an example.
        EXPECT_EQ(outcome.out.rfind("Usage: wavelore-pack " + std::string(command.name), 0), 0u)
            << outcome.out;
        // Each usage text must show an example line that starts with the command's own name
        // followed by a space.
        EXPECT_NE(outcome.out.find("\nExample:\n  wavelore-pack " + std::string(command.name) + " "),
                  std::string::npos)
            << outcome.out;
        // The help command is the only one whose usage need not list -h, --help among its options.
        if (command.name != "help") {
            EXPECT_NE(outcome.out.find("\n  -h, --help "), std::string::npos) << outcome.out;
        }
    }
}

// The forms cover --help, -h, the help command and help after -q. In AmongOtherOptions, help is
// still printed although the other options (the --threads value and a file that doesn't exist)
// would otherwise be refused.
INSTANTIATE_TEST_SUITE_P(
    Forms, CommandHelp,
    testing::Values(HelpCase{"LongOption", {}, {"--help"}}, HelpCase{"ShortOption", {}, {"-h"}},
                    HelpCase{"HelpCommand", {"help"}, {}},
                    // Asked for in the middle of a command line, even a wrong one.
                    HelpCase{"AmongOtherOptions", {}, {"--threads", "0", "--help", "x.wem"}},
                    HelpCase{"AfterQuiet", {"-q"}, {"-q", "-h"}}),
    [](const testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.label); });

// Without a command, each of the four forms prints the overview. That overview must name every
// command on its own line, indented by two spaces and followed by a space, and it must give the
// default converted folder.
TEST(Overview, ListsEveryCommandAndNamesTheConvertedFolder) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"help"}, {"-q", "--help"}}) {
        const Outcome outcome = Pack(arguments);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out, wavelore_pack::Overview());
    }
    const std::string overview = wavelore_pack::Overview();
    for (const wavelore_pack::Command& command : wavelore_pack::Commands()) {
        EXPECT_NE(overview.find("\n  " + std::string(command.name) + " "), std::string::npos) << command.name;
    }
    EXPECT_NE(overview.find("~/.local/share/Wavelore/converted"), std::string::npos);
}

// Both spellings print exactly one line on stdout, with exit status 0 and nothing on stderr.
TEST(Version, IsOneLineOnStdout) {
    for (const char* flag : {"--version", "-V"}) {
        const Outcome outcome = Pack({flag});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, "wavelore-pack 4.01\n");
        EXPECT_EQ(outcome.err, "");
    }
}

// After "--" a "--help" is a file's name.
TEST(CommandHelp, AfterDoubleDashIsAFile) {
    // "--" ends option parsing, so "--help" is looked up as a path in the current directory. The
    // result is a per-file failure (kExitFailure), not help and not a usage error.
    const Outcome outcome = Pack({"info", "--", "--help"});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(outcome.err, "wavelore-pack: error: --help: no such file\n");
}

// One file each command can't use: every message is one line with the program's prefix,
// names the file, and nothing goes to stdout.
struct BadFileCase {
    const char* label;
    // Only an argument that starts with '@' is rewritten: "@/p.qpk" becomes the folder's path
    // followed by "/p.qpk", and a bare "@" becomes the folder itself.
    std::vector<std::string> arguments; // "@" stands for the test's folder
    int status;
    // Matched as a prefix of stderr's first line, so the message may carry more after it. Only the
    // first '@' is replaced.
    const char* firstLine; // the start of the first line; "@" stands for the folder
};

class MessagePrefixes : public testing::TestWithParam<BadFileCase> {};

// Each case runs in-process on a fresh folder that holds two files containing text where audio is
// expected, so the command reaches its per-file check instead of failing for lack of a file.
TEST_P(MessagePrefixes, AreOneLinePerFile) {
    const fs::path folder = FreshTestFolder();
    testsupport::WriteFile(folder / "text.wem", "just text");
    testsupport::WriteFile(folder / "text.flac", "just text");
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(argument.starts_with('@') ? folder.string() + argument.substr(1) : argument);
    }
    wavelore_pack::Environment environment;
    // The converted folder is pointed into the test folder, so a build given an audio file never
    // touches the user's own converted folder.
    environment.convertedFolder = folder / "converted";
    std::ostringstream out;
    std::ostringstream err;
    const int status = wavelore_pack::Run(arguments, out, err, environment);
    EXPECT_EQ(status, GetParam().status);
    EXPECT_EQ(out.str(), "");
    const std::vector<std::string> lines = Lines(err.str());
    // The check needs at least one line on stderr; an empty stderr stops the test here instead of
    // indexing lines[0].
    ASSERT_FALSE(lines.empty());
    std::string first = GetParam().firstLine;
    // Only the first '@' in firstLine is replaced; none of the expected lines contain a second
    // one.
    if (const auto at = first.find('@'); at != std::string::npos) {
        first.replace(at, 1, folder.string());
    }
    // rfind with position 0 returns 0 only when lines[0] starts with `first`, so this is a prefix
    // test.
    EXPECT_EQ(lines[0].rfind(first, 0), 0u) << lines[0];
    // Every line on stderr, summary lines included, must carry the error prefix. A warning or
    // progress line here would fail the test.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind("wavelore-pack: error: ", 0), 0u) << line;
    }
}

// Status 1 is a failure of a file; status 2, in the Usage case, is a wrong command line.
INSTANTIATE_TEST_SUITE_P(
    Commands, MessagePrefixes,
    testing::Values(
        BadFileCase{"Build",
                    {"build", "--game", "fc5", "--type", "new", "--out", "@/p.qpk", "@/text.wem"},
                    1,
                    "wavelore-pack: error: @/text.wem: not a usable WEM file: missing RIFF"},
        BadFileCase{"BuildAudio",
                    {"build", "--game", "fc5", "--type", "new", "--out", "@/p.qpk", "@/text.flac"},
                    1,
                    "wavelore-pack: error: @/text.flac: is not an audio file Wavelore can read (WAV, AIFF, "
                    "FLAC, MP3, Ogg Vorbis or "
                    "Opus)"},
        BadFileCase{
            "Convert", {"convert", "@/gone.flac"}, 1, "wavelore-pack: error: @/gone.flac: doesn't exist"},
        BadFileCase{"Info",
                    {"info", "@/text.wem"},
                    1,
                    "wavelore-pack: error: @/text.wem: not a usable WEM file: missing RIFF"},
        BadFileCase{"Decode", {"decode", "@/gone.wem"}, 1, "wavelore-pack: error: @/gone.wem: no such file"},
        BadFileCase{
            "DecodeUnreadable",
            {"decode", "@/text.wem"},
            1,
            "wavelore-pack: error: @/text.wem: cannot be decoded: its header cannot be read (missing RIFF)"},
        BadFileCase{"Usage",
                    {"build", "--bogus", "@"},
                    2,
                    "wavelore-pack: error: Unknown option --bogus. See 'wavelore-pack build --help'."}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.label); });

// An unknown option names the command's own help, and an unknown command names the general help.
// Asking help about an unknown command is a usage error, not success.
TEST(MessagePrefixes, AUsageErrorPointsAtTheCommandsHelp) {
    EXPECT_EQ(Pack({"build", "--bogus"}).err,
              "wavelore-pack: error: Unknown option --bogus. See 'wavelore-pack build --help'.\n");
    EXPECT_EQ(Pack({"pack"}).err,
              "wavelore-pack: error: Unknown command pack. See 'wavelore-pack --help'.\n");
    EXPECT_EQ(Pack({"help", "pack"}).status, wavelore_pack::kExitUsage);
}

// -q drops progress and warnings, never errors.
TEST(Quiet, LeavesOnlyErrors) {
    // The quiet runs are compared against one normal run of the same build on the stereo corpus
    // file.
    const fs::path folder = FreshTestFolder();
    const fs::path stereo = folder / "large.wem";
    fs::copy_file(kCorpus / "large.wem", stereo);
    const fs::path out = folder / "p.qpk";
    const std::vector<std::string> build{"build", "--game", "fc5",        "--type",
                                         "new",   "--out",  out.string(), stereo.string()};
    const Outcome loud = Pack(build);
    EXPECT_EQ(loud.status, 0) << loud.err;
    // Progress here uses the default Lines style, so the one track gives exactly one progress line
    // after the stereo warning.
    EXPECT_EQ(Lines(loud.err).size(), 2u) << loud.err; // the stereo warning and one progress line
    for (const char* flag : {"-q", "--quiet"}) {
        std::vector<std::string> quiet = build;
        // Inserted at index 1, so the flag comes right after "build": quiet is accepted after the
        // command's name as well as before it.
        quiet.insert(quiet.begin() + 1, flag);
        // Bar style is asked for, which would otherwise redraw; quiet must suppress it as fully as
        // plain lines.
        const Outcome outcome = Pack(quiet, wavelore_pack::ProgressStyle::Bar);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        // The result line on stdout is not progress, so quiet leaves it byte for byte as in the
        // loud run.
        EXPECT_EQ(outcome.out, loud.out);
        // The stereo file alone would raise a warning and the missing one an error. Under quiet,
        // stderr must hold exactly the error line.
        const Outcome first = Pack({flag, "info", stereo.string(), (folder / "gone.wem").string()});
        EXPECT_EQ(first.err, "wavelore-pack: error: " + (folder / "gone.wem").string() + ": no such file\n");
    }
}

// The table shows the rule ProgressStyleFor keeps: Bar only on a terminal whose TERM is set, not
// empty and not "dumb". Anything else, including a terminal with TERM unset or a pipe with a
// capable TERM, gets Lines.
TEST(Progress, IsRedrawnOnlyOnATerminalThatCanDoIt) {
    using wavelore_pack::ProgressStyle;
    struct Case {
        bool terminal;
        const char* term;
        ProgressStyle style;
    };
    for (const Case& c : {Case{true, "xterm-256color", ProgressStyle::Bar},
                          Case{true, "dumb", ProgressStyle::Lines}, Case{true, nullptr, ProgressStyle::Lines},
                          Case{true, "", ProgressStyle::Lines}, Case{false, "xterm", ProgressStyle::Lines}}) {
        EXPECT_EQ(wavelore_pack::ProgressStyleFor(c.terminal, c.term), c.style)
            << (c.term ? c.term : "(unset)");
    }
}

// The executable with its output on files, as in a script or a log: no escape sequence
// and no carriage return anywhere, and stdout holds the one result line.
TEST(Progress, UnderAPipeIsPlainLines) {
    // Two tracks, one of them stereo, so the run must produce a warning and two progress lines.
    const fs::path folder = FreshTestFolder();
    fs::copy_file(kCorpus / "small.wem", folder / "small.wem");
    fs::copy_file(kCorpus / "large.wem", folder / "large.wem");
    const fs::path out = folder / "p.qpk";
    // Output goes to files, not a terminal, so even TERM=xterm-256color must give plain lines.
    for (const char* term : {"TERM=dumb", "TERM=xterm-256color"}) {
        const Outcome outcome =
            PackExecutable({"build", "--game", "fc5", "--type", "new", "--out", out.string(),
                            (folder / "small.wem").string(), (folder / "large.wem").string()},
                           {term}, folder);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        const std::string both = outcome.out + outcome.err;
        // '\x1b' starts a terminal escape sequence and '\r' is what a redrawn bar would use;
        // neither may appear in stdout or stderr.
        EXPECT_EQ(both.find('\x1b'), std::string::npos) << term;
        EXPECT_EQ(both.find('\r'), std::string::npos) << term;
        // Exact stderr: the stereo warning comes first, then one "[index/total] name" line per
        // track in input order, with the extension dropped from the name.
        EXPECT_EQ(outcome.err, "wavelore-pack: warning: " + (folder / "large.wem").string() +
                                   ": more than 1 channel; single channel audio gives better 3D sound\n"
                                   "[1/2] small\n[2/2] large\n");
        // The single result line gives the package path, the track count and the byte size, which
        // must equal the size of the written file.
        EXPECT_EQ(outcome.out,
                  out.string() + ": 2 tracks, " + std::to_string(fs::file_size(out)) + " bytes\n");
    }
}

// Two builds with SOURCE_DATE_EPOCH, the inputs touched in between and another TZ, give
// the same bytes.
TEST(Reproducible, TwoBuildsWithSourceDateEpochAreTheSame) {
    // A legacy build from a list file, so the list's own bytes and modification time are inputs as
    // well.
    const fs::path folder = FreshTestFolder();
    fs::copy_file(kCorpus / "small.wem", folder / "small.wem");
    const fs::path list = folder / "list.xml";
    testsupport::WriteFile(list, "<Files>\n  <Music FileName=\"" + (folder / "small.wem").string() +
                                     "\" Name=\"Small\" Volume=\"-8\" Duration=\"0\" />\n</Files>\n");
    std::vector<std::string> packages;
    // The two time zones differ, so any local time that leaked into the package would make the two
    // packages differ.
    for (const char* zone : {"TZ=Pacific/Chatham", "TZ=America/Los_Angeles"}) {
        // Both inputs are touched to the current time before each build, so their modification
        // times differ between the two builds.
        for (const fs::path& input : {folder / "small.wem", list}) {
            fs::last_write_time(input, fs::file_time_type::clock::now());
        }
        // The outputs are named 0.qpk and then 1.qpk, taken from how many packages have been read
        // so far.
        const fs::path out = folder / (std::to_string(packages.size()) + ".qpk");
        // With -q, stderr holds only errors, so a failing status prints just the cause.
        // SOURCE_DATE_EPOCH is the same for both builds.
        const Outcome outcome = PackExecutable({"-q", "build", "--game", "fc6", "--type", "legacy", "--list",
                                                list.string(), "--out", out.string()},
                                               {zone, "SOURCE_DATE_EPOCH=1600000000"}, folder);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        packages.push_back(ReadFile(out));
        ::sleep(1); // a build time that differs by the second would show
    }
    // Byte equality shows that neither the zone, the input times nor the wall clock reached the
    // package.
    EXPECT_EQ(packages[0], packages[1]);
}

} // namespace

namespace {

// `cache` lists the converted folder and cleans what no list uses and is a week old.
TEST(Cache, ListsAndCleansOnlyOldUnusedFiles) {
    // The data folder holds the converted folder and, beside it, the list that says which
    // converted files are used.
    const fs::path data = FreshTestFolder();
    const fs::path folder = data / "converted";
    fs::create_directories(folder);
    // Each name gets a 4-byte .wem ("RIFF") and a 4-byte .loudness ("-14\n"), so each pair counts
    // 8 bytes.
    for (const char* name : {"used", "stale", "fresh"}) {
        testsupport::WriteFile(folder / (std::string(name) + ".wem"), "RIFF");
        testsupport::WriteFile(folder / (std::string(name) + ".loudness"), "-14\n");
    }
    // Used and stale are dated eight days back, past the week; fresh keeps the current time.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 8);
    for (const char* name : {"used.wem", "used.loudness", "stale.wem", "stale.loudness"}) {
        fs::last_write_time(folder / name, old);
    }
    // The list names only used.wem. The listing below marks it used, so the list is found in the
    // converted folder's parent.
    testsupport::WriteFile(data / "Wavelore.xml",
                           "<Files><Music FileName=\"" + (folder / "used.wem").string() + "\" /></Files>");
    wavelore_pack::Environment environment;
    environment.convertedFolder = folder;
    // Each call gets fresh streams but shares the environment, so every run sees the same
    // converted folder.
    const auto run = [&](const std::vector<std::string>& arguments) {
        std::ostringstream out;
        std::ostringstream err;
        const int status = wavelore_pack::Run(arguments, out, err, environment);
        return Outcome{status, out.str(), err.str()};
    };

    const Outcome listed = run({"cache"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    const std::vector<std::string> lines = Lines(listed.out);
    // One line per .wem file, each counting its .loudness alongside, sorted by path: fresh, stale,
    // used.
    ASSERT_EQ(lines.size(), 3u) << listed.out;
    // Lines are tab-separated, with size first and used or unused before the path. Here 8 = 4
    // bytes of .wem + 4 of .loudness.
    EXPECT_TRUE(lines[0].starts_with("8\t")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("\tunused\t" + (folder / "fresh.wem").string())) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("\tunused\t" + (folder / "stale.wem").string())) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("\tused\t" + (folder / "used.wem").string())) << lines[2];
    // The totals go to stderr, so stdout stays a plain table: 3 files × 8 bytes = 24.
    EXPECT_EQ(listed.err, "3 files, 24 bytes in " + folder.string() + "\n");
    // --list is the same as giving no option.
    EXPECT_EQ(run({"cache", "--list"}).out, listed.out);

    // Only stale is both unused and older than a week: used is listed, and fresh is too new. Its
    // pair is 1 file of 8 bytes.
    const Outcome cleaned = run({"cache", "--clean"});
    EXPECT_EQ(cleaned.status, 0) << cleaned.err;
    EXPECT_EQ(cleaned.out, "Removed 1 file, 8 bytes, from " + folder.string() + "\n");
    EXPECT_EQ(testsupport::FolderListing(folder),
              (std::vector<std::string>{"fresh.loudness", "fresh.wem", "used.loudness", "used.wem"}));

    // --all drops both the age test and the list test: fresh and used go too, 2 × 8 = 16 bytes.
    // Only the converted folder is emptied, and the list beside it stays.
    EXPECT_EQ(run({"cache", "--clean", "--all"}).out,
              "Removed 2 files, 16 bytes, from " + folder.string() + "\n");
    EXPECT_EQ(testsupport::FolderListing(folder), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(data / "Wavelore.xml"));

    // --all is only valid with --clean, and --list and --clean exclude each other; both misuses
    // are usage errors.
    EXPECT_EQ(run({"cache", "--all"}).status, wavelore_pack::kExitUsage);
    EXPECT_EQ(run({"cache", "--list", "--clean"}).status, wavelore_pack::kExitUsage);
}

} // namespace

namespace {

// info --json: one object keyed by full path that Python's json reads, numbers as JSON
// numbers in any locale, the error of a refused file in it; --no-loudness decodes nothing.
TEST(Info, JsonIsReadByPythonInEveryLocale) {
    // Two readable WEM files, one mono and one stereo, plus a text file that must be refused
    // inside the JSON.
    const fs::path folder = FreshTestFolder();
    fs::copy_file(kCorpus / "small.wem", folder / "small.wem");
    fs::copy_file(kCorpus / "large.wem", folder / "large.wem");
    testsupport::WriteFile(folder / "text.wem", "just text");
    std::ostringstream out;
    std::ostringstream err;
    wavelore_pack::Environment environment;
    // These symbols stand for a locale that writes a decimal comma. The JSON must still write
    // numbers with a point.
    environment.symbols = NumberSymbols{",", ".", "-", "+"}; // a comma locale changes nothing in JSON
    const int status = wavelore_pack::Run(
        std::vector<std::string>{"info", "--json", (folder / "small.wem").string(),
                                 (folder / "large.wem").string(), (folder / "text.wem").string()},
        out, err, environment);
    // The refused file makes the whole run fail, yet stdout must still be one complete JSON object
    // that holds all three files.
    EXPECT_EQ(status, wavelore_pack::kExitFailure); // one file is refused
    testsupport::WriteFile(folder / "info.json", out.str());
    // The script checks that keys are the full paths in the order given, that channels, sample
    // rate, samples and whole seconds come out as numbers, that loudness is a float, and that the
    // refused file carries only its error.
    const std::string check =
        "import json, sys\n"
        "d = json.load(open(sys.argv[1]))\n"
        "f = sys.argv[2]\n"
        "assert list(d) == [f + '/small.wem', f + '/large.wem', f + '/text.wem'], list(d)\n"
        "s, l, t = d.values()\n"
        "assert s['channels'] == 1 and l['channels'] == 2, (s, l)\n"
        "assert s['loudness'] == -30.87 or abs(s['loudness'] + 30.9) < 0.05, s\n"
        "assert isinstance(l['loudness'], float) and abs(l['loudness'] + 14.3) < 0.05, l\n"
        "assert s['decodable'] is True and s['decodeError'] is None and s['warnings'] == [], s\n"
        "assert l['warnings'] == ['more than 1 channel; single channel audio gives better 3D sound'], l\n"
        "assert t == {'error': 'not a usable WEM file: missing RIFF'}, t\n"
        "assert s['sampleRate'] == 48000 and s['samples'] == 34311 and s['seconds'] == 1 and l['seconds'] == "
        "7, (s, l)\n";
    testsupport::WriteFile(folder / "check.py", check);
    // Runs python3 from PATH with the JSON file and the folder as arguments. std::system returns 0
    // only if the script ended with status 0, that is, every assert held.
    EXPECT_EQ(std::system(("python3 " + (folder / "check.py").string() + " " +
                           (folder / "info.json").string() + " " + folder.string())
                              .c_str()),
              0)
        << out.str();
    // The refused file is also reported on stderr with the usual prefix.
    EXPECT_NE(err.str().find("wavelore-pack: error: " + (folder / "text.wem").string()), std::string::npos);

    // Text output with --no-loudness drops both the loudness line and the decodability line, the
    // two that need decoding.
    const Outcome headers = Pack({"info", "--no-loudness", (folder / "small.wem").string()});
    EXPECT_EQ(headers.status, 0);
    EXPECT_EQ(headers.out.find("Loudness"), std::string::npos) << headers.out;
    EXPECT_EQ(headers.out.find("Decodable"), std::string::npos) << headers.out;
}

// "-" is standard input or output where that makes sense, and refused elsewhere; no file
// named "-" is ever made.
TEST(Dash, IsStandardInputOrOutputOrRefused) {
    const fs::path folder = FreshTestFolder();
    fs::copy_file(kCorpus / "small.wem", folder / "small.wem");
    // These are the places where "-" would mean a stream that can't be used there: a package or
    // converted output to stdout, and an audio or WEM input from stdin.
    const std::vector<std::vector<std::string>> refused{
        {"build", "--game", "fc5", "--type", "new", "--out", "-", (folder / "small.wem").string()},
        {"build", "--game", "fc5", "--type", "new", "--out", (folder / "p.qpk").string(), "-"},
        {"convert", "-"},
        {"convert", "--out-dir", "-", (folder / "a.wav").string()},
        {"info", "-"},
        {"decode", "-"}};
    // The working directory is switched to the folder, so a file wrongly created under the
    // relative name "-" would appear there. It is switched back before the check.
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    for (const auto& arguments : refused) {
        const Outcome outcome = Pack(arguments);
        EXPECT_EQ(outcome.status, wavelore_pack::kExitUsage) << arguments[0];
        // Each refusal is a usage error with the prefixed message on stderr.
        EXPECT_EQ(outcome.err.rfind("wavelore-pack: error: ", 0), 0u) << outcome.err;
    }
    fs::current_path(before);
    EXPECT_FALSE(fs::exists(folder / "-"));

    // --list - reads the list from standard input.
    std::istringstream list("<Files>\n  <Music FileName=\"" + (folder / "small.wem").string() +
                            "\" Name=\"From stdin\" Volume=\"-8\" Duration=\"0\" />\n</Files>\n");
    std::ostringstream out;
    std::ostringstream err;
    wavelore_pack::Environment environment;
    // The list is read from this stream because of "--list -", not from the process's real stdin.
    environment.in = &list;
    const fs::path package = folder / "p.qpk";
    EXPECT_EQ(wavelore_pack::Run(std::vector<std::string>{"build", "--game", "fc5", "--type", "new", "--list",
                                                          "-", "--out", package.string()},
                                 out, err, environment),
              0)
        << err.str();
    // The track name from the stdin list reaching info.xml shows that the list was really read
    // from the stream.
    EXPECT_NE(FindEntry(ReadZip(package), "info.xml")->bytes.find("From stdin"), std::string::npos);

    // decode -o - writes the WAV to stdout, and nothing to the folder.
    const Outcome wav = Pack({"decode", (folder / "small.wem").string(), "-o", "-"});
    EXPECT_EQ(wav.status, 0) << wav.err;
    // The WAV goes to stdout: a RIFF header followed by the WAVE form with its fmt chunk.
    EXPECT_EQ(wav.out.rfind("RIFF", 0), 0u);
    EXPECT_NE(wav.out.find("WAVEfmt "), std::string::npos);
    // 34311 frames, as in the JSON test, × 2 bytes per 16-bit mono frame + a 44-byte header =
    // 68666 bytes.
    EXPECT_EQ(wav.out.size(), 44u + 34311u * 2u); // 16-bit mono, the header and every frame
    // The folder holds only the package and the source: no WAV and no file named "-" was written.
    EXPECT_EQ(testsupport::FolderListing(folder), (std::vector<std::string>{"p.qpk", "small.wem"}));
}

} // namespace
