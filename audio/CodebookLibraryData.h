#pragma once

// The generated tables behind CodebookLibrary (CodebookLibraryData.cpp). Use CodebookLibrary.h.
namespace CodebookLibraryData {

inline constexpr int kBookCount = 598;

struct BookEntry {
    unsigned offset;            // first byte in kBookBytes
    unsigned bitCount;          // from the sync pattern to the last lookup value
    unsigned short lowestEqual; // lowest index holding the same book
    const char* sourceTable;    // libvorbis' name for the table
};

extern const unsigned char kBookBytes[];
extern const BookEntry kBooks[kBookCount];
// Every index, ordered by (bit count, bytes, index).
extern const unsigned short kIndicesByContent[kBookCount];

} // namespace CodebookLibraryData
