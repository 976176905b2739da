#include "audio/WemToVorbis.h"

#include "audio/CodebookLibrary.h"
#include "audio/VorbisBits.h"
#include "audio/VorbisSetupBodies.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

constexpr int kIdentificationType = 1;
constexpr int kCommentType = 3;
constexpr int kSetupType = 5;
constexpr std::array<std::uint8_t, 6> kVorbisTag = {'v', 'o', 'r', 'b', 'i', 's'};
constexpr const char* kVendor = "Wavelore";

// libvorbis' limits on block sizes: 64 to 8192 samples.
constexpr int kSmallestBlockExponent = 6;
constexpr int kLargestBlockExponent = 13;

// Floor-1 Y values span 256, 128, 86 or 64 steps by multiplier.
constexpr std::array<int, 4> kFloorRange = {256, 128, 86, 64};

[[noreturn]] void Refuse(const std::string& text) {
    throw WemFormatError(text);
}

void WritePacketStart(BitWriter& out, int type) {
    out.Write(static_cast<std::uint32_t>(type), 8);
    for (const std::uint8_t letter : kVorbisTag) {
        out.Write(letter, 8);
    }
}

// The library book named at a setup's book number, checked to exist.
CodebookLibrary::BookShape ShapeOf(const std::vector<int>& books, std::uint32_t number, const char* role) {
    if (number >= books.size()) {
        Refuse(std::string("the setup names a ") + role + " that it does not have");
    }
    return *CodebookLibrary::Shape(books[number]);
}

// The usual reason a setup's books do not fit their roles: its indices point into the older
// library of the Wwise versions of 2011 and 2012, which holds other books in another order.
// Which book misfits first says nothing the user can act on, so it is left out.
[[noreturn]] void RefuseOlderLibrary() {
    Refuse("made by Wwise 2011\u20132012, whose codebooks Wavelore does not have");
}

void CheckFloor(const Floor1Body& floor, const std::vector<int>& books) {
    // A class's master book picks one of 2^subclass-bits books for each of its dimensions, so it
    // cannot have more entries than those choices; a subclass book gives a Y value, so it cannot
    // have more entries than the floor's range.
    const int range = kFloorRange[floor.multiplier - 1];
    for (const auto& cls : floor.classes) {
        if (cls.masterBook) {
            const auto shape = ShapeOf(books, *cls.masterBook, "floor book");
            const std::uint64_t choices = std::uint64_t{1} << (cls.subclassBits * cls.dimensions);
            if (static_cast<std::uint64_t>(shape.entries) > choices) {
                RefuseOlderLibrary();
            }
        }
        for (const std::uint32_t sub : cls.subclassBooks) {
            if (sub == 0) {
                continue;
            }
            const auto shape = ShapeOf(books, sub - 1, "floor book");
            if (shape.entries > range) {
                RefuseOlderLibrary();
            }
        }
    }
}

void CheckResidue(const ResidueBody& residue, const std::vector<int>& books) {
    // The class book spells out one classification per dimension in each codeword.
    const auto classShape = ShapeOf(books, residue.classBook, "residue book");
    std::uint64_t combinations = 1;
    for (int d = 0;
         d < classShape.dimensions && combinations <= static_cast<std::uint64_t>(classShape.entries); ++d) {
        combinations *= residue.classifications;
    }
    if (classShape.dimensions < 1 || combinations > static_cast<std::uint64_t>(classShape.entries)) {
        RefuseOlderLibrary();
    }
    // The others give vectors of values that tile a partition.
    for (const std::uint32_t number : residue.valueBooks) {
        const auto shape = ShapeOf(books, number, "residue book");
        if (shape.lookupType == 0) {
            RefuseOlderLibrary();
        }
        if (shape.dimensions < 1 ||
            residue.partitionSize % static_cast<std::uint32_t>(shape.dimensions) != 0) {
            RefuseOlderLibrary();
        }
    }
}

void CheckMapping(const MappingBody& mapping, int channels, std::uint32_t floors, std::uint32_t residues) {
    const auto channelCount = static_cast<std::uint32_t>(channels);
    for (const auto& step : mapping.coupling) {
        if (step.magnitude == step.angle || step.magnitude >= channelCount || step.angle >= channelCount) {
            Refuse("the setup couples channels the file does not have");
        }
    }
    const auto beyond = [](const std::vector<std::uint32_t>& numbers, std::uint32_t count) {
        return std::any_of(numbers.begin(), numbers.end(), [count](std::uint32_t n) { return n >= count; });
    };
    if (mapping.reserved != 0 || beyond(mapping.muxes, mapping.submaps) || beyond(mapping.floors, floors) ||
        beyond(mapping.residues, residues)) {
        Refuse("the setup has a damaged mapping");
    }
}

} // namespace

std::vector<std::uint8_t> VorbisIdentificationHeader(const VorbisStreamFormat& format) {
    BitWriter out;
    WritePacketStart(out, kIdentificationType);
    out.Write(0, 32); // version
    out.Write(static_cast<std::uint32_t>(format.channels), 8);
    out.Write(format.sampleRate, 32);
    out.Write(0, 32); // bitrate maximum, nominal and minimum: unknown
    out.Write(0, 32);
    out.Write(0, 32);
    out.Write(static_cast<std::uint32_t>(format.shortBlockExponent), 4);
    out.Write(static_cast<std::uint32_t>(format.longBlockExponent), 4);
    out.Write(1, 1); // framing
    return out.TakeBytes();
}

std::vector<std::uint8_t> VorbisCommentHeader() {
    BitWriter out;
    WritePacketStart(out, kCommentType);
    const std::size_t vendorLength = std::strlen(kVendor);
    out.Write(static_cast<std::uint32_t>(vendorLength), 32);
    for (std::size_t i = 0; i < vendorLength; ++i) {
        out.Write(static_cast<std::uint8_t>(kVendor[i]), 8);
    }
    out.Write(0, 32); // no comments
    out.Write(1, 1);  // framing
    return out.TakeBytes();
}

StandardVorbisHeaders RebuildVorbisHeaders(const VorbisStreamFormat& format,
                                           std::span<const std::uint8_t> strippedSetup) {
    if (format.channels < 1 || format.channels > 255) {
        Refuse("it has " + std::to_string(format.channels) + " channels");
    }
    if (format.sampleRate == 0) {
        Refuse("its sample rate is 0");
    }
    if (format.shortBlockExponent < kSmallestBlockExponent ||
        format.longBlockExponent > kLargestBlockExponent ||
        format.shortBlockExponent > format.longBlockExponent) {
        Refuse("its block sizes are not valid for Vorbis");
    }

    StandardVorbisHeaders headers;
    headers.identification = VorbisIdentificationHeader(format);
    headers.comment = VorbisCommentHeader();

    BitReader in(strippedSetup);
    BitWriter out;
    try {
        WritePacketStart(out, kSetupType);
        const std::uint32_t bookCount = PassBits(in, out, 8) + 1;
        for (std::uint32_t b = 0; b < bookCount; ++b) {
            const int index = static_cast<int>(in.Read(CodebookLibrary::kIndexBits));
            const auto book = CodebookLibrary::Book(index);
            if (!book) {
                RefuseOlderLibrary();
            }
            out.Append(book->bytes, book->bitCount);
            headers.bookIndices.push_back(index);
        }

        out.Write(0, 6);  // one time-domain transform...
        out.Write(0, 16); // ...of type 0

        const std::uint32_t floors = PassBits(in, out, 6) + 1;
        for (std::uint32_t f = 0; f < floors; ++f) {
            out.Write(1, 16); // floor type 1, the only one a stripped setup holds
            CheckFloor(CopyFloor1Body(in, out), headers.bookIndices);
        }
        const std::uint32_t residues = PassBits(in, out, 6) + 1;
        for (std::uint32_t r = 0; r < residues; ++r) {
            const std::uint32_t type = in.Read(2);
            if (type > 2) {
                Refuse("the setup has an unknown residue type");
            }
            out.Write(type, 16);
            CheckResidue(CopyResidueBody(in, out), headers.bookIndices);
        }
        const std::uint32_t mappings = PassBits(in, out, 6) + 1;
        for (std::uint32_t m = 0; m < mappings; ++m) {
            out.Write(0, 16); // mapping type 0, the only one
            CheckMapping(CopyMappingBody(in, out, format.channels), format.channels, floors, residues);
        }
        const std::uint32_t modes = PassBits(in, out, 6) + 1;
        for (std::uint32_t m = 0; m < modes; ++m) {
            const std::uint32_t blockFlag = PassBits(in, out, 1);
            out.Write(0, 16); // window type
            out.Write(0, 16); // transform type
            if (PassBits(in, out, 8) >= mappings) {
                Refuse("the setup has a damaged mode");
            }
            headers.modeIsLong.push_back(blockFlag != 0);
        }
        out.Write(1, 1); // framing
    } catch (const BitsExhausted&) {
        Refuse("its setup ends too early");
    }
    headers.setup = out.TakeBytes();

    // The runtime reads exactly one mode bit per packet.
    const std::size_t modeCount = headers.modeIsLong.size();
    if (modeCount > 2) {
        Refuse("its setup has more than two modes");
    }
    headers.standardPackets = format.shortBlockExponent == format.longBlockExponent;
    if (!headers.standardPackets && modeCount != 2) {
        Refuse("its setup has one mode for two block sizes");
    }
    return headers;
}

void RestoreVorbisPacket(std::span<const std::uint8_t> wemPacket, const StandardVorbisHeaders& headers,
                         bool previousLong, bool nextLong, std::vector<std::uint8_t>& out) {
    if (wemPacket.empty()) {
        Refuse("an audio packet is empty");
    }
    const int mode = WemPacketMode(wemPacket);
    if (static_cast<std::size_t>(mode) >= headers.modeIsLong.size()) {
        Refuse("an audio packet names a mode the setup does not have");
    }
    const bool isLong = headers.modeIsLong[static_cast<std::size_t>(mode)];
    // Type bit 0, the one mode bit, and for a long block the two window flags; then every bit
    // of the WEM packet after its mode bit.
    std::uint32_t head = static_cast<std::uint32_t>(mode) << 1;
    int headBits = 2;
    if (isLong) {
        head |= (previousLong ? 1U : 0U) << 2;
        head |= (nextLong ? 1U : 0U) << 3;
        headBits = 4;
    }
    const std::size_t restBits = wemPacket.size() * 8 - 1;
    const std::size_t totalBits = static_cast<std::size_t>(headBits) + restBits;
    out.assign((totalBits + 7) / 8, 0);

    // Shift the packet left by (headBits - 1) bits, a byte at a time.
    const int shift = headBits - 1;
    out[0] = static_cast<std::uint8_t>(head);
    const std::size_t n = wemPacket.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Bit 0 of byte 0 is the mode bit, already written.
        const unsigned byte = i == 0 ? (wemPacket[0] & 0xFEU) : wemPacket[i];
        const unsigned shifted = byte << shift;
        out[i] = static_cast<std::uint8_t>(out[i] | (shifted & 0xFFU));
        if (i + 1 < out.size()) {
            out[i + 1] = static_cast<std::uint8_t>(out[i + 1] | (shifted >> 8));
        }
    }
}
