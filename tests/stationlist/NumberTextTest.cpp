/*
 * Checks that volumes written by FormatFloat under a set of number symbols read back exactly
 * through ParseFloat, and that ParseFloat and ParseInt32 refuse text that is no usable number.
 * FormatFloat is expected to use the symbols' decimal separator and minus sign, and to write the
 * shortest digits that give back the same float, never with an exponent. ParseFloat reads the
 * decimal separator of any locale, takes an ASCII minus in every locale and turns down group
 * separators. Numbers that are not finite, or that overflow a float, are refused as well.
 */
#include "stationlist/core/NumberText.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Expected to write a point and an ASCII minus, as the results below show.
const NumberSymbols kPoint{};
const NumberSymbols kComma{",", ".", "-", "+"};
// Swedish-style: comma decimal, no-break-space groups, U+2212 minus sign.
const NumberSymbols kSwedish{",", "\xC2\xA0", "\xE2\x88\x92", "+"};

} // namespace

TEST(FormatFloat, ShortestRoundTripWithoutExponent) {
    EXPECT_EQ(FormatFloat(-8.0f, kPoint), "-8");
    EXPECT_EQ(FormatFloat(5.0f, kPoint), "5");
    EXPECT_EQ(FormatFloat(0.0f, kPoint), "0");
    EXPECT_EQ(FormatFloat(-3.5f, kPoint), "-3.5");
    EXPECT_EQ(FormatFloat(0.3f, kPoint), "0.3");
    EXPECT_EQ(FormatFloat(-3.5f, kComma), "-3,5");
    EXPECT_EQ(FormatFloat(-3.5f, kSwedish), "\xE2\x88\x92"
                                            "3,5");
}

TEST(FormatFloat, ReadsBackBitForBit) {
    // 3.4e38f is near the float maximum and 1e-7f is tiny, so writing them without an exponent
    // needs many digits.
    for (float v : {-8.0f, 0.1f, -0.7f, 1.0f / 3.0f, 12.345678f, -19.99f, 1e-7f, 3.4e38f}) {
        for (const auto* symbols : {&kPoint, &kComma, &kSwedish}) {
            const auto back = ParseFloat(FormatFloat(v, *symbols), *symbols);
            ASSERT_TRUE(back.has_value()) << v;
            // Compares bits, not values, so a result one bit away from the written float fails.
            EXPECT_EQ(std::memcmp(&*back, &v, sizeof v), 0) << v;
        }
    }
}

TEST(ParseFloat, AcceptsWhatTheLocaleWrites) {
    EXPECT_EQ(ParseFloat("  -6.5 ", kPoint), -6.5f);
    EXPECT_EQ(ParseFloat("+2", kPoint), 2.0f);
    EXPECT_EQ(ParseFloat("1.5e1", kPoint), 15.0f);
    EXPECT_EQ(ParseFloat("2E-1", kPoint), 0.2f);
    EXPECT_EQ(ParseFloat("-6,5", kComma), -6.5f);
    EXPECT_EQ(ParseFloat("\xE2\x88\x92"
                         "6,5",
                         kSwedish),
              -6.5f);
    // A minus typed on an ordinary keyboard must still be read under a locale whose own minus sign
    // is a different character.
    EXPECT_EQ(ParseFloat("-6,5", kSwedish), -6.5f); // an ASCII minus is read too
}

// A list written under one locale and read under another: the decimal separator of either
// is read as such, and a group separator never is.
TEST(ParseFloat, ReadsTheSameValueUnderEveryLocale) {
    const NumberSymbols c{".", "", "-", "+"};
    const NumberSymbols german{",", ".", "-", "+"};
    const NumberSymbols english{".", ",", "-", "+"};
    const std::pair<const char*, const NumberSymbols*> locales[] = {
        {"C", &c}, {"de_DE", &german}, {"en_US", &english}, {"sv_SE", &kSwedish}};
    for (float v : {-6.5f, 0.25f, -19.75f, 12.0f, -0.1f}) {
        for (const auto& [writer, written] : locales) {
            const std::string text = FormatFloat(v, *written);
            for (const auto& [reader, read] : locales) {
                const auto back = ParseFloat(text, *read);
                ASSERT_TRUE(back.has_value())
                    << text << " written under " << writer << " read under " << reader;
                EXPECT_EQ(*back, v) << text << " written under " << writer << " read under " << reader;
            }
        }
    }
    // Group separators are no part of a volume: two separators are no number.
    EXPECT_FALSE(ParseFloat("1,000.5", english).has_value());
    // Under German symbols "." is the group separator, so this text holds a group and is refused.
    EXPECT_FALSE(ParseFloat("1.000,5", german).has_value());
}

TEST(ParseFloat, RefusesWhatIsNoLevel) {
    // "1e40" parses as a number but overflows a float, so it is refused like "inf".
    for (const char* text : {"", "  ", "-", "abc", "1.5x", "nan", "inf", "-inf", "1e40", "--1", "e5", "5e"}) {
        EXPECT_FALSE(ParseFloat(text, kPoint).has_value()) << text;
    }
}

TEST(ParseInt32, DecimalWithBlanksAndSign) {
    EXPECT_EQ(ParseInt32(" 184 ", kPoint), 184);
    EXPECT_EQ(ParseInt32("-1", kPoint), -1);
    EXPECT_EQ(ParseInt32("+0", kPoint), 0);
    EXPECT_EQ(ParseInt32("2147483647", kPoint), 2147483647);
    // Written as -2147483647 - 1 because 2147483648 on its own does not fit in an int.
    EXPECT_EQ(ParseInt32("-2147483648", kPoint), -2147483647 - 1);
    for (const char* text : {"", "1.5", "2147483648", "12a", "--1", "0x10"}) {
        EXPECT_FALSE(ParseInt32(text, kPoint).has_value()) << text;
    }
}
