#pragma once

// Writes the few kinds of Wwise soundbank objects our template banks need, for bank
// format versions 120, 128 and 135. Every number is little-endian.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace soundbanks {

// The Wwise names hash: 32-bit FNV-1 over the lower-cased ASCII name.
constexpr std::uint32_t WwiseFnv(std::string_view name) {
    std::uint32_t h = 2166136261u; // FNV-1 offset basis
    for (char c : name) {
        const auto lower = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        h *= 16777619u; // FNV-1 prime
        h ^= lower;
    }
    return h;
}

enum class BankVersion : std::uint32_t {
    V120 = 120, // Far Cry 5
    V128 = 128, // Far Cry New Dawn
    V135 = 135, // Far Cry 6
};

// A growing byte buffer. IDs and level values go through Ref() and Level(), which also
// remember where they start: those are the only places an installer's find-and-replace
// of 4-byte values may hit, and the tests hold the bank to that.
class ByteWriter {
public:
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void S8(std::int8_t v) { U8(static_cast<std::uint8_t>(v)); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void S32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v);
    // Variable-length count: 7-bit groups, most significant first, high bit on all but the last.
    void Var(std::uint32_t v);
    void Tag(std::string_view fourChars);

    // A field that holds an object, media or bank ID (its own or a reference).
    void Ref(std::uint32_t id);
    // A field that holds a property or parameter level.
    void Level(float v);

    // Room for a u32 that is only known later (a section or object size).
    std::size_t ReserveU32();
    void PatchU32(std::size_t at, std::uint32_t v);

    std::size_t Size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    const std::vector<std::size_t>& ValueFields() const { return valueFields_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> valueFields_;
};

// One entry of a property bundle: property ID and its level.
struct Property {
    std::uint8_t id;
    float value;
};

// Property IDs of the node property bundle.
inline constexpr std::uint8_t kPropVolume = 0x00;     // f32 dB
inline constexpr std::uint8_t kPropMakeUpGain = 0x06; // f32 dB

// How a node places itself: not at all (inherit from the parent), or 3D with a
// game-defined position and the given attenuation.
struct Positioning {
    std::uint32_t attenuationId = 0; // 0: no positioning override
};

// The state chunk of the one New Dawn node that has one: a Volume offset driven by a
// state group, each state pointing at a State object.
struct StateLink {
    std::uint32_t stateId;
    std::uint32_t stateObjectId;
};
struct StateChunk {
    std::uint32_t groupId = 0; // 0: empty chunk
    std::vector<StateLink> states;
};

// What the node base parameters of sounds, switch containers and actor-mixers vary in.
struct NodeBase {
    std::uint32_t outputBus = 0;
    std::uint32_t parent = 0;
    std::vector<Property> props;
    Positioning positioning;
    StateChunk stateChunk;
};

// Writes a whole bank: the header and the HIRC section with its objects.
class BankWriter {
public:
    BankWriter(BankVersion version, std::uint32_t bankId, std::uint32_t languageId);

    void Attenuation(std::uint32_t id);
    // A Wwise Gain effect share set; only its ID and its gain level matter to us.
    void GainShareSet(std::uint32_t id, float gainDb);
    // A New Dawn State object carrying one Volume level.
    void VolumeState(std::uint32_t id, float volumeDb);
    // A sound that streams its Vorbis-encoded media from its own WEM file.
    void StreamedSound(std::uint32_t id, std::uint32_t mediaId, const NodeBase& node);
    void ActorMixer(std::uint32_t id, const NodeBase& node, std::initializer_list<std::uint32_t> children);
    // A switch container with one child per switch value (values[i] plays children[i]).
    void SwitchContainer(std::uint32_t id, const NodeBase& node, std::uint32_t switchGroup,
                         std::uint32_t defaultValue, std::span<const std::uint32_t> children,
                         std::span<const std::uint32_t> values);
    void PlayAction(std::uint32_t id, std::uint32_t target);
    // Stop of a node (game-object scope). Version 120 only: the later layout is not needed.
    void StopAction(std::uint32_t id, std::uint32_t target);
    void Event(std::uint32_t id, std::initializer_list<std::uint32_t> actions);

    // Closes the HIRC section and hands over the bank.
    ByteWriter Finish();

private:
    // Starts an object: kind byte, size placeholder, own ID. EndObject() fills in the size.
    void BeginObject(std::uint8_t kind, std::uint32_t id);
    void EndObject();

    void WriteNodeBase(const NodeBase& node);
    void WritePositioning(const Positioning& pos);
    void WriteStateChunk(const StateChunk& chunk);
    void WriteEmptyRtpcList();

    BankVersion version_;
    std::uint32_t bankId_;
    ByteWriter out_;
    std::size_t hircSizeAt_ = 0;
    std::size_t objectCountAt_ = 0;
    std::uint32_t objectCount_ = 0;
    std::size_t objectSizeAt_ = 0;
};

} // namespace soundbanks
