/*
 * Tests CheckTrack, which takes a TrackRequest and returns a CheckedTrack holding an optional list
 * entry plus the messages for the user, and CleanTrackName, which filters names from lists and
 * tags. Each test gets a fresh temporary folder from the fixture and builds its inputs there: a
 * missing path, a folder, a named pipe, hand-made WEM bytes with a chosen channel count and
 * converter mark, plain text and a file without read permission. Requests come from
 * testsupport::PickedFile and are changed field by field when a case needs it. The unreadable-file
 * test runs its check in a child process that first becomes an ordinary user, reporting the result
 * through its exit status and a text.
 */
#include "stationlist/core/TrackCheck.h"

#include "stationlist/core/NameText.h"
#include "tests/support/Files.h"
#include "tests/support/Processes.h"
#include "tests/support/Tracks.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::PickedFile;

namespace {

class TrackCheckTest : public ::testing::Test {
protected:
    testsupport::TemporaryFolder temporary{"wavelore-tracks"};
    // Initialised after temporary because it is declared after it, so Path() is called on a folder
    // that already exists.
    fs::path folder = temporary.Path();
};

TEST_F(TrackCheckTest, RefusesWhatIsNoFile) {
    const fs::path folderPath = folder / "a folder.wem";
    const fs::path pipe = folder / "pipe.wem";
    fs::create_directory(folderPath);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    // Each case expects no entry and exactly one message: the path followed by the reason shown.
    const std::pair<fs::path, const char*> cases[] = {
        {folder / "missing.wem", " doesn't exist."},
        {folderPath, " is a folder, not a regular file."},
        {pipe, " is a named pipe (FIFO), not a regular file."},
    };
    for (const auto& [path, why] : cases) {
        const CheckedTrack prepared = CheckTrack(PickedFile(path.string()));
        EXPECT_FALSE(prepared.entry.has_value()) << path;
        EXPECT_EQ(prepared.messages, std::vector<std::string>{"File " + path.string() + why});
    }
}

// The recommendation of mono audio: once, when the user adds a stereo WEM file; never when
// the list brings the track back, and never for Wavelore's own conversion, known by the
// converter's mark in the file (not by its folder).
TEST_F(TrackCheckTest, StereoWarningOnlyForAnAddedStereoFileOfOthers) {
    // Builds a WEM from the support header padded with 1200 bytes of 0x55; byte 22 is the one this
    // test sets as the channel count.
    const auto writeWem = [this](const std::string& name, int channels, const std::string& software) {
        std::vector<std::uint8_t> bytes = testsupport::WemHeader(testsupport::kWemHeaderSize + 1200);
        bytes.resize(testsupport::kWemHeaderSize + 1200, 0x55);
        bytes[22] = static_cast<std::uint8_t>(channels);
        // With a mark, a LIST/INFO chunk holding an ISFT text entry is appended to the file.
        if (!software.empty()) {
            std::string text = software;
            text.push_back('\0');
            // The entry's size counts the text and its terminating NUL but not the padding byte
            // added next.
            const auto entrySize = static_cast<std::uint8_t>(text.size());
            // RIFF entries are padded to an even length, so odd-sized text gets one more NUL.
            if (text.size() % 2 != 0) {
                text.push_back('\0');
            }
            std::string chunk = "LIST" + std::string(4, '\0') + "INFOISFT" + std::string(4, '\0') + text;
            // Only the low byte of the chunk size is written, which is enough because the chunk
            // stays well under 256 bytes.
            chunk[4] = static_cast<char>(chunk.size() - 8);
            chunk[16] = static_cast<char>(entrySize);
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
            // The RIFF size at bytes 4 to 7 is rewritten little-endian to cover the appended
            // chunk.
            const auto riffSize = static_cast<std::uint32_t>(bytes.size() - 8);
            for (int k = 0; k < 4; ++k) {
                bytes[4 + k] = static_cast<std::uint8_t>(riffSize >> (8 * k));
            }
        }
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    };
    struct Case {
        const char* what;
        int channels;
        std::string software;
        bool added;
        // A Source on the request counts as a conversion, so no warning follows whatever the
        // file's mark.
        bool converted; // the request names the music it was converted from
        bool warned;
    };
    const Case cases[] = {
        {"added stereo WEM", 2, "", true, false, true},
        {"stereo WEM the list brings back", 2, "", false, false, false},
        {"added own conversion", 2, "Wavelore", true, false, false},
        {"own conversion the list brings back", 2, "Wavelore", false, false, false},
        {"added WEM another program marked", 2, "Wwise", true, false, true},
        {"added WEM whose mark only starts like ours", 2, "Wavelore2", true, false, true},
        {"added track converted from music", 2, "", true, true, false},
        {"added mono WEM", 1, "", true, false, false},
    };
    int file = 0;
    for (const Case& c : cases) {
        // Each case writes its own file, so one case's bytes never reach another.
        const std::string path = writeWem("track" + std::to_string(++file) + ".wem", c.channels, c.software);
        TrackRequest request = PickedFile(path);
        request.NewlyAdded = c.added;
        if (c.converted) {
            request.Source = (folder / "song.flac").string();
        }
        const CheckedTrack prepared = CheckTrack(request);
        ASSERT_TRUE(prepared.entry.has_value())
            << c.what << ": " << testing::PrintToString(prepared.messages);
        const std::vector<std::string> warning{"Selected WEM " + path +
                                               " contains more than 1 channel. Recommended is to use single "
                                               "channel audio for better 3D sound."};
        EXPECT_EQ(prepared.messages, c.warned ? warning : std::vector<std::string>{}) << c.what;
    }
}

TEST_F(TrackCheckTest, FileThatIsNoWEMGivesTheLoadingError) {
    const fs::path text = folder / "notes.txt";
    std::ofstream(text) << "just some text\n";

    const CheckedTrack prepared = CheckTrack(PickedFile(text.string()));
    EXPECT_FALSE(prepared.entry.has_value());
    // A file that opens but is not WEM gets the loading error plus the advice about its encoding.
    EXPECT_EQ(prepared.messages,
              std::vector<std::string>{"Error occurred during loading WEM file:" + text.string() +
                                       "\nnot a wem file\n\nThe error can be caused by wrong WEM encoding. "
                                       "Please convert WEM to correct encoding or select different WEM."});
}

// A file the user may not read is no encoding problem: the message says what it is.
TEST_F(TrackCheckTest, UnreadableFileGetsNoEncodingAdvice) {
    const fs::path locked = folder / "locked.wem";
    std::ofstream(locked) << "RIFF";
    // The folder stays open for others to enter while the file has no permissions at all.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(locked, fs::perms::none);
    // In the child, exit code 0 means refused, 1 accepted and 2 that switching user failed; report
    // carries the first message back.
    const auto [status, text] = testsupport::RunInChild([&](std::string& report) {
        // As an ordinary user: root reads everything.
        if (!testsupport::BecomeNobody()) {
            return 2;
        }
        const CheckedTrack prepared = CheckTrack(PickedFile(locked.string()));
        report = prepared.messages.empty() ? "" : prepared.messages.front();
        return prepared.entry ? 1 : 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "could not become an ordinary user";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, "File " + locked.string() + " can't be read: Permission denied.");
}

TEST_F(TrackCheckTest, NamesFromListsAndTagsLoseControlCharacters) {
    // Control characters are dropped, a byte that is not valid UTF-8 becomes the replacement
    // character, and printable non-ASCII text is kept as it is.
    const std::pair<std::string, std::string> names[] = {
        {"one\x01two", "onetwo"},
        {"line\r\nbreak\ttab", "linebreaktab"},
        {"caf\xe9", "caf\xef\xbf\xbd"},
        {"next\xc2\x85line", "nextline"}, // U+0085, a C1 control
        {"Rock & Roll \xe2\x99\xaa", "Rock & Roll \xe2\x99\xaa"},
    };
    for (const auto& [given, kept] : names) {
        // EscapedBytes prints the input with its raw bytes visible when a case fails.
        EXPECT_EQ(CleanTrackName(given), kept) << EscapedBytes(given);
    }
}

} // namespace
