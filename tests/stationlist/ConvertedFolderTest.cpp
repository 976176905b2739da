// The folder of converted music: which files the lists use, and cleaning that removes only
// what nothing needs.
#include "stationlist/core/ConvertedFolder.h"

#include "tests/support/Files.h"

#include <chrono>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testsupport::FolderListing;
using testsupport::WriteFile;

namespace {

constexpr auto kDay = std::chrono::hours(24);

// A data folder with a converted folder: "used" (named by Wavelore.xml), "other" (named by
// another list), "stale" and "fresh" (named by none), each with its companion.
class ConvertedFolder : public testing::Test {
protected:
    void SetUp() override {
        folder_ = data_.Path() / "converted";
        fs::create_directories(folder_);
        for (const char* name : {"used", "other", "stale", "fresh"}) {
            WriteFile(folder_ / (std::string(name) + ".wem"), "RIFF");
            WriteFile(folder_ / (std::string(name) + ".loudness"), "-14\n");
        }
        WriteFile(data_.Path() / "Wavelore.xml", "<Files>\n  <Music FileName=\"" +
                                                     (folder_ / "used.wem").string() +
                                                     "\" Volume=\"-8\" />\n</Files>\n");
        WriteFile(data_.Path() / "Old.xml", "<Files><Music FileName=\"/elsewhere/other.wem\" /></Files>");
        WriteFile(data_.Path() / "Broken.xml", "<Files><Music FileName=\"stale.wem\"");
        const auto old = fs::file_time_type::clock::now() - 8 * kDay;
        for (const char* name : {"used", "other", "stale"}) {
            fs::last_write_time(folder_ / (std::string(name) + ".wem"), old);
            fs::last_write_time(folder_ / (std::string(name) + ".loudness"), old);
        }
    }

    testsupport::TemporaryFolder data_;
    fs::path folder_;
};

TEST_F(ConvertedFolder, KnowsWhichFilesTheListsUse) {
    const std::set<std::string> used = NamesUsedByLists(data_.Path());
    EXPECT_EQ(used, (std::set<std::string>{"used.wem", "other.wem"})); // the broken list names nothing
    const std::vector<ConvertedFile> files = ConvertedFilesIn(folder_, used);
    ASSERT_EQ(files.size(), 4u); // a WEM and its companion are one file
    std::vector<std::pair<std::string, bool>> seen;
    for (const ConvertedFile& file : files) {
        seen.emplace_back(file.path.filename().string(), file.used);
        EXPECT_EQ(file.bytes, 8u) << file.path;
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, bool>>{
                  {"fresh.wem", false}, {"other.wem", true}, {"stale.wem", false}, {"used.wem", true}}));
}

TEST_F(ConvertedFolder, CleaningRemovesOnlyOldFilesNoListUses) {
    std::vector<fs::path> all;
    for (const ConvertedFile& file : ConvertedFilesIn(folder_, {})) {
        all.push_back(file.path);
    }
    all.push_back(data_.Path() / "Wavelore.xml"); // never anything outside the folder
    const RemovedFiles removed = RemoveConvertedFiles(folder_, all, NamesUsedByLists(data_.Path()),
                                                      fs::file_time_type::clock::now() - 7 * kDay);
    EXPECT_EQ(removed.files, 1u);
    EXPECT_EQ(removed.bytes, 8u);
    EXPECT_TRUE(removed.problems.empty());
    EXPECT_EQ(FolderListing(folder_),
              (std::vector<std::string>{"fresh.loudness", "fresh.wem", "other.loudness", "other.wem",
                                        "used.loudness", "used.wem"}));
    EXPECT_TRUE(fs::exists(data_.Path() / "Wavelore.xml"));

    // Everything, when nothing is kept and age does not matter.
    EXPECT_EQ(RemoveConvertedFiles(folder_, all, {}).files, 3u);
    EXPECT_EQ(FolderListing(folder_), std::vector<std::string>{});
}

// At closing: a removed track's copy goes unless the list or another list still names it;
// a removed track that is no converted copy is never touched.
TEST_F(ConvertedFolder, CopiesOfRemovedTracksGoAtClosing) {
    const fs::path own = data_.Path() / "music" / "mine.wem";
    fs::create_directories(own.parent_path());
    WriteFile(own, "RIFF");
    const RemovedFiles removed = RemoveCopiesOfRemovedTracks(
        folder_,
        {(folder_ / "used.wem").string(), (folder_ / "other.wem").string(), (folder_ / "fresh.wem").string(),
         (folder_ / "stale.wem").string(), own.string()},
        {(folder_ / "stale.wem").string()}); // brought back by an undo
    EXPECT_EQ(removed.files, 1u);
    EXPECT_EQ(FolderListing(folder_),
              (std::vector<std::string>{"other.loudness", "other.wem", "stale.loudness", "stale.wem",
                                        "used.loudness", "used.wem"}));
    EXPECT_TRUE(fs::exists(own));
}

} // namespace
