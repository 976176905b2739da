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
    fs::path folder = temporary.Path();
};

TEST_F(TrackCheckTest, RefusesWhatIsNoFile) {
    const fs::path folderPath = folder / "a folder.wem";
    const fs::path pipe = folder / "pipe.wem";
    fs::create_directory(folderPath);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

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

TEST_F(TrackCheckTest, FileThatIsNoWEMGivesTheLoadingError) {
    const fs::path text = folder / "notes.txt";
    std::ofstream(text) << "just some text\n";

    const CheckedTrack prepared = CheckTrack(PickedFile(text.string()));
    EXPECT_FALSE(prepared.entry.has_value());
    EXPECT_EQ(prepared.messages,
              std::vector<std::string>{"Error occurred during loading WEM file:" + text.string() +
                                       "\nnot a wem file\n\nThe error can be caused by wrong WEM encoding. "
                                       "Please convert WEM to correct encoding or select different WEM."});
}

// A file the user may not read is no encoding problem: the message says what it is.
TEST_F(TrackCheckTest, UnreadableFileGetsNoEncodingAdvice) {
    const fs::path locked = folder / "locked.wem";
    std::ofstream(locked) << "RIFF";
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(locked, fs::perms::none);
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
    const std::pair<std::string, std::string> names[] = {
        {"one\x01two", "onetwo"},
        {"line\r\nbreak\ttab", "linebreaktab"},
        {"caf\xe9", "caf\xef\xbf\xbd"},
        {"next\xc2\x85line", "nextline"}, // U+0085, a C1 control
        {"Rock & Roll \xe2\x99\xaa", "Rock & Roll \xe2\x99\xaa"},
    };
    for (const auto& [given, kept] : names) {
        EXPECT_EQ(CleanTrackName(given), kept) << EscapedBytes(given);
    }
}

} // namespace
