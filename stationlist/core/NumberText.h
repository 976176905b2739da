#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The number symbols of the user's locale. The core never asks the system for them:
// the window passes in what Qt reports, tests pass in whatever locale they need.
struct NumberSymbols {
    std::string decimalPoint = ".";
    std::string groupSeparator = ",";
    std::string minusSign = "-";
    std::string plusSign = "+";
};

// The shortest text that reads back as exactly `value`, without an exponent, with the
// locale's minus sign and decimal separator: -8, 5, 0, -3.5 (or -3,5).
std::string FormatFloat(float value, const NumberSymbols& symbols);

// Reads a single-precision number the way the list file's writer wrote it under any
// locale: surrounding blanks, a leading sign, one decimal separator (".", "," or the
// locale's own) and an exponent are accepted; group separators are not, so a file
// written under another locale reads back to the same value. Infinite and NaN values are
// refused: a volume must be a level.
std::optional<float> ParseFloat(std::string_view text, const NumberSymbols& symbols);

// Reads a decimal 32-bit integer: surrounding blanks and a leading sign are accepted.
std::optional<std::int32_t> ParseInt32(std::string_view text, const NumberSymbols& symbols);
