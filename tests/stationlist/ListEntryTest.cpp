#include "stationlist/core/ListEntry.h"

#include <gtest/gtest.h>

struct TextCondCase {
    const char* condition;
    const char* shown;
};

void PrintTo(const TextCondCase& row, std::ostream* out) {
    *out << '"' << row.condition << '"';
}

class TextCondTest : public ::testing::TestWithParam<TextCondCase> {};

TEST_P(TextCondTest, RendersCondition) {
    EXPECT_EQ(TextCond(GetParam().condition), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, TextCondTest,
    ::testing::Values(TextCondCase{"night", "Only during night time"}, TextCondCase{"0-23", "From 0h to 23h"},
                      TextCondCase{"7-12", "From 7h to 12h"},
                      TextCondCase{"20-5", "From 20h to 5h"}, // no reordering
                      TextCondCase{"5-", "From 5h to h"},     // empty second piece
                      TextCondCase{"-5", "From h to 5h"},     // empty first piece
                      TextCondCase{"1-2-3", "From 1h to 2h"}, // extra pieces ignored
                      TextCondCase{"Night", "Night"},         // case-sensitive, no dash: as it is
                      TextCondCase{"night ", "night "}, TextCondCase{"", ""}));

TEST(TrackTooltip, AddsTheLoudnessOnALineOfItsOwn) {
    ListEntry entry;
    entry.Tooltip = "Song\nRIFF WAVE 2 channels 48000 Hz 128000 bps\n";
    const NumberSymbols point;
    const NumberSymbols comma{",", ".", "-", "+"};
    EXPECT_EQ(TrackTooltip(entry, point), entry.Tooltip);
    entry.Loudness = -14.26;
    EXPECT_EQ(TrackTooltip(entry, point), entry.Tooltip + "Loudness: -14.3 LUFS");
    EXPECT_EQ(TrackTooltip(entry, comma), entry.Tooltip + "Loudness: -14,3 LUFS");
    entry.Loudness = -9.96;
    entry.Tooltip = "no line feed at the end";
    EXPECT_EQ(TrackTooltip(entry, point), "no line feed at the end\nLoudness: -10.0 LUFS");
}
