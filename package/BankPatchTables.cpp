#include "package/BankPatchTables.h"

#include <array>

namespace {

// Far Cry 5, sample.bnk (bank format 120).
constexpr std::array<std::uint32_t, 25> kFc5SoundIds{
    0x09CC190E, // the bank
    0x34F7C32C, // media played by the sounds
    0x46D941EB, // event
    0x07FF531C, 0x18E3DB16, 0x1F7CD88E, 0x2560E640, 0x273CBFD3, 0x2DFF9F69, 0x3C19F589, // attenuations
    0x035BEFB6,                                                                         // effect share set
    0x02E44E68, 0x07F9A926, 0x0D517BEF, 0x2C5A6818, 0x2DA73FED, 0x3F6FC513,             // sounds
    0x32C146F9,                                                                         // switch container
    0x3A0E481B, 0x274E512A, 0x1C7E7861,                                                 // actor-mixers
    0x6A4BD762, 0xA1A83BF4,                                                             // effect share sets
    0x2CADFF70, 0x2D89FF27,                                                             // actions
};
constexpr std::array<float, 4> kFc5Volumes{-8.0f, -10.0f, -11.0f, -13.0f};

// Far Cry New Dawn, sample_nd.bnk (bank format 128).
constexpr std::array<std::uint32_t, 24> kFcndSoundIds{
    0x489E4D67,                                                 // the bank
    0x0187A75F,                                                 // media played by the sounds
    0x3A028699,                                                 // event
    0x0AA20873, 0x177F1B5C, 0x18E3DB16, 0x1DE128AF, 0x3A7DABD6, // attenuations
    0x035BEFB6,                                                 // effect share set
    0x06FD9328,                                                 // state
    0x07F3041B, 0x13DA7E24, 0x1C5725EE, 0x217B9E9D,             // sounds
    0x1AC0DB78,                                                 // state
    0x334F218B, 0x38A3E97C,                                     // sounds
    0x0ACFA46D,                                                 // switch container
    0x13C41735, 0x274E512A, 0x1C7E7861,                         // actor-mixers
    0x6A4BD762, 0xA1A83BF4,                                     // effect share sets
    0x0C506839,                                                 // action
};
constexpr std::array<float, 5> kFcndVolumes{-5.0f, -10.0f, 5.0f, -8.0f, -7.0f};

// Far Cry 6, sample_6.bnk (bank format 135). Its actor-mixers and effect share sets keep
// their template IDs in every installed copy, so they are not listed.
constexpr std::array<std::uint32_t, 5> kFc6SoundIds{
    0x4605BFD3, // the bank
    0x2B1A67C0, // media played by the sound
    0x84CDBE45, // event
    0x348F2969, // sound
    0x1F431FAF, // action
};
constexpr std::array<float, 1> kFc6Volumes{-6.0f};

} // namespace

const BankPatchTables kFarCry5BankPatch{kFc5SoundIds, kFc5Volumes, 8};
const BankPatchTables kFarCryNewDawnBankPatch{kFcndSoundIds, kFcndVolumes, 8};
const BankPatchTables kFarCry6BankPatch{kFc6SoundIds, kFc6Volumes, 6};
