/*
 * Checks how a package's identifier texts are formed. MakeStationIds gives the station prefixes
 * for a PackageType, and MakeTrackIds combines them with a track index and a sound ID count into
 * the bank, media and event names, the sound IDs, the radio and morning entry IDs and, for New
 * packages, the internal placeholders. ComputedNames then lists the placeholders a New track must
 * have filled. HourEntries splits a play condition into hour ranges and IsWholeHour judges one
 * hour. Each is compared against a fixed table of cases.
 */
#include "package/IdentifierScheme.h"

#include "package/Games.h"

#include <gtest/gtest.h>

namespace {

// One expected track: type, index and soundIdCount go into MakeTrackIds, and the texts are what it
// must give back.
struct TrackCase {
    const char* label;
    PackageType type;
    int index;
    std::size_t soundIdCount;
    const char* bankName;
    const char* mediaName;
    const char* eventName;
    const char* lastSoundId;
    const char* radioTrackId;
    const char* morningEntryId;
};

class TrackIdsTest : public testing::TestWithParam<TrackCase> {};

TEST_P(TrackIdsTest, FormsEveryTextOfTheTrack) {
    const TrackCase& c = GetParam();
    const TrackIds ids = MakeTrackIds(c.type, MakeStationIds(c.type), c.index, c.soundIdCount);
    ASSERT_EQ(ids.soundIds.size(), c.soundIdCount);
    EXPECT_EQ(ids.bankName, c.bankName);
    EXPECT_EQ(ids.mediaName, c.mediaName);
    EXPECT_EQ(ids.eventName, c.eventName);
    // The first three sound IDs are the bank, media and event names themselves.
    EXPECT_EQ(ids.soundIds[0], ids.bankName);
    EXPECT_EQ(ids.soundIds[1], ids.mediaName);
    EXPECT_EQ(ids.soundIds[2], ids.eventName);
    EXPECT_EQ(ids.soundIds.back(), c.lastSoundId);
    EXPECT_EQ(ids.radioTrackId, c.radioTrackId);
    EXPECT_EQ(ids.morningEntryId, c.morningEntryId);
    // In a New package every sound ID after those three is an internal placeholder, in the same
    // order. A Legacy package has no placeholders and leaves trackNumber empty.
    if (c.type == PackageType::New) {
        ASSERT_EQ(ids.internalPlaceholders.size(), c.soundIdCount - 3);
        EXPECT_EQ(std::vector<std::string>(ids.soundIds.begin() + 3, ids.soundIds.end()),
                  ids.internalPlaceholders);
    } else {
        EXPECT_TRUE(ids.internalPlaceholders.empty());
        EXPECT_TRUE(ids.trackNumber.empty());
    }
}

// Legacy sound IDs join the base 1{RadioStation}, a two-digit position and a two-digit index:
// LegacyEleventh's 24th ID is position 23 and index 10, so 1{RadioStation}2310. New texts pad the
// index to three digits in the names (Track005) and to two in the entry IDs (305), while 123 stays
// 123 in both. The last placeholder is numbered count − 1, so 25 IDs end at _24.
INSTANTIATE_TEST_SUITE_P(
    Indexes, TrackIdsTest,
    testing::Values(TrackCase{"LegacyFc5First", PackageType::Legacy, 0, 25, "1{RadioStation}0000",
                              "1{RadioStation}0100", "1{RadioStation}0200", "1{RadioStation}2400",
                              "901777777777{RadioStation}300", "901777777777{RadioStation}400"},
                    TrackCase{"LegacyEleventh", PackageType::Legacy, 10, 24, "1{RadioStation}0010",
                              "1{RadioStation}0110", "1{RadioStation}0210", "1{RadioStation}2310",
                              "901777777777{RadioStation}310", "901777777777{RadioStation}410"},
                    TrackCase{"LegacyLast", PackageType::Legacy, 89, 5, "1{RadioStation}0089",
                              "1{RadioStation}0189", "1{RadioStation}0289", "1{RadioStation}0489",
                              "901777777777{RadioStation}389", "901777777777{RadioStation}489"},
                    TrackCase{"NewSixth", PackageType::New, 5, 25, "{Track005_BNK_Name}",
                              "{Track005_WEM_Name}", "{Track005_ID}", "{Track005_BNK_Internal_24}",
                              "90177777777{RadioStation}305", "90177777777{RadioStation}405"},
                    TrackCase{"NewThirteenthNewDawn", PackageType::New, 12, 24, "{Track012_BNK_Name}",
                              "{Track012_WEM_Name}", "{Track012_ID}", "{Track012_BNK_Internal_23}",
                              "90177777777{RadioStation}312", "90177777777{RadioStation}412"},
                    TrackCase{"NewThreeDigitIndex", PackageType::New, 123, 5, "{Track123_BNK_Name}",
                              "{Track123_WEM_Name}", "{Track123_ID}", "{Track123_BNK_Internal_4}",
                              "90177777777{RadioStation}3123", "90177777777{RadioStation}4123"},
                    TrackCase{"NewLast", PackageType::New, 899, 25, "{Track899_BNK_Name}",
                              "{Track899_WEM_Name}", "{Track899_ID}", "{Track899_BNK_Internal_24}",
                              "90177777777{RadioStation}3899", "90177777777{RadioStation}4899"}),
    [](const testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.label); });

// The two types use different station prefixes, the New one a digit shorter, and only Legacy has a
// sound ID base. Station and block IDs append 100 and 200 to the prefix, while the radio and
// morning IDs above append 3 or 4 and then the index.
TEST(StationIds, PrefixesDifferByPackageType) {
    const StationIds legacy = MakeStationIds(PackageType::Legacy);
    EXPECT_EQ(legacy.stationId, "901777777777{RadioStation}100");
    EXPECT_EQ(legacy.blockId, "901777777777{RadioStation}200");
    EXPECT_EQ(legacy.soundIdBase, "1{RadioStation}");
    const StationIds fresh = MakeStationIds(PackageType::New);
    EXPECT_EQ(fresh.stationId, "90177777777{RadioStation}100");
    EXPECT_EQ(fresh.blockId, "90177777777{RadioStation}200");
    EXPECT_EQ(fresh.soundIdBase, "");
}

// For track 7, position 3 gives 1{RadioStation}0307 and position 12 gives 1{RadioStation}1207: the
// position is padded to two digits, and the track's two digits follow it.
TEST(TrackIds, LegacySoundIdsCountPositionsThenTrack) {
    const TrackIds ids = MakeTrackIds(PackageType::Legacy, MakeStationIds(PackageType::Legacy), 7, 25);
    for (std::size_t position = 0; position < ids.soundIds.size(); ++position) {
        EXPECT_EQ(ids.soundIds[position], std::string("1{RadioStation}") + (position < 10 ? "0" : "") +
                                              std::to_string(position) + "07");
    }
}

// ZeroPadded pads to the width but returns longer numbers whole, so index 123 at width 2 stays
// 123.
TEST(NumberFormats, PadButNeverCut) {
    EXPECT_EQ(ZeroPadded(0, 2), "00");
    EXPECT_EQ(ZeroPadded(7, 2), "07");
    EXPECT_EQ(ZeroPadded(123, 2), "123");
    EXPECT_EQ(ZeroPadded(5, 3), "005");
    EXPECT_EQ(ZeroPadded(899, 3), "899");
}

// The sound ID count comes from the game's bank patch table, so the test follows whatever count
// that table holds.
TEST(ComputedNames, FarCry6TrackHasFiveInOrder) {
    const TrackIds ids = MakeTrackIds(PackageType::New, MakeStationIds(PackageType::New), 0,
                                      BankPatchTablesFor(kGameFarCry6)->soundIds.size());
    const std::vector<ComputedName> names = ComputedNames(ids);
    // Placeholder names keep their sound ID positions (Internal_3 and _4), while the computed
    // values count from 0. The media name uses a different process from the other four.
    const std::vector<std::array<std::string, 3>> expected{
        {"Track000_BNK_Name", "WVL_Track_000_Station_{RadioStation}_Soundbank", "WwiseFNV"},
        {"Track000_WEM_Name", "WVL_Track_000_Station_{RadioStation}_Audio", "WwiseMediaID"},
        {"Track000_ID", "WVL_Track_000_Station_{RadioStation}", "WwiseFNV"},
        {"Track000_BNK_Internal_3", "WVL_Track_000_Station_{RadioStation}_Internal_0", "WwiseFNV"},
        {"Track000_BNK_Internal_4", "WVL_Track_000_Station_{RadioStation}_Internal_1", "WwiseFNV"},
    };
    ASSERT_EQ(names.size(), expected.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(names[k].id, expected[k][0]);
        EXPECT_EQ(names[k].value, expected[k][1]);
        EXPECT_EQ(names[k].process, expected[k][2]);
        // Each computation fills exactly the placeholder the track's IDs use.
        EXPECT_EQ("{" + names[k].id + "}", ids.soundIds[k]);
    }
}

TEST(ComputedNames, LegacyHasNone) {
    const TrackIds ids = MakeTrackIds(PackageType::Legacy, MakeStationIds(PackageType::Legacy), 3, 25);
    // Legacy tracks use fixed texts, so nothing is computed.
    EXPECT_TRUE(ComputedNames(ids).empty());
}

struct HourCase {
    const char* label;
    const char* condition;
    std::vector<std::pair<std::string, std::string>> hours;
};

class HourEntriesTest : public testing::TestWithParam<HourCase> {};

TEST_P(HourEntriesTest, GivesTheRanges) {
    // Each range comes back as minHour and maxHour text, and the ranges are compared as pairs in
    // order.
    const std::vector<HourRange> ranges = HourEntries(GetParam().condition);
    std::vector<std::pair<std::string, std::string>> got;
    for (const HourRange& range : ranges) {
        got.emplace_back(range.minHour, range.maxHour);
    }
    EXPECT_EQ(got, GetParam().hours);
}

// night becomes two ranges split at midnight, 19–23 and 0–5, while an explicit reversed range such
// as 20-5 stays a single range as written. Only the first two dash-separated pieces count. A
// condition without two non-empty hours, and night written in any other case, falls back to the
// whole day, 0–23.
INSTANTIATE_TEST_SUITE_P(Conditions, HourEntriesTest,
                         testing::Values(HourCase{"Night", "night", {{"19", "23"}, {"0", "5"}}},
                                         HourCase{"AllDay", "0-23", {{"0", "23"}}},
                                         HourCase{"Range", "7-12", {{"7", "12"}}},
                                         HourCase{"ReversedRangeAsStored", "20-5", {{"20", "5"}}},
                                         HourCase{"ExtraPiecesIgnored", "7-12-3", {{"7", "12"}}},
                                         HourCase{"NightIsCaseSensitive", "Night", {{"0", "23"}}},
                                         HourCase{"NoDashFallsBackToAllDay", "7", {{"0", "23"}}},
                                         HourCase{"EmptyFallsBackToAllDay", "", {{"0", "23"}}},
                                         HourCase{"MissingLastHourFallsBack", "7-", {{"0", "23"}}},
                                         HourCase{"MissingFirstHourFallsBack", "-7", {{"0", "23"}}}),
                         [](const testing::TestParamInfo<HourCase>& info) {
                             return std::string(info.param.label);
                         });

// An hour of a play condition is a whole hour of the day, 0 to 23, in plain digits.
TEST(IsWholeHourTest, TakesZeroToTwentyThreeOnly) {
    // A leading zero is allowed within two digits (09), but 007 is refused; signs, blanks,
    // fractions and non-ASCII digits are refused too.
    const std::pair<const char*, bool> cases[] = {
        {"0", true},   {"7", true},    {"09", true},        {"23", true},  {"24", false}, {"25", false},
        {"99", false}, {"", false},    {"-1", false},       {"+7", false}, {" 7", false}, {"007", false},
        {"7a", false}, {"1.5", false}, {"\xD9\xA3", false}, // an Arabic-Indic three
    };
    for (const auto& [hour, whole] : cases) {
        // The hour is printed in quotes, so empty and blank inputs are visible in a failure.
        EXPECT_EQ(IsWholeHour(hour), whole) << '"' << hour << '"';
    }
}

} // namespace
