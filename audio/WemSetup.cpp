/*
 * Turns a libvorbis setup packet into the stripped form by reading it in Vorbis order (codebooks,
 * time values, floors, residues, mappings, modes, framing bit) and writing only the kept fields.
 * Each codebook is replaced by its library index. Floor, residue and mapping bodies go through the
 * shared copy helpers, and the bodies they return are measured into an Allocation. The final
 * bytes, their FNV-1 hash and both allocation sizes make up the StrippedSetup.
 */
#include "audio/WemSetup.h"

#include "audio/CodebookLibrary.h"
#include "audio/VorbisBits.h"
#include "audio/VorbisSetupBodies.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Compared against the first 24 bits of every codebook.
constexpr std::uint32_t kCodebookSync = 0x564342;
constexpr std::uint32_t kSetupPacketType = 5;

// Bits [first, last) of `bytes`, repacked from bit 0.
std::vector<std::uint8_t> BitsBetween(std::span<const std::uint8_t> bytes, std::size_t first,
                                      std::size_t last) {
    BitReader reader(bytes);
    // Skips in 32-bit reads, then reads the remainder under 32 bits; for first = 70 that is two
    // 32-bit reads to position 64, then one 6-bit read.
    while (reader.Position() + 32 <= first) {
        reader.Read(32);
    }
    reader.Read(static_cast<int>(first - reader.Position()));
    BitWriter out;
    out.Copy(reader, last - first);
    return out.TakeBytes();
}

constexpr std::uint32_t RoundUp4(std::uint32_t value) {
    // Rounds up to a multiple of 4: 5 gives 8, 8 stays 8.
    return (value + 3) / 4 * 4;
}

void Require(bool condition, const char* what) {
    if (!condition) {
        throw SetupError(what);
    }
}

// The largest r with r^dimensions <= entries: the value count of a lookup-type-1 book.
std::uint32_t Lookup1Values(std::uint32_t entries, std::uint32_t dimensions) {
    // Worked example, entries = 81 and dimensions = 4: r = 2 gives 3^4 = 81, which still fits, and
    // r = 3 gives 256 > 81, so the result is 3. The inner loop stops once power passes entries, so
    // the uint64 product cannot run away.
    std::uint32_t r = 0;
    while (true) {
        std::uint64_t power = 1;
        for (std::uint32_t k = 0; k < dimensions && power <= entries; ++k) {
            power *= r + 1;
        }
        if (power > entries) {
            return r;
        }
        ++r;
    }
}

// The game's decoder turns a setup into structures inside one block whose size the file
// declares (fmt 0x34 for 32-bit, 0x38 for 64-bit builds); too small a value makes setup
// decoding fail. These sums reproduce the values Wwise writes for every setup seen in its
// files: per-part variable sizes shared by both fields, plus fixed record sizes per build.
struct Allocation {
    std::uint32_t variable = 0;
    std::uint32_t books = 0, floors = 0, residues = 0, mappings = 0;

    // With no variable bytes and one of each part: 64 + 36 + 28 + 20 + 56 = 204.
    std::uint32_t Bytes32() const {
        return variable + 64 * books + 36 * floors + 28 * residues + 20 * mappings + 56;
    }
    std::uint32_t Bytes64() const {
        return variable + 72 * books + 56 * floors + 40 * residues + 40 * mappings + 96;
    }
};

// Bytes of one book's decoding tables.
std::uint32_t BookTableBytes(std::uint32_t entries, std::uint32_t dimensions, std::uint32_t used,
                             std::uint32_t lookupType, std::uint32_t valueBits, std::uint32_t lookupValues) {
    // The leaf width in bytes comes from the entry count, or for lookup type 1 from the packed
    // value width. A 3-byte width is widened to 4. Node width is halved when the tree's size fits
    // 4*width bits. The total is (used*(leafWords+1) - 2) * node, rounded up to 4; for example,
    // used = 10 with leaf = node = 1 gives 18, then 20.
    std::uint32_t leaf = 0;
    if (lookupType == 0) {
        leaf = static_cast<std::uint32_t>(Ilog(entries)) / 8 + 1;
    } else {
        const std::uint32_t t1 = (valueBits * dimensions + 8) / 8;
        const std::uint32_t t2 =
            (static_cast<std::uint32_t>(Ilog(lookupValues - 1)) * dimensions + 8) / 8 + (valueBits + 7) / 8;
        Require(t1 <= 4 && t1 <= t2, "a codebook is packed in a way the game's decoder sizes differently");
        leaf = t1;
    }
    // Keeps 3 * used - 6 below from wrapping around as an unsigned value when used is 0 or 1.
    Require(used >= 2, "a codebook has fewer than two used entries");
    const std::uint32_t width = leaf == 3 ? 4 : leaf;
    const std::uint32_t node = static_cast<std::uint32_t>(Ilog(3 * used - 6)) + 1 <= 4 * width
                                   ? std::max<std::uint32_t>(1, width / 2)
                                   : width;
    const std::uint32_t leafWords = leaf > node ? 2 : 1;
    return RoundUp4((used * (leafWords + 1) - 2) * node);
}

void StripCodebook(BitReader& in, BitWriter& out, StrippedSetup& setup, Allocation& allocation) {
    const std::size_t start = in.Position();
    Require(in.Read(24) == kCodebookSync, "a codebook has no sync pattern");
    const std::uint32_t dimensions = in.Read(16);
    const std::uint32_t entries = in.Read(24);
    std::uint32_t used = 0;
    // The lengths are only read to reach the end of the book; the entry count already tells how
    // many are used.
    if (in.Read(1) != 0) { // ordered: runs of rising lengths, every entry used
        std::uint32_t entry = 0;
        std::uint32_t length = in.Read(5) + 1;
        while (entry < entries) {
            const std::uint32_t run = in.Read(Ilog(entries - entry));
            Require(run <= entries - entry && length <= 32, "a codebook has broken code lengths");
            entry += run;
            ++length;
        }
        used = entries;
    } else {
        // In a sparse book a 1-bit flag comes before each used entry's 5-bit length, and only
        // flagged entries count as used. Otherwise every entry has a length.
        const bool sparse = in.Read(1) != 0;
        for (std::uint32_t entry = 0; entry < entries; ++entry) {
            if (!sparse || in.Read(1) != 0) {
                in.Read(5);
                ++used;
            }
        }
    }
    const std::uint32_t lookupType = in.Read(4);
    Require(lookupType <= 1, "a codebook uses a lookup type the game's decoder does not size");
    std::uint32_t valueBits = 0;
    std::uint32_t lookupValues = 0;
    if (lookupType == 1) {
        // The lookup fields are read and dropped: only the book's end position and its sizes
        // matter here.
        in.Read(32); // minimum
        in.Read(32); // delta
        valueBits = in.Read(4) + 1;
        in.Read(1); // sequence flag
        lookupValues = Lookup1Values(entries, dimensions);
        for (std::uint32_t k = 0; k < lookupValues; ++k) {
            in.Read(static_cast<int>(valueBits));
        }
    }

    const std::size_t end = in.Position();
    // The book is cut out bit-exactly from its sync pattern to its end, so that it can be matched
    // against the library together with its bit length.
    const std::vector<std::uint8_t> book = BitsBetween(in.Bytes(), start, end);
    const std::optional<int> index = CodebookLibrary::IndexOf(book, end - start);
    if (!index) {
        // Counts books from 1, taken from the number already matched.
        throw SetupError("codebook " + std::to_string(setup.libraryIndices.size() + 1) +
                         " of this setting is not in the game's built-in codebook library");
    }
    out.Write(static_cast<std::uint32_t>(*index), CodebookLibrary::kIndexBits);
    setup.libraryIndices.push_back(static_cast<unsigned>(*index));
    allocation.variable += BookTableBytes(entries, dimensions, used, lookupType, valueBits, lookupValues);
    ++allocation.books;
}

// Per-part sizes of the game's setup structures, from the bodies as they are copied.
void CountFloor(const Floor1Body& floor, Allocation& allocation) {
    const auto partitions = static_cast<std::uint32_t>(floor.partitionClasses.size());
    const auto classes = static_cast<std::uint32_t>(floor.classes.size());
    const std::uint32_t x = floor.xValues;
    // Worked example, 2 partitions, 1 class and xValues = 2: 4 + 12 + 8 + 4 + 2*4 = 36 bytes.
    allocation.variable += RoundUp4(partitions) + RoundUp4(11 * classes) + RoundUp4(2 * (x + 2)) +
                           RoundUp4(x + 2) + 2 * RoundUp4(x);
    ++allocation.floors;
}

void CountResidue(const ResidueBody& residue, Allocation& allocation) {
    allocation.variable += RoundUp4(residue.classifications) + RoundUp4(8 * residue.classifications);
    ++allocation.residues;
}

void CountMapping(const MappingBody& mapping, int channels, Allocation& allocation) {
    if (!mapping.coupling.empty()) {
        allocation.variable += RoundUp4(2 * static_cast<std::uint32_t>(mapping.coupling.size()));
    }
    // The per-channel mux table is only sized when there is more than one submap.
    if (mapping.submaps > 1) {
        allocation.variable += RoundUp4(static_cast<std::uint32_t>(channels));
    }
    allocation.variable += RoundUp4(2 * mapping.submaps);
    ++allocation.mappings;
}

} // namespace

StrippedSetup StripSetup(std::span<const std::uint8_t> setupHeader, int channels) {
    StrippedSetup setup;
    Allocation allocation;
    BitWriter out;
    try {
        BitReader in(setupHeader);
        // The packet type and the signature are consumed but not written; a stripped setup starts
        // directly with the book count.
        Require(in.Read(8) == kSetupPacketType, "the third header packet is not a setup header");
        for (const char letter : std::string_view("vorbis")) {
            Require(in.Read(8) == static_cast<unsigned char>(letter),
                    "the setup header has no Vorbis signature");
        }

        const std::uint32_t books = in.Read(8) + 1;
        // Counts keep Vorbis' minus-one encoding and bit widths.
        out.Write(books - 1, 8);
        for (std::uint32_t k = 0; k < books; ++k) {
            StripCodebook(in, out, setup, allocation);
        }

        const std::uint32_t times = in.Read(6) + 1;
        for (std::uint32_t k = 0; k < times; ++k) {
            // Time-domain entries are dropped from the output.
            Require(in.Read(16) == 0, "the setup has a time-domain value other than 0");
        }

        const std::uint32_t floors = in.Read(6) + 1;
        out.Write(floors - 1, 6);
        for (std::uint32_t k = 0; k < floors; ++k) {
            Require(in.Read(16) == 1, "the setup has a floor of a type other than 1");
            CountFloor(CopyFloor1Body(in, out), allocation);
        }

        const std::uint32_t residues = in.Read(6) + 1;
        out.Write(residues - 1, 6);
        for (std::uint32_t k = 0; k < residues; ++k) {
            const std::uint32_t type = in.Read(16);
            Require(type <= 2, "the setup has a residue of a type above 2");
            // The residue type is stored in 2 bits instead of 16, which the check above makes
            // sufficient.
            out.Write(type, 2);
            CountResidue(CopyResidueBody(in, out), allocation);
        }

        const std::uint32_t mappings = in.Read(6) + 1;
        out.Write(mappings - 1, 6);
        for (std::uint32_t k = 0; k < mappings; ++k) {
            Require(in.Read(16) == 0, "the setup has a mapping of a type other than 0");
            const MappingBody mapping = CopyMappingBody(in, out, channels);
            Require(mapping.reserved == 0, "a mapping has its reserved bits set");
            CountMapping(mapping, channels, allocation);
        }

        const std::uint32_t modes = in.Read(6) + 1;
        // The game reads exactly one mode bit per audio packet.
        Require(modes <= 2, "the setup has more than two modes");
        out.Write(modes - 1, 6);
        for (std::uint32_t k = 0; k < modes; ++k) {
            const std::uint32_t blockFlag = in.Read(1);
            // If the window type is nonzero, the transform type is not read; the throw happens
            // either way.
            Require(in.Read(16) == 0 && in.Read(16) == 0,
                    "a mode has a window or transform type other than 0");
            const std::uint32_t mapping = in.Read(8);
            Require(mapping < mappings, "a mode names a mapping that does not exist");
            out.Write(blockFlag, 1);
            out.Write(mapping, 8);
            setup.modeBlockFlags.push_back(blockFlag != 0);
        }
        // Each mode adds 2 bytes to the variable part, rounded up to 4.
        allocation.variable += RoundUp4(2 * modes);
        Require(in.Read(1) == 1, "the setup header has no framing bit");
    } catch (const BitsExhausted&) {
        throw SetupError("the setup header ends too early");
    }

    setup.bytes = out.TakeBytes();
    // The hash covers the zero-padded bytes exactly as they will be stored.
    setup.hash = Fnv1Hash(setup.bytes);
    setup.decodeAlloc32 = allocation.Bytes32();
    setup.decodeAlloc64 = allocation.Bytes64();
    return setup;
}

std::uint32_t Fnv1Hash(std::span<const std::uint8_t> bytes) {
    // Standard 32-bit FNV offset basis and prime; an empty input returns the offset basis.
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t byte : bytes) {
        hash *= 16777619u;
        hash ^= byte;
    }
    return hash;
}
