// The stripped setup against the shared coverage table, the real file whose setup libvorbis
// reproduces, and a setting whose books the game does not have.

#include "audio/WemSetup.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// libvorbis' setup header (its third header packet) for a VBR setting.
std::vector<std::uint8_t> LibvorbisSetup(int channels, long rate, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, channels, rate, quality), 0);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    ogg_packet identification, comments, setup;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &setup);
    std::vector<std::uint8_t> bytes(setup.packet, setup.packet + setup.bytes);
    vorbis_comment_clear(&comment);
    vorbis_dsp_clear(&dsp);
    vorbis_info_clear(&info);
    return bytes;
}

std::string Hex(std::uint32_t value) {
    std::ostringstream text;
    text << "0x" << std::hex;
    text.width(8);
    text.fill('0');
    text << value;
    return text.str();
}

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, '\t')) {
        cells.push_back(cell);
    }
    return cells;
}

// Every recommended setting: the same size, hash, allocation values and book indices as the
// table made from Wwise's own files and rules.
TEST(WemSetup, EveryRecommendedSettingMatchesTheCoverageTable) {
    std::ifstream table(std::string(WAVELORE_SHARED_DIR) + "/wem-encoding/coverage.tsv");
    ASSERT_TRUE(table) << "coverage.tsv not found beside the checkout";
    std::string line;
    std::getline(table, line);
    int recommended = 0;
    while (std::getline(table, line)) {
        const std::vector<std::string> c = Cells(line);
        ASSERT_GE(c.size(), 16U);
        if (c[12] != "yes") {
            continue;
        }
        ++recommended;
        const int channels = std::stoi(c[0]);
        const StrippedSetup setup =
            StripSetup(LibvorbisSetup(channels, std::stol(c[1]), std::stof(c[2])), channels);
        const std::string what = c[0] + " ch " + c[1] + " Hz q" + c[2];
        EXPECT_EQ(std::to_string(setup.bytes.size()), c[8]) << what;
        EXPECT_EQ(Hex(setup.hash), c[9]) << what;
        EXPECT_EQ(std::to_string(setup.decodeAlloc32), c[10]) << what;
        EXPECT_EQ(std::to_string(setup.decodeAlloc64), c[11]) << what;
        std::string indices;
        for (const unsigned index : setup.libraryIndices) {
            indices += (indices.empty() ? "" : ",") + std::to_string(index);
        }
        EXPECT_EQ(indices, c[15]) << what;
        EXPECT_EQ(setup.modeBlockFlags, (std::vector<bool>{false, true})) << what;
    }
    EXPECT_EQ(recommended, 66);
}

// test1.wem is Wwise's: its 228 setup bytes follow a 2844-byte seek table and the size prefix,
// in a data chunk starting at offset 186.
TEST(WemSetup, StereoQualityOneIsTheSetupOfARealFile) {
    std::ifstream file(std::string(WAVELORE_SHARED_DIR) + "/wem-corpus/test1.wem", std::ios::binary);
    ASSERT_TRUE(file);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GT(bytes.size(), 3032U + 228U);
    const std::vector<std::uint8_t> real(bytes.begin() + 3032, bytes.begin() + 3032 + 228);

    const StrippedSetup setup = StripSetup(LibvorbisSetup(2, 48000, 1.0f), 2);
    EXPECT_EQ(setup.bytes, real);
    EXPECT_EQ(setup.hash, 0xa61035a7U);
    EXPECT_EQ(setup.decodeAlloc32, 19776U);
    EXPECT_EQ(setup.decodeAlloc64, 20272U);
    // The hash the file itself carries in fmt 0x3C (file offset 80).
    const std::uint32_t stored =
        bytes[80] | bytes[81] << 8 | bytes[82] << 16 | static_cast<std::uint32_t>(bytes[83]) << 24;
    EXPECT_EQ(stored, 0xa61035a7U);
}

// libvorbis' 5.1 books are not in the game's library: the setting is refused, never written.
TEST(WemSetup, ASettingWithABookMissingFromTheLibraryIsRefused) {
    std::vector<std::uint8_t> header;
    {
#if defined(__SANITIZE_ADDRESS__)
        // libvorbis 1.3.7 loses one allocation of its 5.1 setup that vorbis_info_clear does not
        // free; that is the library's, not ours.
        __lsan_disable();
#endif
        header = LibvorbisSetup(6, 48000, 0.6f);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    try {
        StripSetup(header, 6);
        FAIL() << "a 5.1 setup was stripped";
    } catch (const SetupError& error) {
        EXPECT_NE(std::string(error.what()).find("not in the game's built-in codebook library"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
