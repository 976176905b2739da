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
    // Measurements are good to a few tenths; more digits would only look precise.
    const auto tenths = static_cast<float>(std::round(lufs * 10.0) / 10.0);
    return FormatFloat(tenths, symbols) + " LUFS";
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
