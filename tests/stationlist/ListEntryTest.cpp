/*
 * Tests the text helpers for one station-list entry: the condition shown for an hour range, the
 * tooltip with loudness added, the one-line summary, the multi-line details and the clock text.
 * The table suites run one row per case through TestWithParam, and PrintTo names each row in
 * failure output. The plain tests change a single entry step by step, so each expectation depends
 * on the assignments before it. NumberSymbols picks the decimal mark and minus sign, and the
 * default one gives a point.
 */
#include "stationlist/core/ListEntry.h"

#include <gtest/gtest.h>
#include <optional>

struct TextCondCase {
    const char* condition;
    const char* shown;
};

// Quoting the condition makes the empty and trailing-space rows readable in failure messages.
void PrintTo(const TextCondCase& row, std::ostream* out) {
    *out << '"' << row.condition << '"';
}

class TextCondTest : public ::testing::TestWithParam<TextCondCase> {};

TEST_P(TextCondTest, RendersCondition) {
    EXPECT_EQ(TextCond(GetParam().condition), GetParam().shown);
}

// Only an exact "night" is recognised, and any other text without a dash passes through unchanged.
// A dash splits the text into hours, and only the first two pieces are used: "1-2-3" gives 1 and
// 2, while "5-" leaves the second hour blank.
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

// Without Loudness the tooltip is returned as it is. With one, the value is rounded to one decimal
// (-14.26 gives -14.3, -9.96 gives -10.0), written with the given decimal mark and an ASCII
// hyphen, and put on a line of its own, adding a line feed if the tooltip lacks one.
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

// The row's tooltip, as a person reads it.
struct SummaryCase {
    const char* what;
    int channels;
    std::uint32_t rate;
    std::uint32_t samples;
    std::optional<double> loudness;
    bool measuring;
    // A non-empty reason replaces the whole summary, as the last row shows.
    const char* unavailable;
    const char* shown;
};

void PrintTo(const SummaryCase& row, std::ostream* out) {
    *out << row.what;
}

class TrackSummaryTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(TrackSummaryTest, ReadsAtAGlance) {
    const SummaryCase& row = GetParam();
    ListEntry entry;
    entry.Name = "Song";
    entry.Tooltip = "Song\nRIFF WAVE 1 channel 48000 Hz 128000 bps\n";
    entry.Channels = row.channels;
    entry.SampleRate = row.rate;
    entry.Samples = row.samples;
    entry.Loudness = row.loudness;
    entry.Unavailable = row.unavailable;
    EXPECT_EQ(TrackSummary(entry, NumberSymbols{}, row.measuring), row.shown);
}

// The length is samples over rate, rounded up: 48000*3+1 samples is just over 3 s, so "0:04". The
// rate drops trailing zeros (44100 gives 44.1 kHz, 22050 gives 22.05 kHz). Loudness uses U+2212 as
// minus and no sign when positive. "measuring loudness…" shows only while no value is known.
INSTANTIATE_TEST_SUITE_P(
    Tracks, TrackSummaryTest,
    ::testing::Values(SummaryCase{"mono 48 kHz measured", 1, 48000, 184 * 48000, -14.24, false, "",
                                  "Mono \u00B7 48 kHz \u00B7 3:04 \u00B7 \u221214.2 LUFS"},
                      SummaryCase{"stereo 44.1 kHz over an hour", 2, 44100, 3723 * 44100, -9.0, false, "",
                                  "Stereo \u00B7 44.1 kHz \u00B7 1:02:03 \u00B7 \u22129.0 LUFS"},
                      SummaryCase{"six channels, not measured", 6, 22050, 22050 * 59, std::nullopt, false, "",
                                  "6 channels \u00B7 22.05 kHz \u00B7 0:59"},
                      SummaryCase{"being measured", 1, 32000, 32000 * 600, std::nullopt, true, "",
                                  "Mono \u00B7 32 kHz \u00B7 10:00 \u00B7 measuring loudness\u2026"},
                      SummaryCase{"measured while measuring again", 2, 48000, 48000, -20.05, true, "",
                                  "Stereo \u00B7 48 kHz \u00B7 0:01 \u00B7 \u221220.1 LUFS"},
                      SummaryCase{"part of a second counts as a second", 1, 48000, 48000 * 3 + 1,
                                  std::nullopt, false, "", "Mono \u00B7 48 kHz \u00B7 0:04"},
                      SummaryCase{"louder than full scale", 1, 48000, 48000, 0.5, false, "",
                                  "Mono \u00B7 48 kHz \u00B7 0:01 \u00B7 0.5 LUFS"},
                      SummaryCase{"unavailable", 1, 48000, 48000, -14.0, false, "no such file",
                                  "no such file"}));

TEST(TrackSummary, FollowsTheLocaleAndFallsBackToTheHeaderLength) {
    ListEntry entry;
    entry.Channels = 2;
    entry.SampleRate = 44100;
    entry.Samples = 44100 * 90;
    entry.Loudness = -14.26;
    const NumberSymbols comma{",", ".", "-", "+"};
    // With the comma symbols, both the rate and the loudness take a comma; the plain "-" minus
    // still shows as U+2212.
    EXPECT_EQ(TrackSummary(entry, comma), "Stereo \u00B7 44,1 kHz \u00B7 1:30 \u00B7 \u221214,3 LUFS");
    // A locale with a minus sign of its own keeps it.
    const NumberSymbols own{".", ",", "\u2012", "+"};
    EXPECT_EQ(TrackSummary(entry, own), "Stereo \u00B7 44.1 kHz \u00B7 1:30 \u00B7 \u201214.3 LUFS");
    // Without the header's counts (a record from before they were kept): the length it gave.
    ListEntry bare;
    // With no channels, rate or samples, only a length shows: AudioLength 75 gives "1:15", and
    // with AudioLength 0 the Duration of 30 gives "0:30".
    bare.AudioLength = 75;
    bare.Duration = 30;
    EXPECT_EQ(TrackSummary(bare, NumberSymbols{}), "1:15");
    bare.AudioLength = 0;
    EXPECT_EQ(TrackSummary(bare, NumberSymbols{}), "0:30");
}

// "Added as" shows the tooltip's first line only while Name differs from it; the other tooltip
// lines follow one per line.
TEST(TrackDetails, ListsTheTechnicalFactsALineEach) {
    ListEntry entry;
    entry.FileName = "/music/converted/song.wem";
    entry.Source = "/music/song.flac";
    entry.Name = "Renamed";
    entry.Tooltip = "song\nRIFF WAVE 2 channels 48000 Hz 128000 bps\n8000 samples\n";
    EXPECT_EQ(TrackDetails(entry, NumberSymbols{}), "File: /music/converted/song.wem\n"
                                                    "Converted from: /music/song.flac\n"
                                                    "Added as: song\n"
                                                    "RIFF WAVE 2 channels 48000 Hz 128000 bps\n"
                                                    "8000 samples\n"
                                                    "Loudness: not measured");
    // Under its first name, the name line says nothing new.
    entry.Name = "song";
    // An empty Source drops the "Converted from" line.
    entry.Source.clear();
    entry.Loudness = -14.26;
    EXPECT_EQ(TrackDetails(entry, NumberSymbols{}), "File: /music/converted/song.wem\n"
                                                    "RIFF WAVE 2 channels 48000 Hz 128000 bps\n"
                                                    "8000 samples\n"
                                                    "Loudness: -14.3 LUFS");
    // Once Unavailable is set, the reason takes the place of the tooltip lines, while the file and
    // loudness lines stay.
    entry.Unavailable = "no such file";
    entry.Tooltip = "no such file";
    EXPECT_EQ(TrackDetails(entry, NumberSymbols{}), "File: /music/converted/song.wem\n"
                                                    "Can't be used: no such file\n"
                                                    "Loudness: -14.3 LUFS");
}

// Below 3600 s the text is m:ss (2830 is 47*60+10, so "47:10"); from 3600 it becomes h:mm:ss.
// Negative input shows as "0:00".
TEST(ClockText, ShowsHoursOnlyPastAnHour) {
    EXPECT_EQ(ClockText(0), "0:00");
    EXPECT_EQ(ClockText(5), "0:05");
    EXPECT_EQ(ClockText(2830), "47:10");
    EXPECT_EQ(ClockText(3599), "59:59");
    EXPECT_EQ(ClockText(3600), "1:00:00");
    EXPECT_EQ(ClockText(3723), "1:02:03");
    EXPECT_EQ(ClockText(-4), "0:00");
}
