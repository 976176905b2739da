/*
 * Unit tests for the byte-order and stream helpers that the WEM reader is built on. Values read
 * little-endian unless big-endian is asked for, and four-byte chunk ids come back as text. A
 * stream that runs short throws EndOfStreamError, an unknown byte order throws invalid_argument,
 * and a bad length or count throws out_of_range. SmallWorkBuffer hands out one eight-byte buffer
 * per thread, reused on every call. StreamOf and MessageOf build the input streams and capture an
 * exception's text so the tests can check its words.
 */
#include "wem/StreamHelpers.h"

#include "wem/EndOfStreamError.h"
#include "wem/NumberHelpers.h"
#include "wem/SmallWorkBuffer.h"

#include <bit>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

std::istringstream StreamOf(std::string bytes) {
    return std::istringstream(std::move(bytes));
}

// The exception's text, or "" when `read` does not throw E.
template <typename E, typename Read> std::string MessageOf(Read read) {
    // An exception of any type other than E leaves this helper, and gtest reports it as a failure
    // of the test.
    try {
        read();
    } catch (const E& error) {
        return error.what();
    }
    return "";
}

} // namespace

TEST(NumberHelpers, SwapReversesBytes) {
    EXPECT_EQ(NumberHelpers::Swap(std::uint16_t{0x0102}), 0x0201);
    EXPECT_EQ(NumberHelpers::Swap(std::uint32_t{0x01020304}), 0x04030201u);
    EXPECT_EQ(NumberHelpers::Swap(std::uint32_t{0xFF000080}), 0x800000FFu);
}

TEST(StreamHelpers, ReadsValuesInEitherByteOrder) {
    // The pairs 01 02 give 0x0201 little-endian and 0x0102 big-endian. Four FF bytes read as
    // signed give -1, and the final position of 16 shows that each read moved by exactly its
    // width.
    auto s = StreamOf("\x01\x02\x01\x02\x01\x02\x03\x04\x01\x02\x03\x04\xFF\xFF\xFF\xFF");
    EXPECT_EQ(StreamHelpers::ReadValueU16(s), 0x0201);
    EXPECT_EQ(StreamHelpers::ReadValueU16(s, Endian::Big), 0x0102);
    EXPECT_EQ(StreamHelpers::ReadValueU32(s, Endian::Little), 0x04030201u);
    EXPECT_EQ(StreamHelpers::ReadValueU32(s, Endian::Big), 0x01020304u);
    EXPECT_EQ(StreamHelpers::ReadValueS32(s), -1);
    EXPECT_EQ(s.tellg(), 16);
}

TEST(StreamHelpers, ReadsChunkIdentifiers) {
    // The explicit length of 12 keeps the embedded zero byte. Only the byte above 0x7F comes back
    // as '?'; the bytes \0, \x01 and \x7F pass through unchanged.
    auto s = StreamOf(std::string("fmt d\xC3ta\0\x01\x7F!", 12));
    EXPECT_EQ(StreamHelpers::ReadValueHead(s), "fmt ");
    EXPECT_EQ(StreamHelpers::ReadValueHead(s), "d?ta");
    EXPECT_EQ(StreamHelpers::ReadValueHead(s), std::string("\0\x01\x7F!", 4));
}

TEST(StreamHelpers, ShouldSwapFollowsTheHost) {
    // A swap is needed exactly when the requested order differs from the host's native order.
    EXPECT_EQ(StreamHelpers::ShouldSwap(Endian::Little), std::endian::native == std::endian::big);
    EXPECT_EQ(StreamHelpers::ShouldSwap(Endian::Big), std::endian::native == std::endian::little);
}

TEST(StreamHelpers, UnknownByteOrderFailsAfterConsumingTheBytes) {
    // The cast builds an Endian value that the helpers reject.
    const auto bad = static_cast<Endian>(2);
    const auto text = MessageOf<std::invalid_argument>([&] { StreamHelpers::ShouldSwap(bad); });
    EXPECT_NE(text.find("unsupported endianness"), std::string::npos) << text;
    EXPECT_NE(text.find("endian ="), std::string::npos) << text;

    auto s = StreamOf("\x01\x02\x03\x04\x05\x06");
    EXPECT_THROW(StreamHelpers::ReadValueU16(s, bad), std::invalid_argument);
    // The positions 2 and then 6 show that the bytes are consumed before the byte order is
    // checked, so a failed read still moves the stream by its width.
    EXPECT_EQ(s.tellg(), 2);
    EXPECT_THROW(StreamHelpers::ReadValueU32(s, bad), std::invalid_argument);
    EXPECT_EQ(s.tellg(), 6);
}

TEST(StreamHelpers, ShortStreamFailsWithEndOfStream) {
    // Each stream is one byte shorter than its read needs (1 for 2, 3 for 4, 15 for 16), and the
    // last one is empty.
    auto oneByte = StreamOf("\x01");
    EXPECT_THROW(StreamHelpers::ReadValueU16(oneByte), EndOfStreamError);
    auto threeBytes = StreamOf("abc");
    EXPECT_THROW(StreamHelpers::ReadValueHead(threeBytes), EndOfStreamError);
    auto fifteen = StreamOf(std::string(15, 'x'));
    EXPECT_THROW(StreamHelpers::ReadBytes(fifteen, 16), EndOfStreamError);
    auto empty = StreamOf("");
    EXPECT_THROW(StreamHelpers::ReadValueS32(empty), EndOfStreamError);
}

TEST(StreamHelpers, ReadBytesReturnsExactlyTheLength) {
    auto s = StreamOf("0123456789abcdefXYZ");
    // A zero length returns no bytes and leaves the position at 0.
    EXPECT_TRUE(StreamHelpers::ReadBytes(s, 0).empty());
    EXPECT_EQ(s.tellg(), 0);
    const auto bytes = StreamHelpers::ReadBytes(s, 16);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789abcdef");

    // A length of -1 is refused with out_of_range, and the position stays at 16, so the length is
    // checked before anything is read.
    const auto text = MessageOf<std::out_of_range>([&] { StreamHelpers::ReadBytes(s, -1); });
    EXPECT_NE(text.find("length"), std::string::npos) << text;
    EXPECT_EQ(s.tellg(), 16);
}

TEST(SmallWorkBuffer, CountOutsideZeroToEightReadsNothing) {
    auto s = StreamOf("0123456789");
    // Both 9 and -1 fall outside 0 to 8 and throw out_of_range naming the count.
    for (int count : {9, -1}) {
        const auto text = MessageOf<std::out_of_range>([&] { SmallWorkBuffer::ReadBytes(s, count); });
        EXPECT_NE(text.find("count"), std::string::npos) << text;
    }
    // The reference is kept on purpose: the 8-byte read below fills the same buffer, and the
    // change is seen through this earlier reference.
    const auto& buffer = SmallWorkBuffer::ReadBytes(s, 0);
    EXPECT_EQ(buffer.size(), 8u);
    EXPECT_EQ(s.tellg(), 0);
    SmallWorkBuffer::ReadBytes(s, 8);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "01234567");
}

// 2- and 4-byte reads must not allocate: they all go through one buffer per thread.
TEST(SmallWorkBuffer, OneBufferPerThread) {
    auto s = StreamOf("abcdefgh");
    // The same address comes back for both sizes. The 4-byte read starts after "ab", so index 0
    // now holds 'c'.
    const auto* first = &SmallWorkBuffer::ReadBytes(s, 2);
    const auto* second = &SmallWorkBuffer::ReadBytes(s, 4);
    EXPECT_EQ(first, second);
    EXPECT_EQ((*second)[0], 'c');

    bool otherThreadHasItsOwn = false;
    // The thread reads into its own buffer; the check after the join shows that this thread's 'c'
    // is unchanged.
    std::thread([&] {
        auto t = StreamOf("zz");
        otherThreadHasItsOwn = &SmallWorkBuffer::ReadBytes(t, 2) != first;
    }).join();
    EXPECT_TRUE(otherThreadHasItsOwn);
    EXPECT_EQ((*first)[0], 'c'); // untouched by the other thread's read
}
