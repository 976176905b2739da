#include "TemplateBanks.h"

#include "SoundbankWriter.h"

#include <array>

namespace soundbanks {

namespace {

// Values that no installer list names, so every installed copy keeps them. They only have
// to be valid IDs that collide with nothing; each is the hash of a name of our own.
constexpr std::uint32_t kLanguageSfx = WwiseFnv("SFX"); // language of banks without voice
static_assert(kLanguageSfx == 0x17705D3E);
// The default master bus of a Wwise project; the top actor-mixer routes into it.
constexpr std::uint32_t kMasterAudioBus = WwiseFnv("Master Audio Bus");
static_assert(kMasterAudioBus == 0xE2B7BC37);
// The game never sets this switch group, so a switch container always plays its default child.
constexpr std::uint32_t kSwitchGroup = WwiseFnv("wvl_placeholder_switch_group");
static_assert(kSwitchGroup == 0x1E5CFF2B);
constexpr std::array<std::uint32_t, 6> kSwitchValues{
    WwiseFnv("wvl_placeholder_switch_a"), WwiseFnv("wvl_placeholder_switch_b"),
    WwiseFnv("wvl_placeholder_switch_c"), WwiseFnv("wvl_placeholder_switch_d"),
    WwiseFnv("wvl_placeholder_switch_e"), WwiseFnv("wvl_placeholder_switch_f"),
};
static_assert(kSwitchValues[0] == 0xABB7D79F && kSwitchValues[5] == 0xABB7D798);

// A Gain share set at unity. The share sets are there for their IDs (and one New Dawn
// level); no node applies them, since the games may not link the Gain plugin.
constexpr float kUnityGain = 0.0f;

NodeBase Node(std::uint32_t parent, std::vector<Property> props = {}, std::uint32_t attenuation = 0) {
    NodeBase node;
    node.parent = parent;
    node.props = std::move(props);
    node.positioning.attenuationId = attenuation;
    return node;
}

NodeBase TopMixer() {
    NodeBase node;
    node.outputBus = kMasterAudioBus;
    return node;
}

Property Vol(float db) {
    return {kPropVolume, db};
}
Property Mug(float db) {
    return {kPropMakeUpGain, db};
}

TemplateBank Take(std::string fileName, BankWriter& bank) {
    ByteWriter out = bank.Finish();
    return {std::move(fileName), out.Bytes(), out.ValueFields()};
}

} // namespace

TemplateBank BuildFarCry5Bank() {
    constexpr std::uint32_t bankId = 0x09CC190E;
    constexpr std::uint32_t media = 0x34F7C32C;
    constexpr std::array<std::uint32_t, 7> attenuations{0x07FF531C, 0x18E3DB16, 0x1F7CD88E, 0x2560E640,
                                                        0x273CBFD3, 0x2DFF9F69, 0x3C19F589};
    constexpr std::array<std::uint32_t, 6> sounds{0x02E44E68, 0x07F9A926, 0x0D517BEF,
                                                  0x2C5A6818, 0x2DA73FED, 0x3F6FC513};
    constexpr std::uint32_t switchContainer = 0x32C146F9;
    constexpr std::uint32_t stationMixer = 0x3A0E481B;
    constexpr std::uint32_t radioMixer = 0x274E512A;
    constexpr std::uint32_t topMixer = 0x1C7E7861;
    constexpr std::uint32_t play = 0x2CADFF70;

    BankWriter bank(BankVersion::V120, bankId, 0); // language index 0 = SFX
    for (std::uint32_t att : attenuations) {
        bank.Attenuation(att);
    }
    bank.GainShareSet(0x035BEFB6, kUnityGain);
    // Levels -8 x2, -10 x2, -11 x3, -13 x1: the volume rows move them with the track volume.
    bank.StreamedSound(sounds[0], media, Node(switchContainer, {Vol(-8)}, attenuations[0]));
    bank.StreamedSound(sounds[1], media, Node(switchContainer, {Vol(-8), Mug(-13)}, attenuations[1]));
    bank.StreamedSound(sounds[2], media, Node(switchContainer, {Vol(-10)}, attenuations[2]));
    bank.StreamedSound(sounds[3], media, Node(switchContainer, {Vol(-10), Mug(-11)}, attenuations[3]));
    bank.StreamedSound(sounds[4], media, Node(switchContainer, {Vol(-11)}, attenuations[4]));
    bank.StreamedSound(sounds[5], media, Node(switchContainer, {Vol(-11)}, attenuations[5]));
    bank.SwitchContainer(switchContainer, Node(stationMixer, {}, attenuations[6]), kSwitchGroup,
                         kSwitchValues[0], sounds, kSwitchValues);
    bank.ActorMixer(stationMixer, Node(radioMixer), {switchContainer});
    bank.ActorMixer(radioMixer, Node(topMixer), {stationMixer});
    bank.ActorMixer(topMixer, TopMixer(), {radioMixer});
    bank.GainShareSet(0x6A4BD762, kUnityGain);
    bank.GainShareSet(0xA1A83BF4, kUnityGain);
    bank.PlayAction(play, switchContainer);
    // Stops the station; the event does not use it. Naming the switch container here
    // would give that ID a tenth occurrence.
    bank.StopAction(0x2D89FF27, stationMixer);
    bank.Event(0x46D941EB, {play});
    return Take("sample.bnk", bank);
}

TemplateBank BuildNewDawnBank() {
    constexpr std::uint32_t bankId = 0x489E4D67;
    constexpr std::uint32_t media = 0x0187A75F;
    constexpr std::array<std::uint32_t, 5> attenuations{0x0AA20873, 0x177F1B5C, 0x18E3DB16, 0x1DE128AF,
                                                        0x3A7DABD6};
    constexpr std::array<std::uint32_t, 6> sounds{0x07F3041B, 0x13DA7E24, 0x1C5725EE,
                                                  0x217B9E9D, 0x334F218B, 0x38A3E97C};
    constexpr std::uint32_t stateA = 0x06FD9328;
    constexpr std::uint32_t stateB = 0x1AC0DB78;
    constexpr std::uint32_t switchContainer = 0x0ACFA46D;
    constexpr std::uint32_t stationMixer = 0x13C41735;
    constexpr std::uint32_t radioMixer = 0x274E512A;
    constexpr std::uint32_t topMixer = 0x1C7E7861;
    constexpr std::uint32_t play = 0x0C506839;

    BankWriter bank(BankVersion::V128, bankId, kLanguageSfx);
    for (std::uint32_t att : attenuations) {
        bank.Attenuation(att);
    }
    // Levels -5 x4, -10 x3, 5 x4, -8 x2, -7 x1. The +5 levels sit on make-up gain and gain:
    // after patching they become the track volume + 13 dB, too loud for a volume.
    bank.GainShareSet(0x035BEFB6, 5.0f);
    bank.VolumeState(stateA, -5);
    bank.StreamedSound(sounds[0], media, Node(switchContainer, {Vol(-10)}, attenuations[0]));
    bank.StreamedSound(sounds[1], media, Node(switchContainer, {Vol(-10)}, attenuations[1]));
    bank.StreamedSound(sounds[2], media, Node(switchContainer, {Vol(-8)}, attenuations[2]));
    bank.StreamedSound(sounds[3], media, Node(switchContainer, {Vol(-8)}, attenuations[3]));
    bank.VolumeState(stateB, -5);
    bank.StreamedSound(sounds[4], media, Node(switchContainer, {Vol(-7), Mug(5)}, attenuations[4]));
    bank.StreamedSound(sounds[5], media, Node(switchContainer, {Mug(5)}, attenuations[4]));

    NodeBase switchNode = Node(stationMixer, {Vol(-5), Mug(-5)});
    switchNode.stateChunk.groupId = WwiseFnv("wvl_placeholder_state_group");
    static_assert(WwiseFnv("wvl_placeholder_state_group") == 0x3103D492);
    switchNode.stateChunk.states = {{WwiseFnv("wvl_placeholder_state_a"), stateA},
                                    {WwiseFnv("wvl_placeholder_state_b"), stateB}};
    // Default value c plays sounds[2], one of the two -8 dB sounds that the volume rows
    // move to exactly the track's volume.
    bank.SwitchContainer(switchContainer, switchNode, kSwitchGroup, kSwitchValues[2], sounds, kSwitchValues);
    bank.ActorMixer(stationMixer, Node(radioMixer, {Vol(-10), Mug(5)}), {switchContainer});
    bank.ActorMixer(radioMixer, Node(topMixer), {stationMixer});
    bank.ActorMixer(topMixer, TopMixer(), {radioMixer});
    bank.GainShareSet(0x6A4BD762, kUnityGain);
    bank.GainShareSet(0xA1A83BF4, kUnityGain);
    bank.PlayAction(play, switchContainer);
    bank.Event(0x3A028699, {play});
    return Take("sample_nd.bnk", bank);
}

TemplateBank BuildFarCry6Bank() {
    constexpr std::uint32_t bankId = 0x4605BFD3;
    constexpr std::uint32_t sound = 0x348F2969;
    constexpr std::uint32_t play = 0x1F431FAF;
    // The mixers and share sets are not listed, so every track bank repeats them under
    // these IDs; the engine keeps one object per ID.
    constexpr std::uint32_t stationMixer = WwiseFnv("wvl_fc6_radio_station_mixer");
    constexpr std::uint32_t masterMixer = WwiseFnv("wvl_fc6_radio_master_mixer");
    static_assert(stationMixer == 0xF3995B35 && masterMixer == 0xEC7FE6BD);

    BankWriter bank(BankVersion::V135, bankId, kLanguageSfx);
    bank.GainShareSet(WwiseFnv("wvl_fc6_radio_fx_eq"), kUnityGain);
    bank.StreamedSound(sound, 0x2B1A67C0, Node(stationMixer, {Vol(-6)}));
    bank.ActorMixer(stationMixer, Node(masterMixer), {sound});
    bank.ActorMixer(masterMixer, TopMixer(), {stationMixer});
    bank.GainShareSet(WwiseFnv("wvl_fc6_radio_fx_limiter"), kUnityGain);
    bank.GainShareSet(WwiseFnv("wvl_fc6_radio_fx_gain"), kUnityGain);
    bank.PlayAction(play, sound);
    bank.Event(0x84CDBE45, {play});
    return Take("sample_6.bnk", bank);
}

std::vector<TemplateBank> BuildTemplateBanks() {
    std::vector<TemplateBank> banks;
    banks.push_back(BuildFarCry5Bank());
    banks.push_back(BuildNewDawnBank());
    banks.push_back(BuildFarCry6Bank());
    return banks;
}

} // namespace soundbanks
