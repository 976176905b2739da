/*
 * Checks the embedded resource catalogue against the files of the resource tree. Each lookup gives
 * an independent stream that can be read and seeked, and any name not listed exactly throws
 * ResourceError naming it. Also checks the encoding the templates are stored in, the template and
 * asset set TemplatesFor picks for each game code and package type, and the per-type track limits
 * of CheckStationList.
 */
#include "package/TemplateFiles.h"

#include "ZipReading.h"
#include "package/GameTemplates.h"
#include "package/PackageType.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>
#include <iterator>

using testsupport::ReadFile;

namespace {

const std::filesystem::path kResources = WAVELORE_RESOURCES_DIR;

// Reads from the stream's current position to its end.
std::string ReadAll(std::istream& stream) {
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

class ResourceTest : public testing::TestWithParam<const char*> {};

// Compared with the files of the tree, whatever they hold: the banks and pictures are
// generated separately and the build must pick up their current bytes.
TEST_P(ResourceTest, StreamsTheFileOfTheTreeFromItsStart) {
    const std::string expected = ReadFile(kResources / GetParam());
    const auto first = GetFromResourceData(GetParam());
    ASSERT_TRUE(first);
    EXPECT_EQ(ReadAll(*first), expected);
    // A second stream starts again at the beginning, whatever happened to the first.
    const auto second = GetFromResourceData(GetParam());
    EXPECT_EQ(ReadAll(*second), expected);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ResourceTest,
                         testing::Values("info.xml", "LEGACY_info.xml", "info_replace.xml",
                                         "info_replace_6.xml", "LEGACY_info_replace.xml",
                                         "LEGACY_info_replace_6.xml", "sample.bnk", "sample_nd.bnk",
                                         "sample_6.bnk", "hdr.jpg", "hdr_nd.jpg", "hdr_6.jpg"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Parameter names keep only letters and digits, so "info_replace.xml"
                             // becomes the test name "info_replace_xml".
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(Resources, StreamSeeksLikeAFile) {
    const auto stream = GetFromResourceData("info_replace.xml");
    stream->seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(stream->tellg());
    EXPECT_EQ(size, ReadFile(kResources / "info_replace.xml").size());
    // The file has no byte-order mark, so byte 3 is the "m" of the declaration.
    stream->seekg(3);
    EXPECT_EQ(stream->get(), 'm'); // <?xml
}

TEST(Resources, UnknownNameIsAnErrorWithText) {
    // An unknown name, an empty one, a path-prefixed one and a different case all fail, so lookup
    // matches exact catalogue names only.
    for (const char* name : {"missing.xml", "", "/Resources/info.xml", "INFO.XML"}) {
        try {
            GetFromResourceData(name);
            ADD_FAILURE() << name;
        } catch (const ResourceError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos);
        }
    }
}

// Legacy and New packages share the same replace templates byte for byte.
TEST(Resources, LegacyReplaceTemplatesAreCopiesOfTheNewOnes) {
    EXPECT_EQ(ReadFile(kResources / "LEGACY_info_replace.xml"), ReadFile(kResources / "info_replace.xml"));
    EXPECT_EQ(ReadFile(kResources / "LEGACY_info_replace_6.xml"),
              ReadFile(kResources / "info_replace_6.xml"));
}

TEST(Resources, TemplateEncodings) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string fresh = ReadFile(kResources / "info.xml");
    const std::string legacy = ReadFile(kResources / "LEGACY_info.xml");
    EXPECT_EQ(fresh.substr(0, 3), bom);
    EXPECT_EQ(fresh.find('\r'), std::string::npos);
    EXPECT_EQ(legacy.substr(0, 3), bom);
    // Every line end of the Legacy description is CR LF.
    std::size_t lineFeeds = 0;
    for (std::size_t at = legacy.find('\n'); at != std::string::npos; at = legacy.find('\n', at + 1)) {
        ++lineFeeds;
        EXPECT_EQ(legacy[at - 1], '\r') << at;
    }
    // More than ten line feeds shows the CR check above ran over a real file.
    EXPECT_GT(lineFeeds, 10u);
    for (const char* name : {"info_replace.xml", "info_replace_6.xml"}) {
        const std::string text = ReadFile(kResources / name);
        // The replace templates start directly with the declaration; the byte-order mark in the
        // built info_replace.xml is added by the builder.
        EXPECT_EQ(text.substr(0, 5), "<?xml") << name;
    }
}

struct ChoiceCase {
    int game;
    PackageType type;
    GameTemplates expected;
};

TEST(GameTemplates, ChosenByGameAndType) {
    // Game codes 6, 7 and 8 give the FC5, FCND and FC6 sets. Legacy changes only the two
    // templates, and the bank and picture stay those of the game.
    const std::vector<ChoiceCase> cases{
        {6, PackageType::New, {"FC5", "info.xml", "info_replace.xml", "sample.bnk", "hdr.jpg"}},
        {7, PackageType::New, {"FCND", "info.xml", "info_replace.xml", "sample_nd.bnk", "hdr_nd.jpg"}},
        {8, PackageType::New, {"FC6", "info.xml", "info_replace_6.xml", "sample_6.bnk", "hdr_6.jpg"}},
        {6,
         PackageType::Legacy,
         {"FC5", "LEGACY_info.xml", "LEGACY_info_replace.xml", "sample.bnk", "hdr.jpg"}},
        {7,
         PackageType::Legacy,
         {"FCND", "LEGACY_info.xml", "LEGACY_info_replace.xml", "sample_nd.bnk", "hdr_nd.jpg"}},
        {8,
         PackageType::Legacy,
         {"FC6", "LEGACY_info.xml", "LEGACY_info_replace_6.xml", "sample_6.bnk", "hdr_6.jpg"}},
    };
    for (const ChoiceCase& c : cases) {
        const GameTemplates got = TemplatesFor(c.game, c.type);
        EXPECT_EQ(got.gameText, c.expected.gameText) << c.game;
        EXPECT_EQ(got.descriptionTemplate, c.expected.descriptionTemplate) << c.game;
        EXPECT_EQ(got.replaceTemplate, c.expected.replaceTemplate) << c.game;
        EXPECT_EQ(got.soundbank, c.expected.soundbank) << c.game;
        EXPECT_EQ(got.picture, c.expected.picture) << c.game;
        // Every chosen name is in the catalogue.
        for (const std::string& name :
             {got.descriptionTemplate, got.replaceTemplate, got.soundbank, got.picture}) {
            EXPECT_NO_THROW(GetFromResourceData(name)) << name;
        }
    }
}

TEST(CheckStationList, LimitsByPackageType) {
    const std::string empty = "There are no music files, can't create package!";
    const std::string tooMany =
        "You have too much music files, remove some of them. Maximum count of musics per station is ";
    // Zero tracks is refused with the same text for either type.
    EXPECT_EQ(CheckStationList(0, PackageType::New), empty);
    EXPECT_EQ(CheckStationList(0, PackageType::Legacy), empty);
    EXPECT_EQ(CheckStationList(1, PackageType::New), std::nullopt);
    EXPECT_EQ(CheckStationList(900, PackageType::New), std::nullopt);
    // New allows up to 900 tracks and Legacy up to 90; the message ends with the limit and a
    // period, so 91 tracks are fine only for New.
    EXPECT_EQ(CheckStationList(901, PackageType::New), tooMany + "900.");
    EXPECT_EQ(CheckStationList(90, PackageType::Legacy), std::nullopt);
    EXPECT_EQ(CheckStationList(91, PackageType::Legacy), tooMany + "90.");
    EXPECT_EQ(CheckStationList(91, PackageType::New), std::nullopt);
}

} // namespace
