// The command-line packer's audio side: `convert`, and `build` with audio files, which
// converts into the folder of converted music first.
#include "AudioTestFiles.h"
#include "WavelorePack.h"
#include "ZipReading.h"
#include "tests/support/Files.h"
#include "wem/WEMFile.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace audiotest;
using testsupport::ReadFile;

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class PackAudio : public testing::Test {
protected:
    Outcome Pack(std::vector<std::string> arguments) {
        std::ostringstream out;
        std::ostringstream err;
        wavelore_pack::Environment environment;
        environment.progress = wavelore_pack::ProgressStyle::None;
        environment.convertedFolder = converted_;
        const int status = wavelore_pack::Run(arguments, out, err, environment);
        return {status, out.str(), err.str()};
    }

    std::string Song(const std::string& name, double dbfs, int channels = 2, const std::string& title = {},
                     const std::string& artist = {}) {
        const fs::path path = folder_ / name;
        const int format = path.extension() == ".flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                                       : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        EXPECT_TRUE(
            WriteAudio(path, format, channels, 44100, 44100 * 2, Sine(dbfs, 1000, 44100), title, artist));
        return path.string();
    }

    static int Channels(const fs::path& wem) {
        WEMFile reader;
        return reader.LoadWEM(wem.string()) ? reader.Channels() : 0;
    }

    testsupport::TemporaryFolder temp_;
    fs::path folder_ = temp_.Path();
    fs::path converted_ = temp_ / "data/Wavelore/converted";
};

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
    outcome = Pack({"convert", a, b});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(outcome.err, "wavelore-pack: error: " + (folder_ / "a.wem").string() +
                               ": already exists (--force replaces it)\n"
                               "wavelore-pack: error: nothing was converted\n");
    EXPECT_FALSE(fs::exists(folder_ / "b.wem")); // refused before anything was converted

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
    const auto madeAt = fs::last_write_time(aWem);

    Outcome outcome = Pack({"convert", "--skip-existing", a, b});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(fs::last_write_time(aWem), madeAt); // not converted again
    EXPECT_EQ(outcome.out.rfind("Kept " + aWem.string() + ", converted from " + a + " before.\n", 0), 0u)
        << outcome.out;
    EXPECT_NE(outcome.out.find("Converted " + b + " to "), std::string::npos) << outcome.out;

    struct Case {
        const char* label;
        std::function<void()> change;
        std::vector<std::string> extra;
    };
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
    EXPECT_EQ(Pack({"convert", "--skip-existing", "--force", a}).status, wavelore_pack::kExitUsage);
}

TEST_F(PackAudio, ConvertRefusesTwoInputsForOneOutputBeforeConvertingAny) {
    const std::string a = Song("a.wav", -12);
    fs::create_directories(folder_ / "other");
    const std::string otherA = Song("other/a.flac", -12);
    const Outcome outcome = Pack({"convert", "--out-dir", (folder_ / "out").string(), a, otherA});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    EXPECT_EQ(outcome.err, "wavelore-pack: error: " + otherA + ": would become " +
                               (folder_ / "out" / "a.wem").string() + " as " + a +
                               " does; use different --out-dir folders\n"
                               "wavelore-pack: error: nothing was converted\n");
    EXPECT_FALSE(fs::exists(folder_ / "out"));
    // Without --out-dir each lands beside its input.
    EXPECT_EQ(Pack({"convert", a, otherA}).status, 0);
    EXPECT_TRUE(fs::exists(folder_ / "other" / "a.wem"));
}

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
    EXPECT_NE(outcome.err.find("Converted: " + quiet + " (-20 LUFS, volume -2 dB)"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("Converted: " + loud + " (-6 LUFS, volume -16 dB)"), std::string::npos)
        << outcome.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(converted_)) {
        names.push_back(entry.path().extension().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".loudness", ".loudness", ".wem", ".wem"}));
    const ZipArchive zip = ReadZip(package);
    ASSERT_EQ(zip.entries.size(), 6u);
    const std::string info = FindEntry(zip, "info.xml")->bytes;
    EXPECT_NE(info.find("The Band \u2013 Slow Song"), std::string::npos);

    outcome = Pack(
        {"build", "--game", "fc5", "--type", "new", "--no-level", "--out", package.string(), quiet, loud});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("Converted before: " + quiet + " (-20 LUFS, volume -8 dB)"), std::string::npos)
        << outcome.err;
    EXPECT_NE(
        FindEntry(ReadZip(package), "info_replace.xml")->bytes.find(R"(<Replace find="-8" replace="-8")"),
        std::string::npos);
}

// A list file may name audio files too: they are converted, and keep the list's name, volume
// and length.
TEST_F(PackAudio, BuildConvertsAudioNamedInAListFile) {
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
    EXPECT_NE(outcome.err.find("Converted: " + song + " (-20 LUFS)"), std::string::npos) << outcome.err;
    const ZipArchive zip = ReadZip(package);
    ASSERT_EQ(zip.entries.size(), 5u);
    EXPECT_EQ(zip.entries[0].bytes.substr(0, 4), "RIFF");
    const std::string info = FindEntry(zip, "info.xml")->bytes;
    EXPECT_NE(info.find("Listed"), std::string::npos);
    EXPECT_EQ(info.find("Tagged Title"), std::string::npos);
    EXPECT_NE(FindEntry(zip, "info_replace.xml")->bytes.find(R"(replace="-3")"), std::string::npos);
}

TEST_F(PackAudio, BuildWritesNothingWhenAnAudioFileCannotBeConverted) {
    const std::string good = Song("good.wav", -12);
    { std::ofstream(folder_ / "bad.wav") << "RIFF....WAVEjunk"; }
    const fs::path package = folder_ / "p.qpk";
    const Outcome outcome = Pack({"build", "--game", "fc6", "--type", "new", "--out", package.string(), good,
                                  (folder_ / "bad.wav").string()});
    EXPECT_EQ(outcome.status, wavelore_pack::kExitFailure);
    EXPECT_NE(outcome.err.find((folder_ / "bad.wav").string() + ": is not an audio file Wavelore can read"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("1 of 2 tracks could not be added; no package was written\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(package));
}

TEST(ConvertedFolder, IsWhereQtPutsTheWindowsData) {
    EXPECT_EQ(wavelore_pack::ConvertedFolderOf("/x/data", "/home/u"), fs::path("/x/data/Wavelore/converted"));
    EXPECT_EQ(wavelore_pack::ConvertedFolderOf(nullptr, "/home/u"),
              fs::path("/home/u/.local/share/Wavelore/converted"));
    EXPECT_EQ(wavelore_pack::ConvertedFolderOf("relative", "/home/u"),
              fs::path("/home/u/.local/share/Wavelore/converted"));
    EXPECT_EQ(wavelore_pack::ConvertedFolderOf(nullptr, nullptr), fs::path());
}

} // namespace
