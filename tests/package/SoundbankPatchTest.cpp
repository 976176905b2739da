/*
 * Checks the two kinds of bank patch rows against each game's tables from BankPatchTablesFor.
 * VolumeRows gives one Float32 row per listed level, moved by the track volume and formatted with
 * the given number symbols. IdRows gives one UInt32 row per sound ID, whose replacement is the
 * track's number or placeholder from MakeTrackIds. Each case is checked for row count, order and
 * exact text.
 */
#include "package/SoundbankPatch.h"

#include "package/Games.h"

#include <gtest/gtest.h>

namespace {

const NumberSymbols kPoint{};
// The first symbol serves as the decimal separator, as the CommaLocale case shows.
const NumberSymbols kComma{",", ".", "-", "+"};

struct VolumeCase {
    const char* label;
    int game;
    float volume;
    NumberSymbols symbols;
    // Expected find/replace texts in the order VolumeRows returns them.
    std::vector<std::pair<std::string, std::string>> findReplace;
};

class VolumeRowsTest : public testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeRowsTest, MovesEveryListedLevel) {
    const VolumeCase& c = GetParam();
    const std::vector<PatchRow> rows = VolumeRows(*BankPatchTablesFor(c.game), c.volume, c.symbols);
    ASSERT_EQ(rows.size(), c.findReplace.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k], (PatchRow{c.findReplace[k].first, c.findReplace[k].second, "Float32"})) << k;
    }
}

// Each game's base level becomes the volume and the other levels move by the same amount. For
// kGameFarCry5 at 0, -8 goes to 0 and -13 to -5, a shift of 8; at -3.5 the shift is 4.5. For
// kGameFarCry6, -6 goes straight to the volume.
INSTANTIATE_TEST_SUITE_P(
    Volumes, VolumeRowsTest,
    testing::Values(VolumeCase{"FarCry5AtZero",
                               kGameFarCry5,
                               0.0f,
                               kPoint,
                               {{"-8", "0"}, {"-10", "-2"}, {"-11", "-3"}, {"-13", "-5"}}},
                    VolumeCase{"FarCry5Fraction",
                               kGameFarCry5,
                               -3.5f,
                               kPoint,
                               {{"-8", "-3.5"}, {"-10", "-5.5"}, {"-11", "-6.5"}, {"-13", "-8.5"}}},
                    VolumeCase{"NewDawnKeepsItsPositiveLevel",
                               kGameFarCryNewDawn,
                               0.0f,
                               kPoint,
                               {{"-5", "3"}, {"-10", "-2"}, {"5", "13"}, {"-8", "0"}, {"-7", "1"}}},
                    VolumeCase{"FarCry6", kGameFarCry6, 2.0f, kPoint, {{"-6", "2"}}},
                    VolumeCase{"CommaLocale",
                               kGameFarCry5,
                               -3.5f,
                               kComma,
                               {{"-8", "-3,5"}, {"-10", "-5,5"}, {"-11", "-6,5"}, {"-13", "-8,5"}}},
                    // The sum is taken in single precision: 0.1f + 0 stays 0.1f, not 0.100000001.
                    VolumeCase{"SinglePrecisionShortestText", kGameFarCry6, 0.1f, kPoint, {{"-6", "0.1"}}}),
    [](const testing::TestParamInfo<VolumeCase>& info) { return std::string(info.param.label); });

// Track 0 of a Legacy FC5 package has 25 rows, where row p becomes 1{RadioStation}pp00. Row 22's
// find text is above 2^31 and is still written as unsigned decimal.
TEST(IdRows, LegacyFarCry5FirstTrack) {
    const BankPatchTables& tables = *BankPatchTablesFor(kGameFarCry5);
    const TrackIds ids =
        MakeTrackIds(PackageType::Legacy, MakeStationIds(PackageType::Legacy), 0, tables.soundIds.size());
    const std::vector<PatchRow> rows = IdRows(tables, ids);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], (PatchRow{"164370702", "1{RadioStation}0000", "UInt32"}));
    EXPECT_EQ(rows[2], (PatchRow{"1188643307", "1{RadioStation}0200", "UInt32"}));
    // Unsigned decimal, also above 2^31.
    EXPECT_EQ(rows[22], (PatchRow{"2712157172", "1{RadioStation}2200", "UInt32"}));
}

// Track index 12 appears as the three-digit "012" inside the placeholder, and row 3 is the bank's
// internal ID 3.
TEST(IdRows, NewNewDawnThirteenthTrack) {
    const BankPatchTables& tables = *BankPatchTablesFor(kGameFarCryNewDawn);
    const TrackIds ids =
        MakeTrackIds(PackageType::New, MakeStationIds(PackageType::New), 12, tables.soundIds.size());
    const std::vector<PatchRow> rows = IdRows(tables, ids);
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[3], (PatchRow{"178391155", "{Track012_BNK_Internal_3}", "UInt32"}));
}

// The kGameFarCry6 bank has five IDs, and the first maps to the track's bank-name placeholder.
TEST(IdRows, FarCry6StartsWithItsBank) {
    const BankPatchTables& tables = *BankPatchTablesFor(kGameFarCry6);
    const TrackIds ids =
        MakeTrackIds(PackageType::New, MakeStationIds(PackageType::New), 0, tables.soundIds.size());
    const std::vector<PatchRow> rows = IdRows(tables, ids);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (PatchRow{"1174781907", "{Track000_BNK_Name}", "UInt32"}));
}

} // namespace
