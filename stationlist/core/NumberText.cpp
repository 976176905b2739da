#include "stationlist/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

// Strips a leading sign in either the locale's or the ASCII spelling; true when negative.
bool TakeSign(std::string_view& text, const NumberSymbols& symbols) {
    // U+2212 too: a file written under a locale that uses it reads back under any other.
    for (std::string_view minus :
         {std::string_view(symbols.minusSign), std::string_view("-"), std::string_view("\xE2\x88\x92")}) {
        if (StartsWith(text, minus)) {
            text.remove_prefix(minus.size());
            return true;
        }
    }
    for (std::string_view plus : {std::string_view(symbols.plusSign), std::string_view("+")}) {
        if (StartsWith(text, plus)) {
            text.remove_prefix(plus.size());
            return false;
        }
    }
    return false;
}

} // namespace

std::string FormatFloat(float value, const NumberSymbols& symbols) {
    // Fixed notation in its shortest round-trip form; never an exponent.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string_view ascii(buffer, static_cast<std::size_t>(result.ptr - buffer));

    std::string text;
    if (!ascii.empty() && ascii.front() == '-') {
        text += symbols.minusSign;
        ascii.remove_prefix(1);
    }
    for (char c : ascii) {
        if (c == '.') {
            text += symbols.decimalPoint;
        } else {
            text += c;
        }
    }
    return text;
}

std::optional<float> ParseFloat(std::string_view text, const NumberSymbols& symbols) {
    text = Trim(text);
    const bool negative = TakeSign(text, symbols);

    // Rewrite into the plain ASCII form from_chars understands. The file may have been
    // written under another locale: "." and "," both count as the decimal separator, as
    // does the locale's own, and nothing counts as a group separator (a volume never
    // needs one, and reading "6,5" as 65 would change the user's level tenfold).
    std::string ascii;
    ascii.reserve(text.size());
    bool seenPoint = false;
    bool seenExponent = false;
    while (!text.empty()) {
        std::size_t point = 0;
        if (StartsWith(text, symbols.decimalPoint)) {
            point = symbols.decimalPoint.size();
        } else if (text.front() == '.' || text.front() == ',') {
            point = 1;
        }
        if (point > 0 && !seenExponent) {
            if (seenPoint) {
                return std::nullopt;
            }
            seenPoint = true;
            ascii += '.';
            text.remove_prefix(point);
        } else if (text.front() == 'e' || text.front() == 'E') {
            seenExponent = true;
            ascii += 'e';
            text.remove_prefix(1);
            if (StartsWith(text, symbols.minusSign) && symbols.minusSign != "-") {
                ascii += '-';
                text.remove_prefix(symbols.minusSign.size());
            } else if (!text.empty() && text.front() == '+') {
                text.remove_prefix(1);
            }
        } else {
            const char c = text.front();
            if (!((c >= '0' && c <= '9') || (seenExponent && c == '-'))) {
                return std::nullopt;
            }
            ascii += c;
            text.remove_prefix(1);
        }
    }
    if (ascii.empty() || ascii.front() == '-' || ascii.front() == 'e') {
        return std::nullopt;
    }

    float value = 0.0f;
    const auto result =
        std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<std::int32_t> ParseInt32(std::string_view text, const NumberSymbols& symbols) {
    text = Trim(text);
    const bool negative = TakeSign(text, symbols);
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || magnitude < 0) {
        return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}
