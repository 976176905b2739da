// The command-line packer's audio side: `convert`, and `build` with audio files, which
// converts into the folder of converted music first.
#include "AudioTestFiles.h"
#include "ConvertCommand.h"
#include "WavelorePack.h"
#include "ZipReading.h"
#include "tests/support/Files.h"
#include "tests/support/Locales.h"
#include "wem/WEMFile.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using namespace audiotest;
using testsupport::ReadFile;

namespace {

// Status and captured text of one in-process run, compared as whole strings by most tests.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Every test works in its own temporary folder, with the converted folder inside it, so the user's
// converted music is never read or written.
class PackAudio : public testing::Test {
protected:
    // Progress is None, so stderr holds only messages such as "Converted:", warnings and errors,
    // and the tests can compare it exactly.
    Outcome Pack(std::vector<std::string> arguments) {
        std::ostringstream out;
        std::ostringstream err;
        wavelore_pack::Environment environment;
        environment.progress = wavelore_pack::ProgressStyle::None;
        environment.convertedFolder = converted_;
        const int status = wavelore_pack::Run(arguments, out, err, environment);
        return {status, out.str(), err.str()};
    }

    // Writes 2 seconds (88200 frames at 44100 Hz) of a 1000 Hz sine at `dbfs`, 16-bit, as FLAC
    // when the name ends in .flac and as WAV otherwise, with optional title and artist tags.
    // Returns the path as a string.
    std::string Song(const std::string& name, double dbfs, int channels = 2, const std::string& title = {},
                     const std::string& artist = {}) {
        const fs::path path = folder_ / name;
        const int format = path.extension() == ".flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                                       : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        EXPECT_TRUE(
            WriteAudio(path, format, channels, 44100, 44100 * 2, Sine(dbfs, 1000, 44100), title, artist));
        return path.string();
    }

    // Returns 0 for a file that can't be loaded, so a missing or broken WEM never matches an
    // expected 1 or 2.
    static int Channels(const fs::path& wem) {
        WEMFile reader;
        return reader.LoadWEM(wem.string()) ? reader.Channels() : 0;
    }

    // Declared before folder_ and converted_, so it is built first and both paths can be derived
    // from it.
    testsupport::TemporaryFolder temp_;
    fs::path folder_ = temp_.Path();
    // The same data/Wavelore/converted layout that ConvertedFolderOf builds from a data folder.
    fs::path converted_ = temp_ / "data/Wavelore/converted";
};

// Each output lands beside its input with the input's channel count kept: a.wav stays stereo, and
// b.flac, written with 1 channel, stays mono.
TEST_F(PackAudio, ConvertWritesBesideTheInputsAndNeverOverwritesUnlessForced) {
    const std::string a = Song("a.wav", -12);
    const std::string b = Song("b.flac", -12, 1);
    Outcome outcome = Pack({"convert", a, b});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Channels(folder_ / "a.wem"), 2);
    EXPECT_EQ(Channels(folder_ / "b.wem"), 1);
    EXPECT_NE(
        outcome.out.find("Converted " + a + " to " + (folder_ / "a.wem").string() + " (stereo, 44100 Hz, "),
        std::string::npos)
        << outcome.out;

    const std::string before = ReadFile(folder_ / "a.wem");
    fs::remove(folder_ / "b.wem");
    // a.wem exists but b.wem was removed. The run is still refused as a whole, which shows that
    // every output is checked before any conversion starts.
    outcome = Pack({"convert", a, b});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(outcome.err, "wavelore-pack: error: " + (folder_ / "a.wem").string() +
                               ": already exists (--force replaces it)\n"
                               "wavelore-pack: error: nothing was converted\n");
    EXPECT_FALSE(fs::exists(folder_ / "b.wem")); // refused before anything was converted

    // --force replaces a.wem. --mono turns it to one channel, so its bytes must differ from
    // before.
    outcome = Pack({"convert", "--force", "--mono", "--quality", "0.3", "--threads", "2", a, b});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(Channels(folder_ / "a.wem"), 1);
    EXPECT_NE(ReadFile(folder_ / "a.wem"), before);
}

// --skip-existing keeps what this converter made from the same file with the same
// settings and converts the rest; a file of another source, other settings or changed
// since is refused as before.
TEST_F(PackAudio, ConvertSkipsItsOwnEarlierConversionsOnly) {
    const std::string a = Song("a.wav", -12);
    const std::string b = Song("b.wav", -14);
    ASSERT_EQ(Pack({"convert", a}).status, 0);
    const fs::path aWem = folder_ / "a.wem";
    // The modification time shows below whether a.wem was written again.
    const auto madeAt = fs::last_write_time(aWem);

    Outcome outcome = Pack({"convert", "--skip-existing", a, b});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(fs::last_write_time(aWem), madeAt); // not converted again
    // The kept file is reported first on stdout, before b's conversion.
    EXPECT_EQ(outcome.out.rfind("Kept " + aWem.string() + ", converted from " + a + " before.\n", 0), 0u)
        << outcome.out;
    EXPECT_NE(outcome.out.find("Converted " + b + " to "), std::string::npos) << outcome.out;

    struct Case {
        const char* label;
        std::function<void()> change;
        std::vector<std::string> extra;
    };
    // Each case first remakes a.wav at -12 dBFS and force-converts it, so a.wem is again this
    // converter's own result. Then it breaks one condition: settings, source contents, the WEM's
    // contents, or a fresh file in its place.
    for (const Case& c :
         {Case{"other settings", [] {}, {"--mono"}},
          Case{"another source", [&] { fs::copy_file(b, a, fs::copy_options::overwrite_existing); }, {}},
          Case{"changed since", [&] { testsupport::WriteFile(aWem, "mine now"); }, {}},
          Case{"made elsewhere",
               [&] {
                   fs::remove(aWem);
                   testsupport::WriteFile(aWem, "RIFF");
               },
               {}}}) {
        // Song rewrites a.wav, which also undoes the "another source" copy before the next case.
        ASSERT_EQ(Pack({"convert", "--force", Song("a.wav", -12)}).status, 0) << c.label;
        c.change();
        std::vector<std::string> arguments{"convert", "--skip-existing", a};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        outcome = Pack(arguments);
        EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure) << c.label;
        EXPECT_NE(outcome.err.find(aWem.string() + ": already exists and is no conversion of " + a),
                  std::string::npos)
            << c.label << ": " << outcome.err;
    }
    // Skipping and forcing contradict each other, so asking for both is a usage error.
    EXPECT_EQ(Pack({"convert", "--skip-existing", "--force", a}).status, wavelore_pack::kExitUsage);
}

TEST_F(PackAudio, ConvertRefusesTwoInputsForOneOutputBeforeConvertingAny) {
    const std::string a = Song("a.wav", -12);
    fs::create_directories(folder_ / "other");
    const std::string otherA = Song("other/a.flac", -12);
    // With --out-dir, a.wav and other/a.flac both map to out/a.wem. This is found before
    // converting, and out isn't even created.
    const Outcome outcome = Pack({"convert", "--out-dir", (folder_ / "out").string(), a, otherA});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(outcome.err, "wavelore-pack: error: " + otherA + ": would become " +
                               (folder_ / "out" / "a.wem").string() + " as " + a +
                               " does; use different --out-dir folders\n"
                               "wavelore-pack: error: nothing was converted\n");
    EXPECT_FALSE(fs::exists(folder_ / "out"));
    // Without --out-dir each lands beside its input.
    EXPECT_EQ(Pack({"convert", a, otherA}).status, 0);
    // Without --out-dir, the second input's output is other/a.wem, beside it, so there is no
    // clash.
    EXPECT_TRUE(fs::exists(folder_ / "other" / "a.wem"));
}

// One good file, one text file with a music extension, and one missing file: each bad input gets
// its own line, the count summary follows, and the good one is still converted.
TEST_F(PackAudio, ConvertReportsEachBadInputAndConvertsTheRest) {
    const std::string good = Song("good.wav", -12);
    { std::ofstream(folder_ / "notes.mp3") << "not a song\n"; }
    const Outcome outcome =
        Pack({"convert", good, (folder_ / "notes.mp3").string(), (folder_ / "gone.ogg").string()});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(outcome.err,
              "wavelore-pack: error: " + (folder_ / "notes.mp3").string() +
                  ": is not an audio file Wavelore can read (WAV, AIFF, FLAC, MP3, Ogg Vorbis or Opus)\n"
                  "wavelore-pack: error: " +
                  (folder_ / "gone.ogg").string() +
                  ": doesn't exist\nwavelore-pack: error: 2 of 3 files could not be converted\n");
    EXPECT_EQ(Channels(folder_ / "good.wem"), 2);
    EXPECT_FALSE(fs::exists(folder_ / "notes.wem"));
}

TEST_F(PackAudio, ConvertUsageErrors) {
    // Each pair holds a command line and a part of the message it must print. --quality takes
    // steps of 0.1 from 0.0 to 1.0, so 1.5 is out of range and 0.65 falls between steps.
    for (const auto& [arguments, complaint] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"convert"}, "Give one or more audio files to convert."},
             {{"convert", "--quality", "1.5", "a.wav"}, "--quality takes one of 0.0, 0.1, ... 1.0, not 1.5."},
             {{"convert", "--quality", "0.65", "a.wav"}, "not 0.65."},
             {{"convert", "--mono=yes", "a.wav"}, "--mono takes no value."},
             {{"convert", "--level", "a.wav"}, "Unknown option --level."}}) {
        const Outcome outcome = Pack(arguments);
        EXPECT_EQ(outcome.status, wavelore_pack::kExitUsage);
        EXPECT_NE(outcome.err.find(complaint), std::string::npos) << outcome.err;
    }
    // A .wem input is refused as a bad file (a per-file line plus "nothing was converted"), not as
    // a usage error.
    const Outcome wem = Pack({"convert", "track.wem"});
    EXPECT_EQ(wem.err, "wavelore-pack: error: track.wem: is a WEM file already\n"
                       "wavelore-pack: error: nothing was converted\n");
}

// Audio files go through the folder of converted music, named from their tags and levelled;
// a second build finds them there.
TEST_F(PackAudio, BuildConvertsAudioIntoTheSharedFolderAndLevelsIt) {
    const std::string quiet = Song("quiet.wav", -20, 2, "Slow Song", "The Band");
    const std::string loud = Song("loud.flac", -6, 2);
    const fs::path package = folder_ / "p.qpk";
    Outcome outcome =
        Pack({"build", "--game", "fc5", "--type", "new", "--out", package.string(), quiet, loud});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // No mono recommendation for tracks converted to stereo on purpose.
    EXPECT_EQ(outcome.err.find("warning"), std::string::npos) << outcome.err;
    // -8 dB + (-14 LUFS - measured): -20 dBFS reads -20 LUFS, -6 dBFS reads -6 LUFS.
    EXPECT_NE(outcome.err.find("Converted: " + quiet + " (-20.0 LUFS, volume -2 dB)"), std::string::npos)
        << outcome.err;
    // Volume = -8 + (-14 - measured): for the loud song, -8 + (-14 + 6) = -16, and for the quiet
    // one, -8 + (-14 + 20) = -2.
    EXPECT_NE(outcome.err.find("Converted: " + loud + " (-6.0 LUFS, volume -16 dB)"), std::string::npos)
        << outcome.err;
    // Only extensions are collected: each song leaves one .wem and one .loudness in the converted
    // folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(converted_)) {
        names.push_back(entry.path().extension().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".loudness", ".loudness", ".wem", ".wem"}));
    const ZipArchive zip = ReadZip(package);
    ASSERT_EQ(zip.entries.size(), 6u);
    const std::string info = FindEntry(zip, "info.xml")->bytes;
    // The track name comes from the tags as artist, en dash, title.
    EXPECT_NE(info.find("The Band \u2013 Slow Song"), std::string::npos);

    // The second build finds both songs already converted ("Converted before"). --no-level keeps
    // the default -8 instead of levelling, and info_replace.xml carries -8.
    outcome = Pack(
        {"build", "--game", "fc5", "--type", "new", "--no-level", "--out", package.string(), quiet, loud});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("Converted before: " + quiet + " (-20.0 LUFS, volume -8 dB)"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(
        FindEntry(ReadZip(package), "info_replace.xml")->bytes.find(R"(<Replace find="-8" replace="-8")"),
        std::string::npos);
}

// A list file may name audio files too: they are converted, and keep the list's name, volume
// and length.
TEST_F(PackAudio, BuildConvertsAudioNamedInAListFile) {
    // The song's title tag must lose to the Name given in the list.
    const std::string song = Song("song.wav", -20, 2, "Tagged Title");
    const fs::path list = folder_ / "list.xml";
    {
        std::ofstream(list)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Files>\n  <Music FileName=\"" << song
            << "\" Name=\"Listed\" Volume=\"-3\" Duration=\"95\" Condition=\"night\" />\n</Files>\n";
    }
    const fs::path package = folder_ / "p.qpk";
    const Outcome outcome = Pack(
        {"build", "--game", "fc5", "--type", "legacy", "--list", list.string(), "--out", package.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // With the volume taken from the list, the message gives only the measured loudness, without a
    // volume part.
    EXPECT_NE(outcome.err.find("Converted: " + song + " (-20.0 LUFS)"), std::string::npos) << outcome.err;
    const ZipArchive zip = ReadZip(package);
    ASSERT_EQ(zip.entries.size(), 5u);
    // The first entry is the converted track, a RIFF file, not the source WAV.
    EXPECT_EQ(zip.entries[0].bytes.substr(0, 4), "RIFF");
    const std::string info = FindEntry(zip, "info.xml")->bytes;
    EXPECT_NE(info.find("Listed"), std::string::npos);
    EXPECT_EQ(info.find("Tagged Title"), std::string::npos);
    // The list's Volume of -3 is kept instead of a levelled one.
    EXPECT_NE(FindEntry(zip, "info_replace.xml")->bytes.find(R"(replace="-3")"), std::string::npos);
}

TEST_F(PackAudio, BuildWritesNothingWhenAnAudioFileCannotBeConverted) {
    const std::string good = Song("good.wav", -12);
    { std::ofstream(folder_ / "bad.wav") << "RIFF....WAVEjunk"; }
    const fs::path package = folder_ / "p.qpk";
    const Outcome outcome = Pack({"build", "--game", "fc6", "--type", "new", "--out", package.string(), good,
                                  (folder_ / "bad.wav").string()});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    // One bad track stops the build: the summary counts it, and no package file is created.
    EXPECT_NE(outcome.err.find((folder_ / "bad.wav").string() + ": is a WAV file Wavelore can't read"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("1 of 2 tracks could not be added; no package was written\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(package));
}

// A converted copy changed behind Wavelore's back is made again: the package carries the
// song that was named, not the file that happened to lie in the folder.
TEST_F(PackAudio, BuildNeverPacksACachedCopyThatWasReplaced) {
    const std::string song = Song("song.wav", -12);
    // 4410 frames, one tenth of a second at 44100 Hz, so its conversion clearly differs from the
    // two-second song.
    const fs::path shortSong = folder_ / "short.wav";
    ASSERT_TRUE(
        WriteAudio(shortSong, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410, Sine(-12, 440, 44100)));
    const fs::path package = folder_ / "p.qpk";
    // The first build converts the song into converted_, and its WEM bytes are kept as `made`.
    ASSERT_EQ(Pack({"build", "--game", "fc5", "--type", "new", "--out", package.string(), song}).status, 0);
    const std::string made = ReadZip(package).entries.at(0).bytes;
    ASSERT_EQ(Pack({"convert", "--out-dir", (folder_ / "other").string(), shortSong.string()}).status, 0);
    // Every converted WEM is overwritten with the short song's conversion, standing in for a copy
    // changed outside Wavelore.
    for (const auto& entry : fs::directory_iterator(converted_)) {
        if (entry.path().extension() == ".wem") {
            fs::copy_file(folder_ / "other" / "short.wem", entry.path(),
                          fs::copy_options::overwrite_existing);
        }
    }
    // The build must notice the replaced copy and convert the song again ("Converted:", not
    // "Converted before:"), so the packed bytes equal the first build's.
    const Outcome outcome =
        Pack({"build", "--game", "fc5", "--type", "new", "--out", package.string(), song});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Progress only: no warning, no error.
    EXPECT_EQ(outcome.err.find("wavelore-pack: "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("Converted: " + song), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadZip(package).entries.at(0).bytes, made);
}

// A list file's track whose converted copy is gone is converted again from its Source, as
// the window does.
TEST_F(PackAudio, BuildConvertsAgainFromTheSourceOfAListedTrackWhoseCopyIsGone) {
    const std::string song = Song("song.wav", -20);
    const fs::path list = folder_ / "list.xml";
    // This converted file is never created. Only the list's Source attribute leads back to the
    // song.
    const fs::path gone = converted_ / "0123456789abcdef0123456789abcdef.wem";
    {
        std::ofstream(list) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Files>\n  <Music FileName=\""
                            << gone.string() << "\" Name=\"Listed\" Volume=\"-3\" Duration=\"2\" "
                            << "Condition=\"0-23\" Source=\"" << song << "\" />\n</Files>\n";
    }
    const fs::path package = folder_ / "p.qpk";
    const Outcome outcome = Pack(
        {"build", "--game", "fc5", "--type", "legacy", "--list", list.string(), "--out", package.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The track is rebuilt from Source, keeping the list's Name.
    EXPECT_NE(outcome.err.find("Converted: " + song), std::string::npos) << outcome.err;
    const ZipArchive zip = ReadZip(package);
    ASSERT_EQ(zip.entries.size(), 5u);
    EXPECT_NE(FindEntry(zip, "info.xml")->bytes.find("Listed"), std::string::npos);
}

// Two inputs that become one converted file are named as the user gave them.
TEST_F(PackAudio, BuildNamesTheInputsThatAreTheSameMusic) {
    const std::string song = Song("song.wav", -20);
    fs::copy_file(song, folder_ / "copy.wav");
    const std::string copy = (folder_ / "copy.wav").string();
    const fs::path package = folder_ / "p.qpk";
    // The same path given twice, and a byte-identical copy under another name. Each is refused
    // with the inputs named as given, and no package is written.
    const struct {
        std::vector<std::string> inputs;
        std::string message;
    } cases[] = {
        {{song, song},
         "wavelore-pack: error: " + song +
             ": is listed 2 times, and a package holds each file once; remove the extra tracks\n"},
        {{song, copy},
         "wavelore-pack: error: the music files " + song + " and " + copy +
             " hold the same music, and a package holds each file once; remove the extra tracks\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"build", "--game", "fc5",           "--type",
                                              "new",   "--out",  package.string()};
        arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
        // -q goes before the command, so stderr holds only the two error lines compared below.
        arguments.insert(arguments.begin(), "-q"); // the errors alone, without the progress
        const Outcome outcome = Pack(arguments);
        EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
        EXPECT_EQ(outcome.err,
                  c.message +
                      "wavelore-pack: error: 1 of 2 tracks could not be added; no package was written\n");
        EXPECT_FALSE(fs::exists(package));
    }
}

// Upper-case extensions are music in every locale (in Turkish, 'I' lower-cased is not 'i').
TEST_F(PackAudio, BuildAndConvertTakeUpperCaseExtensionsInEveryLocale) {
    const fs::path aiff = folder_ / "SONG.AIFF";
    const fs::path aif = folder_ / "TRACK.AIF";
    ASSERT_TRUE(WriteAudio(aiff, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100, 44100, Sine(-12, 440, 44100)));
    ASSERT_TRUE(WriteAudio(aif, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100, 44100, Sine(-12, 660, 44100)));
    testsupport::LocaleScope scope;
    for (const char* locale : {"tr_TR.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        // GTEST_SKIP ends the whole test, so a missing locale also skips the count check at the
        // end.
        if (!testsupport::UseLocale(locale)) {
            GTEST_SKIP() << locale << " can't be made here";
        }
        // Both locales must build and convert the upper-case .AIFF and .AIF. The builds reuse the
        // same converted copies, so the converted folder ends with one .wem and one .loudness per
        // song: 4 files.
        const fs::path package = folder_ / "p.qpk";
        const Outcome built = Pack({"build", "--game", "fc5", "--type", "new", "--out", package.string(),
                                    aiff.string(), aif.string()});
        EXPECT_EQ(built.status, 0) << built.err;
        const Outcome converted = Pack({"convert", "--force", aiff.string(), aif.string()});
        EXPECT_EQ(converted.status, 0) << converted.err;
    }
    // The same converted copies, whatever the locale: two songs, converted once each.
    EXPECT_EQ(testsupport::FilesIn(converted_), 4U);
}

// A download cut short is refused with what could be read of how much; a float source that
// goes beyond full scale is converted with a warning.
TEST_F(PackAudio, ConvertRefusesACutSourceAndWarnsOfClipping) {
    const fs::path cut = folder_ / "cut.wav";
    ASSERT_TRUE(
        WriteAudio(cut, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 62 * 44100, Sine(-12, 440, 44100)));
    // 16-bit stereo is 4 bytes per frame, so taking away the 62 seconds of frames leaves the size
    // of the header.
    const std::uintmax_t header = fs::file_size(cut) - 62 * 44100 * 4;
    // Keeps 31 seconds and 100 frames of the 62. The message rounds this down to 0:31 of 1:02, and
    // no WEM may be made.
    fs::resize_file(cut, header + (31 * 44100 + 100) * 4); // half the song and a little
    Outcome outcome = Pack({"convert", cut.string()});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(outcome.err,
              "wavelore-pack: error: " + cut.string() +
                  ": ends early: only 0:31 of 1:02 could be read. The file may be damaged or not "
                  "fully downloaded\nwavelore-pack: error: 1 of 1 files could not be converted\n");
    EXPECT_FALSE(fs::exists(folder_ / "cut.wem"));

    const fs::path loud = folder_ / "loud.wav";
    // A float WAV at +3.5 dBFS has samples above 1.0. It converts with status 0 and a clipping
    // warning.
    ASSERT_TRUE(WriteAudio(loud, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 44100, Sine(3.5, 440, 44100)));
    outcome = Pack({"convert", loud.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "wavelore-pack: warning: " + loud.string() +
                               ": goes beyond full scale: its loudest parts were clipped\n");
    // -q drops the warning, not the conversion.
    outcome = Pack({"-q", "convert", "--force", loud.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
}

// decode --float writes the fmt chunk of a non-PCM WAV file: 18 bytes, format 3, cbSize 0;
// a link that loops is named as such.
TEST_F(PackAudio, DecodeWritesFloatWavFilesInTheirFullFormAndNamesLinkLoops) {
    const std::string song = Song("song.wav", -12);
    ASSERT_EQ(Pack({"convert", song}).status, 0);
    const fs::path wav = folder_ / "decoded.wav";
    // The WEM made from the two-second stereo song is decoded to 32-bit float.
    const Outcome outcome = Pack({"decode", "--float", "-o", wav.string(), (folder_ / "song.wem").string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::uint8_t> bytes = testsupport::ReadFileBytes(wav);
    ASSERT_GT(bytes.size(), 58u);
    // The fmt chunk starts at offset 12, after the 12-byte RIFF/WAVE header: its size is at 16,
    // the format tag at 20, the bit depth at 34 (20 + 14) and cbSize at 36 (20 + 16).
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "fmt ");
    EXPECT_EQ(U32(bytes, 16), 18u); // chunk size
    EXPECT_EQ(U16(bytes, 20), 3u);  // IEEE float
    EXPECT_EQ(U16(bytes, 34), 32u); // bits
    EXPECT_EQ(U16(bytes, 36), 0u);  // cbSize
    // The RIFF size field counts every byte after the first 8.
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // libsndfile must read it as float WAV with the song's 88200 frames.
    EXPECT_EQ(info.frames, 2 * 44100);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    float peak = 0.0f;
    for (const float sample : samples) {
        peak = std::max(peak, std::fabs(sample));
    }
    // -12 dBFS is 10^(-12/20), about 0.251 of full scale.
    EXPECT_NEAR(peak, 0.25f, 0.02f); // -12 dBFS

    // The two links point at each other, so opening either fails with the system's symbolic-link
    // loop error, which is reported as such.
    fs::create_symlink("loop-b.wem", folder_ / "loop-a.wem");
    fs::create_symlink("loop-a.wem", folder_ / "loop-b.wem");
    const std::string loop = (folder_ / "loop-a.wem").string();
    EXPECT_EQ(Pack({"decode", loop}).err,
              "wavelore-pack: error: " + loop + ": can't be opened: too many levels of symbolic links\n");
}

// A conversion that throws (out of memory, say), whichever thread runs it: the failure reaches
// the caller once every worker has ended, and no conversion starts after it.
TEST(ConvertAll, AFailureIsThrownOnceEveryWorkerHasEnded) {
    // The failing conversion is the first, an early one, and one in the middle of the 40 inputs,
    // run on 4 workers.
    for (const std::size_t failing : {std::size_t(0), std::size_t(3), std::size_t(20)}) {
        SCOPED_TRACE(failing);
        const std::vector<fs::path> inputs(40, "song.wav");
        std::atomic<int> running{0};
        std::atomic<int> startedAfterFailure{0};
        std::atomic<bool> thrown{false};
        std::ostringstream out;
        // Each call counts itself as running for 5 ms. A call that starts after the flag is set
        // counts as started after the failure, and the call at index `failing` sets the flag and
        // throws.
        const auto convertOne = [&](std::size_t index, const ConversionControl&) {
            if (thrown) {
                ++startedAfterFailure;
            }
            ++running;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --running;
            if (index == failing) {
                thrown = true;
                throw std::runtime_error("out of memory");
            }
            return ConvertedTrack{};
        };
        // ConvertAll must pass the exception on. running is 0 afterwards only if every worker had
        // ended before it returned.
        EXPECT_THROW(wavelore_pack::ConvertAll(inputs, convertOne, 4, out, wavelore_pack::Environment{}),
                     std::runtime_error);
        EXPECT_EQ(running.load(), 0);
        // Those already past the check may start; not one more round of four.
        EXPECT_LE(startedAfterFailure.load(), 3);
    }
}

// An absolute data folder gets Wavelore/converted added to it. A missing or relative one falls
// back to .local/share/Wavelore/converted under the home folder, and with neither folder the
// result is an empty path.
TEST(ConvertedFolder, IsWhereQtPutsTheWindowsData) {
    EXPECT_EQ(wavelore_pack::ConvertedFolderOf("/x/data", "/home/u"), fs::path("/x/data/Wavelore/converted"));
    EXPECT_EQ(wavelore_pack::ConvertedFolderOf(nullptr, "/home/u"),
              fs::path("/home/u/.local/share/Wavelore/converted"));
    EXPECT_EQ(wavelore_pack::ConvertedFolderOf("relative", "/home/u"),
              fs::path("/home/u/.local/share/Wavelore/converted"));
    EXPECT_EQ(wavelore_pack::ConvertedFolderOf(nullptr, nullptr), fs::path());
}

} // namespace
