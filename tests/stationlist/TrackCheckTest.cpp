#include "stationlist/core/TrackCheck.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class TrackCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/wavelore-tracks-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    fs::path folder;
};

TEST_F(TrackCheckTest, RefusesWhatIsNoFile) {
    const fs::path folderPath = folder / "a folder.wem";
    const fs::path pipe = folder / "pipe.wem";
    fs::create_directory(folderPath);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    for (const fs::path& path : {folder / "missing.wem", folderPath, pipe}) {
        const CheckedTrack prepared =
            CheckTrack({path.string(), std::nullopt, std::nullopt, -1, kDefaultVolume});
        EXPECT_FALSE(prepared.entry.has_value()) << path;
        EXPECT_EQ(prepared.messages, std::vector<std::string>{"File " + path.string() + " doesn't exist."});
    }
}

TEST_F(TrackCheckTest, FileThatIsNoWEMGivesTheLoadingError) {
    const fs::path text = folder / "notes.txt";
    std::ofstream(text) << "just some text\n";

    const CheckedTrack prepared = CheckTrack({text.string(), std::nullopt, std::nullopt, -1, kDefaultVolume});
    EXPECT_FALSE(prepared.entry.has_value());
    EXPECT_EQ(prepared.messages,
              std::vector<std::string>{"Error occurred during loading WEM file:" + text.string() +
                                       "\nnot a wem file\n\nThe error can be caused by wrong WEM encoding. "
                                       "Please convert WEM to correct encoding or select different WEM."});
}

} // namespace
