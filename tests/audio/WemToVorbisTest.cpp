// The inverse transform on its own: headers rebuilt from a real stripped setup, packet bits
// restored, and setups that must be refused.

#include "audio/WemToVorbis.h"

#include "DecodeHelpers.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

// test1.wem: a Wwise stereo 48 kHz file whose 228-byte setup starts at byte 3032.
std::vector<std::uint8_t> Test1Setup() {
    // The 228 setup bytes start at 3032 = 186 (start of the data chunk) + 2844 (seek table) + 2
    // (size prefix).
    const auto bytes = testsupport::ReadFileBytes(CorpusFile("test1.wem"));
    return {bytes.begin() + 3032, bytes.begin() + 3032 + 228};
}

// Two channels at 48 kHz, then the short and long block sizes as powers of two, 2^8 = 256 and 2^11
// = 2048 samples; the refusal cases below show that both the values and their order are checked.
const VorbisStreamFormat kTest1Format{2, 48000, 8, 11};

TEST(WemToVorbis, RebuildsTheHeadersOfARealSetup) {
    // The library indices of the setup's books, in setup order: 27 running from 50 to 76, then
    // 513, then 498 to 512, then 497, 44 in all.
    const auto headers = RebuildVorbisHeaders(kTest1Format, Test1Setup());
    std::vector<int> expected(27);
    std::iota(expected.begin(), expected.end(), 50); // 50..76
    expected.push_back(513);
    for (int i = 498; i <= 512; ++i) {
        expected.push_back(i);
    }
    expected.push_back(497);
    EXPECT_EQ(headers.bookIndices, expected);
    EXPECT_EQ(headers.modeIsLong, (std::vector<bool>{false, true}));
    EXPECT_FALSE(headers.standardPackets);
    // A Vorbis identification header is 30 bytes, and each rebuilt header starts with its Vorbis
    // packet type: 1, 3 and 5.
    EXPECT_EQ(headers.identification.size(), 30U);
    EXPECT_EQ(headers.identification[0], 1);
    EXPECT_EQ(headers.comment[0], 3);
    EXPECT_EQ(headers.setup[0], 5);
}

TEST(WemToVorbis, RefusesWhatCannotBeStandardVorbis) {
    const auto setup = Test1Setup();
    struct Case {
        const char* what;
        VorbisStreamFormat format;
        std::vector<std::uint8_t> setup;
        const char* reason;
    };
    std::vector<std::uint8_t> outside = setup;
    // The first book index (bits 8 to 17) set to 1023, past the library's 598 books.
    outside[1] = 0xFF;
    // Byte 1 set to 0xFF gives bits 8 to 15, and the two low bits of byte 2 give bits 16 and 17,
    // so all ten bits are 1: 1023.
    outside[2] |= 0x03;
    const std::vector<Case> cases = {
        {"setup cut short", kTest1Format, {setup.begin(), setup.begin() + 120}, "setup ends too early"},
        {"empty setup", kTest1Format, {}, "setup ends too early"},
        {"book outside the library", kTest1Format, outside, "made by Wwise 2011\u20132012, whose codebooks"},
        {"no channels", {0, 48000, 8, 11}, setup, "0 channels"},
        {"blocks too small", {2, 48000, 5, 11}, setup, "block sizes"},
        {"blocks the wrong way round", {2, 48000, 11, 8}, setup, "block sizes"},
        {"one channel for a stereo setup", {1, 48000, 8, 11}, setup, "couples channels"},
        {"rate 0", {2, 0, 8, 11}, setup, "sample rate"},
    };
    // ADD_FAILURE rather than FAIL, because FAIL returns from the test and would skip the
    // remaining cases; each refusal must be a WemFormatError whose text holds the case's reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            RebuildVorbisHeaders(c.format, c.setup);
            ADD_FAILURE() << "accepted";
        } catch (const WemFormatError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

TEST(WemToVorbis, RestoresTypeModeAndWindowBits) {
    StandardVorbisHeaders headers;
    // Two modes, so the mode number is a single bit: mode 0 is a short block and mode 1 a long
    // one.
    headers.modeIsLong = {false, true};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> packet;
        bool previousLong;
        bool nextLong;
        std::vector<std::uint8_t> restored;
    };
    // Payload bits after the mode bit, in order: 0 1 0 1 1 0 1, then eight 1s.
    const std::vector<Case> cases = {
        // 0 (type), 0 (mode), payload: 0x68 0xFF 0x01.
        {"short block", {0b10110100, 0xFF}, true, true, {0x68, 0xFF, 0x01}},
        // 0, 1, previous 1, next 0, payload.
        {"long after long, before short", {0b10110101, 0xFF}, true, false, {0xA6, 0xFD, 0x07}},
        // 0, 1, 0, 1, payload.
        {"long after short, before long", {0b10110101, 0xFF}, false, true, {0xAA, 0xFD, 0x07}},
    };
    // out is reused across the cases, so each expectation also shows that a call replaces what out
    // held before.
    std::vector<std::uint8_t> out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bits are read from the lowest bit of each byte up, so 0b10110100 gives mode bit 0 and
        // then 0 1 0 1 1 0 1. The stripped packet has no type bit, and the two long cases share
        // one input because the window bits come from previousLong and nextLong. Short case: 0, 0,
        // then the payload gives 0,0,0,1,0,1,1,0, which is 0x68.
        RestoreVorbisPacket(c.packet, headers, c.previousLong, c.nextLong, out);
        EXPECT_EQ(out, c.restored);
    }
    // An empty packet has no mode bit to read and is refused.
    EXPECT_THROW(RestoreVorbisPacket({}, headers, false, false, out), WemFormatError);
}

} // namespace
