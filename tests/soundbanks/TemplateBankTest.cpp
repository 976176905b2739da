// The committed template banks: identical to what the generator writes, framed as the
// installer expects, and every value the installer replaces standing exactly where it
// belongs. The installer patches a bank copy by replacing 4-byte values at ANY offset,
// so a listed value that shows up by accident (straddling two fields) corrupts the copy.

#include "BankReader.h"
#include "TemplateBanks.h"
#include "package/Games.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

using namespace banktest;

namespace {

struct IdCount {
    std::uint32_t id;
    int count;
};

struct LevelFact {
    float level;
    std::vector<std::uint8_t> holders; // kind of the object around each occurrence
};

struct BankFacts {
    std::string name;
    std::string fileName;
    soundbanks::TemplateBank (*build)();
    int gameCode;
    std::uint32_t version;
    std::uint32_t bankId;
    std::uint32_t languageId;
    std::size_t objectCount;
    std::uint32_t eventId;
    std::vector<IdCount> idCounts; // every ID the installer replaces, with its occurrences
    std::vector<LevelFact> levels; // every level the installer replaces
};

void PrintTo(const BankFacts& facts, std::ostream* os) {
    *os << facts.fileName;
}

// Where each count comes from: an object's own ID plus every reference to it.
// clang-format off
std::vector<BankFacts> AllBankFacts() {
    constexpr std::uint8_t snd = kKindSound;
    constexpr std::uint8_t state = kKindState;
    constexpr std::uint8_t sw = kKindSwitchContainer;
    constexpr std::uint8_t mixer = kKindActorMixer;
    constexpr std::uint8_t fx = 0x10; // effect share set from format 128 on
    return {
        {"FarCry5", "sample.bnk", soundbanks::BuildFarCry5Bank, kGameFarCry5,
         120, 0x09CC190E, 0, 23, 0x46D941EB,
         {
             {0x09CC190E, 2}, // bank: header, play action
             {0x34F7C32C, 6}, // media: the six sounds
             {0x46D941EB, 1}, // event
             // attenuations: own ID, the one node that uses each
             {0x07FF531C, 2}, {0x18E3DB16, 2}, {0x1F7CD88E, 2}, {0x2560E640, 2},
             {0x273CBFD3, 2}, {0x2DFF9F69, 2}, {0x3C19F589, 2},
             // share sets: own ID only
             {0x035BEFB6, 1}, {0x6A4BD762, 1}, {0xA1A83BF4, 1},
             // sounds: own ID, switch children, switch package, switch per-child parameters
             {0x02E44E68, 4}, {0x07F9A926, 4}, {0x0D517BEF, 4},
             {0x2C5A6818, 4}, {0x2DA73FED, 4}, {0x3F6FC513, 4},
             {0x32C146F9, 9}, // switch: own ID, six sound parents, mixer child, play target
             {0x3A0E481B, 4}, // mixer: own ID, switch parent, mixer child, stop target
             {0x274E512A, 3}, // mixer: own ID, child's parent, mixer child
             {0x1C7E7861, 2}, // top mixer: own ID, child's parent
             {0x2CADFF70, 2}, // play: own ID, event
             {0x2D89FF27, 1}, // stop: own ID only
         },
         {
             {-8.0f, {snd, snd}},
             {-10.0f, {snd, snd}},
             {-11.0f, {snd, snd, snd}},
             {-13.0f, {snd}},
         }},
        {"FarCryNewDawn", "sample_nd.bnk", soundbanks::BuildNewDawnBank, kGameFarCryNewDawn,
         128, 0x489E4D67, 0x17705D3E, 22, 0x3A028699,
         {
             {0x489E4D67, 2}, // bank: header, play action
             {0x0187A75F, 6}, // media: the six sounds
             {0x3A028699, 1}, // event
             {0x0AA20873, 2}, {0x177F1B5C, 2}, {0x18E3DB16, 2}, {0x1DE128AF, 2}, // attenuations
             {0x3A7DABD6, 3}, // attenuation shared by two sounds
             {0x035BEFB6, 1}, {0x6A4BD762, 1}, {0xA1A83BF4, 1}, // share sets
             {0x06FD9328, 2}, {0x1AC0DB78, 2}, // states: own ID, switch state chunk
             {0x07F3041B, 4}, {0x13DA7E24, 4}, {0x1C5725EE, 4}, // sounds, as in Far Cry 5
             {0x217B9E9D, 4}, {0x334F218B, 4}, {0x38A3E97C, 4},
             {0x0ACFA46D, 9}, // switch: own ID, six sound parents, mixer child, play target
             {0x13C41735, 3}, // mixer: own ID, switch parent, mixer child
             {0x274E512A, 3},
             {0x1C7E7861, 2},
             {0x0C506839, 2}, // play: own ID, event
         },
         {
             {-5.0f, {state, state, sw, sw}},
             {-10.0f, {snd, snd, mixer}},
             {5.0f, {fx, snd, snd, mixer}},
             {-8.0f, {snd, snd}},
             {-7.0f, {snd}},
         }},
        {"FarCry6", "sample_6.bnk", soundbanks::BuildFarCry6Bank, kGameFarCry6,
         135, 0x4605BFD3, 0x17705D3E, 8, 0x84CDBE45,
         {
             {0x4605BFD3, 2}, // bank: header, play action
             {0x2B1A67C0, 1}, // media: the sound
             {0x84CDBE45, 1}, // event
             {0x348F2969, 3}, // sound: own ID, mixer child, play target
             {0x1F431FAF, 2}, // play: own ID, event
         },
         {
             {-6.0f, {snd}},
         }},
    };
}
// clang-format on

std::filesystem::path CommittedBank(const std::string& fileName) {
    return std::filesystem::path(WAVELORE_RESOURCES_DIR) / fileName;
}

class TemplateBankTest : public ::testing::TestWithParam<BankFacts> {
protected:
    void SetUp() override { committed_ = ReadFileBytes(CommittedBank(GetParam().fileName)); }

    std::vector<std::uint8_t> committed_;
};

TEST_P(TemplateBankTest, CommittedFileIsWhatTheGeneratorWrites) {
    const soundbanks::TemplateBank fresh = GetParam().build();
    EXPECT_EQ(fresh.fileName, GetParam().fileName);
    ASSERT_EQ(committed_.size(), fresh.bytes.size()) << "regenerate with the update_soundbanks target";
    const auto diff = std::mismatch(committed_.begin(), committed_.end(), fresh.bytes.begin());
    EXPECT_TRUE(diff.first == committed_.end())
        << "first difference at offset " << (diff.first - committed_.begin());
}

TEST_P(TemplateBankTest, HeaderAndHierarchyFrame) {
    const BankFacts& facts = GetParam();
    ParsedBank bank;
    ASSERT_NO_THROW(bank = ParseBank(committed_));

    EXPECT_EQ(bank.sectionTags, (std::vector<std::string>{"BKHD", "HIRC"}));
    EXPECT_EQ(bank.headerSize, 24u);
    EXPECT_EQ(bank.version, facts.version);
    EXPECT_EQ(bank.bankId, facts.bankId);
    EXPECT_EQ(bank.languageId, facts.languageId);
    EXPECT_EQ(bank.declaredObjectCount, facts.objectCount);
    ASSERT_EQ(bank.objects.size(), facts.objectCount);

    EXPECT_EQ(bank.objects.back().kind, kKindEvent);
    EXPECT_EQ(bank.objects.back().id, facts.eventId);
    EXPECT_EQ(std::count_if(bank.objects.begin(), bank.objects.end(),
                            [](const HircObject& o) { return o.kind == kKindEvent; }),
              1);
}

// Every ID and level of the game's installer lists, counted at every byte offset.
TEST_P(TemplateBankTest, ListedValuesOccurExactlyAsPlanned) {
    const BankFacts& facts = GetParam();
    const BankPatchTables* tables = BankPatchTablesFor(facts.gameCode);
    ASSERT_NE(tables, nullptr);

    ASSERT_EQ(facts.idCounts.size(), tables->soundIds.size());
    for (std::uint32_t id : tables->soundIds) {
        const auto fact = std::find_if(facts.idCounts.begin(), facts.idCounts.end(),
                                       [id](const IdCount& c) { return c.id == id; });
        ASSERT_NE(fact, facts.idCounts.end()) << std::hex << "no planned count for listed ID " << id;
        EXPECT_EQ(WindowOffsets(committed_, id).size(), static_cast<std::size_t>(fact->count))
            << std::hex << "ID " << id;
    }

    ASSERT_EQ(facts.levels.size(), tables->volumes.size());
    for (float level : tables->volumes) {
        const auto fact = std::find_if(facts.levels.begin(), facts.levels.end(),
                                       [level](const LevelFact& f) { return f.level == level; });
        ASSERT_NE(fact, facts.levels.end()) << "no planned count for listed level " << level;
        EXPECT_EQ(WindowOffsets(committed_, level).size(), fact->holders.size()) << "level " << level;
    }
}

TEST_P(TemplateBankTest, LevelsSitInThePlannedKindsOfObject) {
    const ParsedBank bank = ParseBank(committed_);
    for (const LevelFact& fact : GetParam().levels) {
        std::vector<std::uint8_t> holders;
        for (std::size_t at : WindowOffsets(committed_, fact.level)) {
            const auto holder =
                std::find_if(bank.objects.begin(), bank.objects.end(), [&](const HircObject& o) {
                    return o.body.data() <= &committed_[at] && at + 4 <= o.end;
                });
            ASSERT_NE(holder, bank.objects.end()) << "level " << fact.level << " outside any object body";
            holders.push_back(holder->kind);
        }
        std::vector<std::uint8_t> expected = fact.holders;
        std::sort(holders.begin(), holders.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(holders, expected) << "level " << fact.level;
    }
}

// A right count could still hide an accidental window next to a missing real one, so
// every occurrence must start a field that the generator wrote as an ID or a level.
TEST_P(TemplateBankTest, ListedValuesOnlyStartIdOrLevelFields) {
    const soundbanks::TemplateBank fresh = GetParam().build();
    const BankPatchTables* tables = BankPatchTablesFor(GetParam().gameCode);
    ASSERT_NE(tables, nullptr);
    const auto isValueField = [&](std::size_t at) {
        return std::find(fresh.valueFields.begin(), fresh.valueFields.end(), at) != fresh.valueFields.end();
    };
    for (std::uint32_t id : tables->soundIds) {
        for (std::size_t at : WindowOffsets(fresh.bytes, id)) {
            EXPECT_TRUE(isValueField(at)) << std::hex << "ID " << id << " straddles fields at offset " << at;
        }
    }
    for (float level : tables->volumes) {
        for (std::size_t at : WindowOffsets(fresh.bytes, level)) {
            EXPECT_TRUE(isValueField(at)) << "level " << level << " straddles fields at offset " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Banks, TemplateBankTest, ::testing::ValuesIn(AllBankFacts()),
                         [](const ::testing::TestParamInfo<BankFacts>& info) { return info.param.name; });

} // namespace
