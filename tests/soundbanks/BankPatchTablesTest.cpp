// The package builder's per-game tables against the bank each game ships: the sound ID
// list must name the bank's IDs in the places the installer's rows give them meaning,
// and the volume offset must bring the sound the game plays to the track's volume.

#include "BankReader.h"
#include "package/Games.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace banktest;

namespace {

struct GameBank {
    std::string name;
    int gameCode;
    std::string fileName;
    // Far Cry 6 keeps its mixers and share sets: only its sounds and actions are listed.
    bool listsEveryObject;
};

void PrintTo(const GameBank& game, std::ostream* os) {
    *os << game.fileName;
}

class BankPatchTablesTest : public ::testing::TestWithParam<GameBank> {
protected:
    void SetUp() override {
        bytes_ = ReadFileBytes(std::filesystem::path(WAVELORE_RESOURCES_DIR) / GetParam().fileName);
        ASSERT_NO_THROW(bank_ = ParseBank(bytes_));
        ASSERT_FALSE(bank_.objects.empty());
        tables_ = BankPatchTablesFor(GetParam().gameCode);
        ASSERT_NE(tables_, nullptr);
    }

    std::vector<const HircObject*> ObjectsOfKind(std::uint8_t kind) const {
        std::vector<const HircObject*> found;
        for (const HircObject& o : bank_.objects) {
            if (o.kind == kind) {
                found.push_back(&o);
            }
        }
        return found;
    }

    const HircObject* FindObject(std::uint32_t id) const {
        const auto it = std::find_if(bank_.objects.begin(), bank_.objects.end(),
                                     [id](const HircObject& o) { return o.id == id; });
        return it == bank_.objects.end() ? nullptr : &*it;
    }

    std::vector<std::uint8_t> bytes_;
    ParsedBank bank_;
    const BankPatchTables* tables_ = nullptr;
};

// Sound body: source (u32 plugin, u8 stream type, u32 media, u32 size, u8 bits), then
// the node base: u8 effect override, u8 effect count, u8 attachment flag, u32 bus,
// u32 parent, u8 priority, then the property bundle (u8 count, IDs, values).
constexpr std::size_t kSoundMediaAt = 5;
constexpr std::size_t kSoundEffectCountAt = 15;
constexpr std::size_t kSoundPropCountAt = 26;

std::optional<float> SoundVolume(const HircObject& sound) {
    if (sound.body[kSoundEffectCountAt] != 0) {
        return std::nullopt; // effect slots would move the bundle
    }
    const std::size_t count = sound.body[kSoundPropCountAt];
    for (std::size_t i = 0; i < count; ++i) {
        if (sound.body[kSoundPropCountAt + 1 + i] == 0x00) { // Volume
            return ReadF32(sound.body, kSoundPropCountAt + 1 + count + 4 * i);
        }
    }
    return std::nullopt;
}

// A switch container ends with its default value, children, switch packages (one item
// each here) and per-child parameters: read them from the end of the body.
std::uint32_t DefaultChild(const HircObject& container, std::size_t childCount) {
    const std::span<const std::uint8_t> body = container.body;
    const std::size_t perChildAt = body.size() - (4 + 14 * childCount);
    const std::size_t packagesAt = perChildAt - (4 + 12 * childCount);
    const std::size_t childrenAt = packagesAt - (4 + 4 * childCount);
    const std::size_t defaultAt = childrenAt - 1 - 4;
    EXPECT_EQ(ReadU32(body, perChildAt), childCount);
    EXPECT_EQ(ReadU32(body, packagesAt), childCount);
    EXPECT_EQ(ReadU32(body, childrenAt), childCount);
    const std::uint32_t defaultValue = ReadU32(body, defaultAt);
    for (std::size_t i = 0; i < childCount; ++i) {
        const std::size_t package = packagesAt + 4 + 12 * i;
        if (ReadU32(body, package) == defaultValue) {
            EXPECT_EQ(ReadU32(body, package + 4), 1u);
            return ReadU32(body, package + 8);
        }
    }
    ADD_FAILURE() << "no switch package for the default value";
    return 0;
}

TEST_P(BankPatchTablesTest, SoundIdsStandWhereTheListSays) {
    const auto ids = tables_->soundIds;
    ASSERT_GE(ids.size(), 3u);

    // 0: the bank, named in the header and by the play action that loads the target.
    EXPECT_EQ(ids[0], bank_.bankId);
    const auto actions = ObjectsOfKind(kKindAction);
    ASSERT_FALSE(actions.empty());
    const HircObject& play = *actions.front();
    EXPECT_EQ(ReadU32(play.body, play.body.size() - 4), ids[0]) << "play action's bank";

    // 1: the media every sound streams.
    const auto sounds = ObjectsOfKind(kKindSound);
    ASSERT_FALSE(sounds.empty());
    for (const HircObject* sound : sounds) {
        EXPECT_EQ(ReadU32(sound->body, kSoundMediaAt), ids[1]) << std::hex << "sound " << sound->id;
    }

    // 2: the event, last in the hierarchy and playing the play action.
    const HircObject& event = bank_.objects.back();
    EXPECT_EQ(event.kind, kKindEvent);
    EXPECT_EQ(event.id, ids[2]);
    EXPECT_EQ(ReadU32(event.body, event.body.size() - 4), play.id);

    // 3 on: the other objects in hierarchy order.
    std::vector<std::uint32_t> expected;
    for (const HircObject& o : bank_.objects) {
        if (o.kind == kKindEvent) {
            continue;
        }
        if (GetParam().listsEveryObject || o.kind == kKindSound || o.kind == kKindAction) {
            expected.push_back(o.id);
        }
    }
    EXPECT_EQ(std::vector<std::uint32_t>(ids.begin() + 3, ids.end()), expected);
}

TEST_P(BankPatchTablesTest, VolumeOffsetBringsThePlayedSoundToTheTrackVolume) {
    for (float level : tables_->volumes) {
        EXPECT_FALSE(WindowOffsets(bytes_, level).empty()) << "listed level " << level << " not in the bank";
    }

    const auto sounds = ObjectsOfKind(kKindSound);
    const auto containers = ObjectsOfKind(kKindSwitchContainer);
    const HircObject* played = nullptr;
    if (containers.empty()) {
        ASSERT_EQ(sounds.size(), 1u);
        played = sounds.front();
    } else {
        ASSERT_EQ(containers.size(), 1u);
        played = FindObject(DefaultChild(*containers.front(), sounds.size()));
        ASSERT_NE(played, nullptr);
        ASSERT_EQ(played->kind, kKindSound);
    }

    const std::optional<float> volume = SoundVolume(*played);
    ASSERT_TRUE(volume.has_value());
    EXPECT_NE(std::find(tables_->volumes.begin(), tables_->volumes.end(), *volume), tables_->volumes.end())
        << "the played sound's volume is not patched";
    // The volume row writes track volume + (level + offset).
    EXPECT_EQ(*volume + static_cast<float>(tables_->volumeOffset), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Games, BankPatchTablesTest,
                         ::testing::Values(GameBank{"FarCry5", kGameFarCry5, "sample.bnk", true},
                                           GameBank{"FarCryNewDawn", kGameFarCryNewDawn, "sample_nd.bnk",
                                                    true},
                                           GameBank{"FarCry6", kGameFarCry6, "sample_6.bnk", false}),
                         [](const ::testing::TestParamInfo<GameBank>& info) { return info.param.name; });

} // namespace
