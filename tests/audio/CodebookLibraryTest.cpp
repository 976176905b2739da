// The built-in codebook library: the generated table against the shared library.tsv, and the
// lookups both ways.

#include "audio/CodebookLibrary.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> FromHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    // Reads two hex digits per byte; an odd trailing digit is dropped, and non-hex text makes stoi
    // throw.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::vector<std::uint8_t> BytesOf(int index) {
    const auto book = CodebookLibrary::Book(index);
    return {book->bytes.begin(), book->bytes.end()};
}

// The committed table is regenerated from this file; a stale copy shows here.
TEST(CodebookLibrary, HoldsEveryBookOfTheSharedTable) {
    std::ifstream table(std::string(WAVELORE_SHARED_DIR) + "/wem-encoding/library.tsv");
    ASSERT_TRUE(table) << "library.tsv not found beside the checkout";
    std::string line;
    // Skips the header row.
    std::getline(table, line);
    int rows = 0;
    while (std::getline(table, line)) {
        std::istringstream cells(line);
        std::string index, name, bits, hex;
        std::getline(cells, index, '\t');
        std::getline(cells, name, '\t');
        std::getline(cells, bits, '\t');
        std::getline(cells, hex, '\t');
        const int i = std::stoi(index);
        // Rows must be listed in index order starting at 0, so a gap or reordering stops the test
        // here.
        ASSERT_EQ(i, rows);
        const auto book = CodebookLibrary::Book(i);
        ASSERT_TRUE(book);
        EXPECT_EQ(book->bitCount, std::stoul(bits)) << i;
        EXPECT_EQ(BytesOf(i), FromHex(hex)) << i;
        EXPECT_EQ(CodebookLibrary::SourceTable(i), name) << i;
        ++rows;
    }
    // The table and the library must have the same number of books, so an extra library book fails
    // too.
    EXPECT_EQ(rows, CodebookLibrary::kBookCount);
}

TEST(CodebookLibrary, EveryBookMapsBackToTheLowestOfItsGroup) {
    int duplicates = 0;
    for (int i = 0; i < CodebookLibrary::kBookCount; ++i) {
        const auto book = CodebookLibrary::Book(i);
        ASSERT_TRUE(book);
        // Every standard book starts with the sync pattern "BCV".
        ASSERT_GE(book->bytes.size(), 3U);
        EXPECT_EQ(book->bytes[0], 0x42);
        EXPECT_EQ(book->bytes[1], 0x43);
        EXPECT_EQ(book->bytes[2], 0x56);
        // LowestEqual names the lowest index whose bytes are identical, and IndexOf must return
        // that same index when given the book's bytes.
        const int lowest = CodebookLibrary::LowestEqual(i);
        EXPECT_LE(lowest, i);
        EXPECT_EQ(BytesOf(lowest), BytesOf(i));
        EXPECT_EQ(CodebookLibrary::IndexOf(book->bytes, book->bitCount), lowest) << i;
        duplicates += lowest != i;
    }
    // 26 groups, 60 indices: 34 are not the lowest of their group.
    EXPECT_EQ(duplicates, 60 - 26);

    struct Group {
        int member;
        int lowest;
    };
    // Spot checks of known groups; 338 is the lowest of at least five indices.
    for (const Group group : {Group{417, 387}, Group{420, 405}, Group{220, 196}, Group{351, 338},
                              Group{381, 338}, Group{523, 338}, Group{551, 338}, Group{579, 338}}) {
        EXPECT_EQ(CodebookLibrary::LowestEqual(group.member), group.lowest) << group.member;
    }
}

TEST(CodebookLibrary, RefusesWhatIsNotALibraryBook) {
    EXPECT_FALSE(CodebookLibrary::Book(-1));
    EXPECT_FALSE(CodebookLibrary::Book(CodebookLibrary::kBookCount));
    // Out-of-range indices give no book and an empty source name.
    EXPECT_TRUE(CodebookLibrary::SourceTable(CodebookLibrary::kBookCount).empty());

    const auto book = CodebookLibrary::Book(50);
    std::vector<std::uint8_t> bytes(book->bytes.begin(), book->bytes.end());
    // Padding past the book's last bit does not matter...
    if (book->bitCount % 8 != 0) {
        std::vector<std::uint8_t> padded = bytes;
        // Sets bit 7 of the last byte, which lies past the book's last bit whenever bitCount is
        // not a multiple of 8.
        padded.back() |= 0x80;
        EXPECT_EQ(CodebookLibrary::IndexOf(padded, book->bitCount), 50);
    }
    // ...but one bit more or less, or one bit changed, is another book.
    EXPECT_FALSE(CodebookLibrary::IndexOf(bytes, book->bitCount - 1));
    bytes.push_back(0);
    // The added zero byte gives room for the extra bit, so the check fails on length and not for
    // lack of bytes.
    EXPECT_FALSE(CodebookLibrary::IndexOf(bytes, book->bitCount + 1));
    bytes.pop_back();
    // Flips one bit inside the book body; this needs the book to be at least six bytes long.
    bytes[5] ^= 0x10;
    EXPECT_FALSE(CodebookLibrary::IndexOf(bytes, book->bitCount));
    EXPECT_FALSE(CodebookLibrary::IndexOf({}, 0));
    // Two bytes cannot hold bitCount bits, so a buffer shorter than the claimed length finds
    // nothing.
    EXPECT_FALSE(CodebookLibrary::IndexOf(std::span(bytes).first(2), book->bitCount));
}

} // namespace
