#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The engine's built-in codebook library: 598 books, which are libvorbis' own floor, mono
// residue and stereo residue tables in that order. A stripped WEM setup names each book by its
// 10-bit index here; a standard Vorbis setup holds the book itself.
namespace CodebookLibrary {

inline constexpr int kBookCount = 598;
// Width of a book index in a stripped setup.
inline constexpr int kIndexBits = 10;

// One book as a standard Vorbis setup header holds it: `bitCount` bits from the 24-bit sync
// pattern to the last lookup value, packed least-significant bit first; the last byte's unused
// high bits are zero.
struct StandardBook {
    std::span<const std::uint8_t> bytes;
    std::size_t bitCount = 0;
};

// The book at `index`, or nothing when the index is outside the library.
std::optional<StandardBook> Book(int index);

// The lowest library index whose book is exactly these bits, or nothing. Bits of the last byte
// beyond `bitCount` are ignored. The library holds some books more than once; every member of
// such a group decodes alike, and the lowest is the one to write.
std::optional<int> IndexOf(std::span<const std::uint8_t> bytes, std::size_t bitCount);

// The lowest index holding the same book as `index` (`index` itself for most books).
int LowestEqual(int index);

// What a book is, as far as the roles it can play go.
struct BookShape {
    int dimensions = 0;
    int entries = 0;
    int usedEntries = 0; // entries with a code
    int lookupType = 0;  // 0: no values (entropy only), 1 or 2: vector values
};

// The shape of the book at `index`, or nothing outside the library.
std::optional<BookShape> Shape(int index);

// libvorbis' name for the table at `index`, e.g. "huff_book_line_256x7_0sub1"; empty outside.
std::string_view SourceTable(int index);

} // namespace CodebookLibrary
