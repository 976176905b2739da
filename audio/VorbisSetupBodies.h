#pragma once

#include "audio/VorbisBits.h"

#include <cstdint>
#include <optional>
#include <vector>

// The floor, residue and mapping bodies of a Vorbis setup. A stripped WEM setup keeps them bit
// for bit, in both directions, so one walk copies each body and reports what it holds; each
// caller checks and counts what it needs. Every function throws BitsExhausted at the end of the
// input.

struct Floor1Body {
    struct Class {
        std::uint32_t dimensions = 0;
        std::uint32_t subclassBits = 0;
        std::optional<std::uint32_t> masterBook;  // only with subclass bits
        std::vector<std::uint32_t> subclassBooks; // book + 1; 0 = none
    };
    std::vector<std::uint32_t> partitionClasses;
    std::vector<Class> classes;   // 0 up to the highest class a partition uses
    std::uint32_t multiplier = 0; // 1 to 4
    std::uint32_t xValues = 0;
};

struct ResidueBody {
    std::uint32_t partitionSize = 0;
    std::uint32_t classifications = 0;
    std::uint32_t classBook = 0;
    std::vector<std::uint32_t> valueBooks; // every cascade book, in order
};

struct MappingBody {
    struct Coupling {
        std::uint32_t magnitude = 0;
        std::uint32_t angle = 0;
    };
    std::uint32_t submaps = 1;
    std::vector<Coupling> coupling;
    std::uint32_t reserved = 0;          // must be 0
    std::vector<std::uint32_t> muxes;    // one submap per channel, when there are several
    std::vector<std::uint32_t> floors;   // per submap
    std::vector<std::uint32_t> residues; // per submap
};

Floor1Body CopyFloor1Body(BitReader& in, BitWriter& out);
// The body after the residue type.
ResidueBody CopyResidueBody(BitReader& in, BitWriter& out);
MappingBody CopyMappingBody(BitReader& in, BitWriter& out, int channels);
