/*
 * Walks the floor 1, residue and mapping bodies of a Vorbis setup, passing every field from reader
 * to writer unchanged while recording the counts and book numbers a caller checks. Each field's
 * width or presence depends on fields read earlier in the same body, so the reads must keep this
 * order; a read past the end throws BitsExhausted.
 */
#include "audio/VorbisSetupBodies.h"

#include <algorithm>

Floor1Body CopyFloor1Body(BitReader& in, BitWriter& out) {
    Floor1Body floor;
    floor.partitionClasses.resize(PassBits(in, out, 5));
    std::uint32_t classCount = 0;
    for (auto& cls : floor.partitionClasses) {
        cls = PassBits(in, out, 4);
        // The class list is sized by the highest class any partition names, not by a stored count:
        // partitions naming 0, 2, 2 give three classes.
        classCount = std::max(classCount, cls + 1);
    }
    floor.classes.resize(classCount);
    for (auto& cls : floor.classes) {
        cls.dimensions = PassBits(in, out, 3) + 1;
        cls.subclassBits = PassBits(in, out, 2);
        if (cls.subclassBits > 0) {
            cls.masterBook = PassBits(in, out, 8);
        }
        // Each class lists 2^subclassBits books: 0 bits gives one, 2 bits give four.
        for (std::uint32_t k = 0; k < (1U << cls.subclassBits); ++k) {
            cls.subclassBooks.push_back(PassBits(in, out, 8));
        }
    }
    floor.multiplier = PassBits(in, out, 2) + 1;
    const int rangeBits = static_cast<int>(PassBits(in, out, 4));
    // Each partition adds its class's dimensions X values, each rangeBits wide; two partitions of
    // a 3-dimension class add 6 to xValues.
    for (const std::uint32_t cls : floor.partitionClasses) {
        for (std::uint32_t i = 0; i < floor.classes[cls].dimensions; ++i) {
            PassBits(in, out, rangeBits);
            ++floor.xValues;
        }
    }
    return floor;
}

ResidueBody CopyResidueBody(BitReader& in, BitWriter& out) {
    ResidueBody residue;
    PassBits(in, out, 24); // begin
    PassBits(in, out, 24); // end
    residue.partitionSize = PassBits(in, out, 24) + 1;
    residue.classifications = PassBits(in, out, 6) + 1;
    residue.classBook = PassBits(in, out, 8);
    std::vector<std::uint32_t> cascades(residue.classifications);
    for (auto& cascade : cascades) {
        cascade = PassBits(in, out, 3);
        if (PassBits(in, out, 1) != 0) {
            // The optional 5 high bits sit above the 3 low ones, making an 8-bit cascade mask.
            cascade |= PassBits(in, out, 5) << 3;
        }
    }
    for (const std::uint32_t cascade : cascades) {
        // One 8-bit book follows per set cascade bit, in classification order, then from bit 0 up.
        for (int bit = 0; bit < 8; ++bit) {
            if (((cascade >> bit) & 1U) != 0) {
                residue.valueBooks.push_back(PassBits(in, out, 8));
            }
        }
    }
    return residue;
}

MappingBody CopyMappingBody(BitReader& in, BitWriter& out, int channels) {
    MappingBody mapping;
    if (PassBits(in, out, 1) != 0) {
        mapping.submaps = PassBits(in, out, 4) + 1;
    }
    if (PassBits(in, out, 1) != 0) {
        const std::uint32_t steps = PassBits(in, out, 8) + 1;
        // Channel numbers are as wide as the highest channel index needs: 2 channels give 1 bit, 6
        // give 3.
        const int channelBits = Ilog(static_cast<std::uint32_t>(channels - 1));
        for (std::uint32_t s = 0; s < steps; ++s) {
            MappingBody::Coupling step;
            step.magnitude = PassBits(in, out, channelBits);
            step.angle = PassBits(in, out, channelBits);
            mapping.coupling.push_back(step);
        }
    }
    mapping.reserved = PassBits(in, out, 2);
    // Muxes are stored only with several submaps; with one, muxes stays empty.
    if (mapping.submaps > 1) {
        for (int c = 0; c < channels; ++c) {
            mapping.muxes.push_back(PassBits(in, out, 4));
        }
    }
    for (std::uint32_t s = 0; s < mapping.submaps; ++s) {
        PassBits(in, out, 8); // unused time configuration
        mapping.floors.push_back(PassBits(in, out, 8));
        mapping.residues.push_back(PassBits(in, out, 8));
    }
    return mapping;
}
