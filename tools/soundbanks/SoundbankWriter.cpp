#include "SoundbankWriter.h"

#include <bit>
#include <cassert>
#include <stdexcept>

namespace soundbanks {

namespace {

// HIRC object kinds. The share-set code moved when version 128 dropped the feedback
// (motion) kinds: 0x10/0x11 were feedback bus/node in 120, 0x12 is the aux bus from 128 on.
constexpr std::uint8_t kKindState = 0x01;
constexpr std::uint8_t kKindSound = 0x02;
constexpr std::uint8_t kKindAction = 0x03;
constexpr std::uint8_t kKindEvent = 0x04;
constexpr std::uint8_t kKindSwitchContainer = 0x06;
constexpr std::uint8_t kKindActorMixer = 0x07;
constexpr std::uint8_t kKindAttenuation = 0x0E;
constexpr std::uint8_t kKindShareSetV120 = 0x12;
constexpr std::uint8_t kKindShareSetV128 = 0x10;

constexpr std::uint32_t kBkhdPayloadSize = 24;

constexpr std::uint32_t kVorbisCodec = 0x00040001; // company 0 (Audiokinetic), plugin 4, type 1 codec
constexpr std::uint8_t kStreamTypeStreaming = 2;   // 0 in bank, 1 prefetch, 2 streamed from its own file
constexpr std::uint32_t kWwiseGainFx = 0x008B0003; // Audiokinetic Gain: type 3 effect, plugin 0x8B

constexpr std::uint16_t kActionPlay = 0x0403;
constexpr std::uint16_t kActionStopGameObject = 0x0103;
constexpr std::uint8_t kFadeCurveLinear = 0x04; // fade curve in bits 0-4

constexpr std::uint8_t kCurveScalingDb = 2;
constexpr std::uint32_t kInterpolationLinear = 4;

} // namespace

void ByteWriter::U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::U32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        U8(static_cast<std::uint8_t>(v >> shift));
    }
}

void ByteWriter::F32(float v) {
    U32(std::bit_cast<std::uint32_t>(v));
}

void ByteWriter::Var(std::uint32_t v) {
    int shift = 28; // 32 bits need at most five 7-bit groups
    while (shift > 0 && (v >> shift) == 0) {
        shift -= 7;
    }
    for (; shift > 0; shift -= 7) {
        U8(static_cast<std::uint8_t>(0x80 | ((v >> shift) & 0x7F)));
    }
    U8(static_cast<std::uint8_t>(v & 0x7F));
}

void ByteWriter::Tag(std::string_view fourChars) {
    assert(fourChars.size() == 4);
    for (char c : fourChars) {
        U8(static_cast<std::uint8_t>(c));
    }
}

void ByteWriter::Ref(std::uint32_t id) {
    valueFields_.push_back(Size());
    U32(id);
}

void ByteWriter::Level(float v) {
    valueFields_.push_back(Size());
    F32(v);
}

std::size_t ByteWriter::ReserveU32() {
    const std::size_t at = Size();
    U32(0);
    return at;
}

void ByteWriter::PatchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

BankWriter::BankWriter(BankVersion version, std::uint32_t bankId, std::uint32_t languageId)
    : version_(version), bankId_(bankId) {
    out_.Tag("BKHD");
    out_.U32(kBkhdPayloadSize);
    out_.U32(static_cast<std::uint32_t>(version));
    out_.Ref(bankId);
    out_.U32(languageId); // 120: language index (0 = SFX); 128 on: FNV of the language name
    // 120: bit 0 would add a feedback bus to every node. 128: high half device-allocated
    // flag. 135: low half media alignment (16), high half device-allocated flag.
    out_.U32(version == BankVersion::V135 ? 0x00000010 : 0);
    out_.U32(0); // project ID
    out_.U32(0); // reserved

    out_.Tag("HIRC");
    hircSizeAt_ = out_.ReserveU32();
    objectCountAt_ = out_.ReserveU32();
}

ByteWriter BankWriter::Finish() {
    out_.PatchU32(hircSizeAt_, static_cast<std::uint32_t>(out_.Size() - hircSizeAt_ - 4));
    out_.PatchU32(objectCountAt_, objectCount_);
    return std::move(out_);
}

void BankWriter::BeginObject(std::uint8_t kind, std::uint32_t id) {
    out_.U8(kind);
    objectSizeAt_ = out_.ReserveU32(); // counts the ID and the body
    out_.Ref(id);
    ++objectCount_;
}

void BankWriter::EndObject() {
    out_.PatchU32(objectSizeAt_, static_cast<std::uint32_t>(out_.Size() - objectSizeAt_ - 4));
}

void BankWriter::WriteEmptyRtpcList() {
    out_.U16(0);
}

void BankWriter::WritePositioning(const Positioning& pos) {
    if (pos.attenuationId == 0) {
        out_.U8(0x00); // inherit positioning from the parent
        return;
    }
    switch (version_) {
    case BankVersion::V120:
        out_.U8(0x09); // bit 0 override parent, bit 3 3D available: a 3D byte follows
        out_.U8(0x01); // position source 1 = game-defined, so no path block follows
        out_.Ref(pos.attenuationId);
        break;
    case BankVersion::V128:
        out_.U8(0x11); // bit 0 override parent, bit 4 3D available: a 3D byte follows
        out_.U8(0x41); // spatialization 1 = position only; bit 6 game-defined, no path block
        out_.Ref(pos.attenuationId);
        break;
    case BankVersion::V135:
        // Version 135 links attenuations through property 0x4B; none of our Far Cry 6
        // nodes uses one.
        throw std::logic_error("attenuation in positioning is not a version 135 layout");
    }
}

void BankWriter::WriteStateChunk(const StateChunk& chunk) {
    const bool empty = chunk.groupId == 0;
    if (version_ == BankVersion::V120) {
        if (!empty) {
            throw std::logic_error("state chunks are only written for version 128 and later");
        }
        out_.U32(0); // group count
        return;
    }
    if (empty) {
        out_.Var(0); // state property count
        out_.Var(0); // group count
        return;
    }
    out_.Var(1);             // state property count
    out_.Var(0);             // Volume, in the parameter numbering
    out_.U8(2);              // accumulation: additive
    out_.U8(1);              // in dB
    out_.Var(1);             // group count
    out_.U32(chunk.groupId); // a placeholder group: never listed, so not a patch target
    out_.U8(0);              // sync immediately
    out_.Var(static_cast<std::uint32_t>(chunk.states.size()));
    for (const StateLink& link : chunk.states) {
        out_.U32(link.stateId);
        out_.Ref(link.stateObjectId);
    }
}

void BankWriter::WriteNodeBase(const NodeBase& node) {
    out_.U8(0);               // effects: do not override the parent's
    out_.U8(0);               // effect count
    out_.U8(0);               // attachment parameters: do not override
    out_.U32(node.outputBus); // 0: route through the parent
    if (node.parent != 0) {
        out_.Ref(node.parent);
    } else {
        out_.U32(0); // top of the hierarchy
    }
    out_.U8(0); // priority and MIDI bits

    out_.U8(static_cast<std::uint8_t>(node.props.size())); // property bundle: all IDs, then all values
    for (const Property& p : node.props) {
        out_.U8(p.id);
    }
    for (const Property& p : node.props) {
        out_.Level(p.value);
    }
    out_.U8(0); // ranged modifiers (randomizers): none

    WritePositioning(node.positioning);

    out_.U8(0); // aux sends: no override, no aux buses
    if (version_ == BankVersion::V135) {
        out_.U32(0); // reflections aux bus, present whatever the bits say
    }

    // Advanced settings.
    out_.U8(0);  // kill newest, use virtual behaviour, ignore parent limit: all off
    out_.U8(1);  // virtual voices: play from elapsed time when they come back
    out_.U16(0); // max instances: no limit
    out_.U8(0);  // below the volume threshold: continue to play
    out_.U8(0);  // HDR bits

    WriteStateChunk(node.stateChunk);
    WriteEmptyRtpcList();
    // A version 120 feedback bus ID would follow here; the header's feedback flag is off.
}

void BankWriter::Attenuation(std::uint32_t id) {
    BeginObject(kKindAttenuation, id);
    out_.U8(0); // cone off, so no cone angles and levels follow
    // Curve slot per curve kind, -1 = none. Slot 0 (dry volume by distance) uses curve 0.
    out_.S8(0);
    for (int i = 0; i < 6; ++i) {
        out_.S8(-1);
    }
    out_.U8(1); // curve count
    out_.U8(kCurveScalingDb);
    out_.U16(2); // point count: linear fall from 0 dB to -48 dB over 100 units
    out_.F32(0.0f);
    out_.F32(0.0f);
    out_.U32(kInterpolationLinear);
    out_.F32(100.0f);
    out_.F32(-48.0f);
    out_.U32(kInterpolationLinear);
    WriteEmptyRtpcList();
    EndObject();
}

void BankWriter::GainShareSet(std::uint32_t id, float gainDb) {
    BeginObject(version_ == BankVersion::V120 ? kKindShareSetV120 : kKindShareSetV128, id);
    out_.U32(kWwiseGainFx);
    out_.U32(8);        // parameter block size: the Gain plugin's two floats
    out_.Level(gainDb); // full-band gain
    out_.F32(0.0f);     // LFE gain
    out_.U8(0);         // media count
    WriteEmptyRtpcList();
    if (version_ == BankVersion::V120) {
        out_.U16(0); // initial-value count
    } else {
        WriteStateChunk({});
        out_.U16(0); // plugin property count
    }
    EndObject();
}

void BankWriter::VolumeState(std::uint32_t id, float volumeDb) {
    if (version_ == BankVersion::V120) {
        throw std::logic_error("State objects are only written for version 128 and later");
    }
    BeginObject(kKindState, id);
    out_.U16(1); // property count
    out_.U16(0); // Volume, in the parameter numbering
    out_.Level(volumeDb);
    EndObject();
}

void BankWriter::StreamedSound(std::uint32_t id, std::uint32_t mediaId, const NodeBase& node) {
    BeginObject(kKindSound, id);
    out_.U32(kVorbisCodec);
    out_.U8(kStreamTypeStreaming);
    out_.Ref(mediaId);
    out_.U32(0); // in-memory size: nothing held in the bank
    out_.U8(0);  // source bits: not language-specific, no prefetch, cachable
    // A codec has no plugin parameter block.
    WriteNodeBase(node);
    EndObject();
}

void BankWriter::ActorMixer(std::uint32_t id, const NodeBase& node,
                            std::initializer_list<std::uint32_t> children) {
    BeginObject(kKindActorMixer, id);
    WriteNodeBase(node);
    out_.U32(static_cast<std::uint32_t>(children.size()));
    for (std::uint32_t child : children) {
        out_.Ref(child);
    }
    EndObject();
}

void BankWriter::SwitchContainer(std::uint32_t id, const NodeBase& node, std::uint32_t switchGroup,
                                 std::uint32_t defaultValue, std::span<const std::uint32_t> children,
                                 std::span<const std::uint32_t> values) {
    if (children.size() != values.size()) {
        throw std::logic_error("one switch value per child");
    }
    BeginObject(kKindSwitchContainer, id);
    WriteNodeBase(node);
    out_.U8(0); // group type: switch group
    out_.U32(switchGroup);
    out_.U32(defaultValue);
    out_.U8(0); // no continuous validation
    out_.U32(static_cast<std::uint32_t>(children.size()));
    for (std::uint32_t child : children) {
        out_.Ref(child);
    }
    out_.U32(static_cast<std::uint32_t>(values.size())); // switch packages
    for (std::size_t i = 0; i < values.size(); ++i) {
        out_.U32(values[i]);
        out_.U32(1); // item count
        out_.Ref(children[i]);
    }
    out_.U32(static_cast<std::uint32_t>(children.size())); // per-child parameters
    for (std::uint32_t child : children) {
        out_.Ref(child);
        out_.U8(0);  // neither first-only nor continue playback
        out_.U8(0);  // on switch: play to end
        out_.S32(0); // fade-out ms
        out_.S32(0); // fade-in ms
    }
    EndObject();
}

void BankWriter::PlayAction(std::uint32_t id, std::uint32_t target) {
    BeginObject(kKindAction, id);
    out_.U16(kActionPlay);
    out_.Ref(target);
    out_.U8(0); // the target is not a bus
    out_.U8(0); // property bundle (delay and the like): empty
    out_.U8(0); // ranged modifiers: none
    out_.U8(kFadeCurveLinear);
    out_.Ref(bankId_); // the bank that holds the target
    EndObject();
}

void BankWriter::StopAction(std::uint32_t id, std::uint32_t target) {
    if (version_ != BankVersion::V120) {
        throw std::logic_error("Stop actions are only written for version 120");
    }
    BeginObject(kKindAction, id);
    out_.U16(kActionStopGameObject);
    out_.Ref(target);
    out_.U8(0); // the target is not a bus
    out_.U8(0); // property bundle: empty
    out_.U8(0); // ranged modifiers: none
    out_.U8(kFadeCurveLinear);
    out_.U32(0); // exception count
    EndObject();
}

void BankWriter::Event(std::uint32_t id, std::initializer_list<std::uint32_t> actions) {
    BeginObject(kKindEvent, id);
    if (version_ == BankVersion::V120) {
        out_.U32(static_cast<std::uint32_t>(actions.size()));
    } else {
        out_.Var(static_cast<std::uint32_t>(actions.size()));
    }
    for (std::uint32_t action : actions) {
        out_.Ref(action);
    }
    EndObject();
}

} // namespace soundbanks
