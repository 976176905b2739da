/*
 * Answers questions about a generated table of 598 Vorbis codebooks, each stored as a packed bit
 * string with its length, lowest duplicate and source name. Book, LowestEqual and SourceTable read
 * an entry directly. IndexOf maps a book's bits back to an index by binary search over an index
 * array sorted by content. Shape parses every stored book's header once, on its first call, and
 * keeps the results.
 */
#include "audio/CodebookLibrary.h"

#include "audio/CodebookLibraryData.h"
#include "audio/VorbisBits.h"

#include <algorithm>
#include <array>
#include <vector>

namespace CodebookLibrary {

// Keeps the public count and the generated tables from drifting apart.
static_assert(kBookCount == CodebookLibraryData::kBookCount);

namespace {

std::span<const std::uint8_t> BytesOf(const CodebookLibraryData::BookEntry& entry) {
    // Rounds the bit count up to whole bytes: 13 bits take 2 bytes.
    return {CodebookLibraryData::kBookBytes + entry.offset, (entry.bitCount + 7) / 8};
}

// Orders (bit count, bytes) like the generator's kIndicesByContent. The stored books have zero
// padding, so a query is compared after clearing its own padding.
int Compare(const CodebookLibraryData::BookEntry& entry, std::span<const std::uint8_t> bytes,
            std::size_t bitCount) {
    if (entry.bitCount != bitCount) {
        return entry.bitCount < bitCount ? -1 : 1;
    }
    const auto stored = BytesOf(entry);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        std::uint8_t wanted = bytes[i];
        // For 13 bits the last byte keeps 13 % 8 = 5 low bits (mask 0x1F), so stray padding in the
        // query cannot make equal books compare unequal.
        if (i + 1 == stored.size() && bitCount % 8 != 0) {
            wanted &= static_cast<std::uint8_t>((1U << (bitCount % 8)) - 1U);
        }
        if (stored[i] != wanted) {
            return stored[i] < wanted ? -1 : 1;
        }
    }
    return 0;
}

// Reads a book as a standard Vorbis setup writes it, as far as its lookup type.
BookShape ParseShape(int index) {
    const auto& entry = CodebookLibraryData::kBooks[index];
    BitReader bits(BytesOf(entry));
    BookShape shape;
    bits.Read(24); // sync pattern
    shape.dimensions = static_cast<int>(bits.Read(16));
    shape.entries = static_cast<int>(bits.Read(24));
    // Unordered lengths: each entry has a 5-bit length, except that sparse books first flag unused
    // entries with one bit.
    if (bits.Read(1) == 0) {
        const bool sparse = bits.Read(1) != 0;
        for (int i = 0; i < shape.entries; ++i) {
            if (!sparse || bits.Read(1) != 0) {
                bits.Read(5);
                ++shape.usedEntries;
            }
        }
    } else {
        // Ordered lengths: a 5-bit starting length, then run counts of Ilog(remaining entries)
        // bits until every entry is covered; all entries are used.
        bits.Read(5);
        for (int done = 0; done < shape.entries;) {
            done += static_cast<int>(bits.Read(Ilog(static_cast<std::uint32_t>(shape.entries - done))));
        }
        shape.usedEntries = shape.entries;
    }
    shape.lookupType = static_cast<int>(bits.Read(4));
    return shape;
}

} // namespace

std::optional<BookShape> Shape(int index) {
    if (index < 0 || index >= kBookCount) {
        return std::nullopt;
    }
    // Static local initialisation runs once even with several converting threads.
    static const std::array<BookShape, kBookCount> shapes = [] {
        std::array<BookShape, kBookCount> all;
        for (int i = 0; i < kBookCount; ++i) {
            all[static_cast<std::size_t>(i)] = ParseShape(i);
        }
        return all;
    }();
    return shapes[static_cast<std::size_t>(index)];
}

std::optional<StandardBook> Book(int index) {
    if (index < 0 || index >= kBookCount) {
        return std::nullopt;
    }
    const auto& entry = CodebookLibraryData::kBooks[index];
    return StandardBook{BytesOf(entry), entry.bitCount};
}

std::optional<int> IndexOf(std::span<const std::uint8_t> bytes, std::size_t bitCount) {
    // Compare reads as many query bytes as the stored book has, so a shorter span is refused here.
    if (bitCount == 0 || bytes.size() < (bitCount + 7) / 8) {
        return std::nullopt;
    }
    const auto* first = CodebookLibraryData::kIndicesByContent;
    const auto* last = first + kBookCount;
    // Only valid because kIndicesByContent is sorted with the same ordering Compare uses.
    const auto* found = std::partition_point(first, last, [&](unsigned short index) {
        return Compare(CodebookLibraryData::kBooks[index], bytes, bitCount) < 0;
    });
    if (found == last || Compare(CodebookLibraryData::kBooks[*found], bytes, bitCount) != 0) {
        return std::nullopt;
    }
    // Equal books sort by index, so the first match is the lowest.
    return *found;
}

int LowestEqual(int index) {
    if (index < 0 || index >= kBookCount) {
        return index;
    }
    return CodebookLibraryData::kBooks[index].lowestEqual;
}

std::string_view SourceTable(int index) {
    if (index < 0 || index >= kBookCount) {
        return {};
    }
    return CodebookLibraryData::kBooks[index].sourceTable;
}

} // namespace CodebookLibrary
