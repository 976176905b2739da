#include "stationlist/core/ListEntry.h"

#include <cmath>

std::vector<std::string> SplitCondition(std::string_view condition) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t dash = condition.find('-', start);
        if (dash == std::string_view::npos) {
            pieces.emplace_back(condition.substr(start));
            return pieces;
        }
        pieces.emplace_back(condition.substr(start, dash - start));
        start = dash + 1;
    }
}

std::string TextCond(std::string_view condition) {
    if (condition == kNightCondition) {
        return "Only during night time";
    }
    const auto pieces = SplitCondition(condition);
    if (pieces.size() < 2) {
        return std::string(condition);
    }
    return "From " + pieces[0] + "h to " + pieces[1] + "h";
}

std::string LoudnessText(double lufs, const NumberSymbols& symbols) {
    // Measurements are good to a few tenths; more digits would only look precise. Always
    // one decimal, so that "-19.0" and "-18.7" line up wherever they are shown.
    const long long tenths = std::llround(lufs * 10.0);
    const unsigned long long magnitude =
        tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths) : static_cast<unsigned long long>(tenths);
    return (tenths < 0 ? symbols.minusSign : std::string()) + std::to_string(magnitude / 10) +
           symbols.decimalPoint + std::to_string(magnitude % 10) + " LUFS";
}

std::string TrackTooltip(const ListEntry& entry, const NumberSymbols& symbols) {
    std::string text = entry.Tooltip;
    if (entry.Loudness) {
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
        text += "Loudness: " + LoudnessText(*entry.Loudness, symbols);
    }
    return text;
}

std::optional<std::string> UnreadableNumberProblem(const KeptListText& kept) {
    if (kept.volume) {
        return "Its volume in the station list, \"" + *kept.volume +
               "\", is not a number: set it in the track's properties.";
    }
    if (kept.duration) {
        return "Its length in the station list, \"" + *kept.duration +
               "\", is not a whole number: set it in the track's properties.";
    }
    return std::nullopt;
}
