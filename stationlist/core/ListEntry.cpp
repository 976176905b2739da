/*
 * Turns a ListEntry's fields into the texts the list shows: the condition column, the row tooltip,
 * the one-line summary and the details overlay. The small formatters (ClockText, ChannelsText,
 * SampleRateText, LoudnessText) feed TrackSummary and TrackDetails. Each formatter that prints a
 * fraction or a sign takes the caller's NumberSymbols. A track with a non-empty Unavailable text
 * shows that reason in place of its sound facts.
 */
#include "stationlist/core/ListEntry.h"

#include "wem/WEMFile.h"

#include <algorithm>
#include <cmath>

// Each '-' ends a piece, so "7-12" gives {"7","12"}, "-5" gives {"","5"}, and text without a dash
// gives one piece: the result is never empty.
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
    // Fewer than two pieces means there was no dash; "7-" still has two pieces and shows "From 7h
    // to h".
    if (pieces.size() < 2) {
        return std::string(condition);
    }
    return "From " + pieces[0] + "h to " + pieces[1] + "h";
}

std::string LoudnessText(double lufs, const NumberSymbols& symbols) {
    // Measurements are good to a few tenths; more digits would only look precise. Always
    // one decimal, so that "-19.0" and "-18.7" line up wherever they are shown.
    const long long tenths = std::llround(lufs * 10.0);
    // Rounding to whole tenths first makes the digit split exact: -14.26 gives -143 tenths, so
    // "-14.3 LUFS". A value such as -0.04 rounds to 0 tenths and shows "0.0" without a sign.
    const unsigned long long magnitude =
        tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths) : static_cast<unsigned long long>(tenths);
    return (tenths < 0 ? symbols.minusSign : std::string()) + std::to_string(magnitude / 10) +
           symbols.decimalPoint + std::to_string(magnitude % 10) + " LUFS";
}

std::string TrackTooltip(const ListEntry& entry, const NumberSymbols& symbols) {
    std::string text = entry.Tooltip;
    if (entry.Loudness) {
        // A line feed is added only after text that lacks one, so an empty Tooltip gives the
        // loudness line alone.
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
        text += "Loudness: " + LoudnessText(*entry.Loudness, symbols);
    }
    return text;
}

std::string ClockText(long long seconds) {
    // Negative input shows as 0:00. With 3723 s: 1 hour, 2 minutes, 3 seconds gives "1:02:03";
    // under an hour the minutes stay unpadded, so 184 s gives "3:04".
    seconds = std::max(seconds, 0LL);
    const auto twoDigits = [](long long value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    const long long hours = seconds / 3600;
    const long long minutes = seconds / 60 % 60;
    const std::string rest = twoDigits(seconds % 60);
    if (hours > 0) {
        return std::to_string(hours) + ":" + twoDigits(minutes) + ":" + rest;
    }
    return std::to_string(minutes) + ":" + rest;
}

std::string ChannelsText(int channels) {
    switch (channels) {
    case 1:
        return "Mono";
    case 2:
        return "Stereo";
    default:
        return std::to_string(channels) + " channels";
    }
}

std::string SampleRateText(std::uint32_t hertz, const NumberSymbols& symbols) {
    std::string text = std::to_string(hertz / 1000);
    // Adding 1000 pads the remainder to three digits: 44100 Hz gives "100", trimmed to "1", so
    // "44.1 kHz"; 22050 gives "050", then "22.05"; 48000 gives "000", trimmed away, so "48 kHz".
    std::string fraction = std::to_string(1000 + hertz % 1000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        text += symbols.decimalPoint + fraction;
    }
    return text + " kHz";
}

namespace {

// The track's length in whole seconds, as everywhere in the list: from the header's sample
// count where it is known.
long long SummarySeconds(const ListEntry& entry) {
    // The header's numbers take precedence; AudioLength, then Duration, serve only when either of
    // them is zero.
    if (entry.SampleRate > 0 && entry.Samples > 0) {
        return TrackSeconds(entry.Samples, entry.SampleRate);
    }
    return entry.AudioLength > 0 ? entry.AudioLength : entry.Duration;
}

} // namespace

std::string TrackSummary(const ListEntry& entry, const NumberSymbols& symbols, bool measuring) {
    if (!entry.Unavailable.empty()) {
        return entry.Unavailable;
    }
    const std::string separator = " \u00B7 ";
    std::string text;
    // A field that is zero is skipped, so the summary may be empty.
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : separator) + part; };
    if (entry.Channels > 0) {
        add(ChannelsText(entry.Channels));
    }
    if (entry.SampleRate > 0) {
        add(SampleRateText(entry.SampleRate, symbols));
    }
    if (const long long seconds = SummarySeconds(entry); seconds > 0) {
        add(ClockText(seconds));
    }
    if (entry.Loudness) {
        // A real minus sign, where the locale's is the hyphen of plain text.
        NumberSymbols typeset = symbols;
        if (typeset.minusSign == "-") {
            typeset.minusSign = "\u2212";
        }
        add(LoudnessText(*entry.Loudness, typeset));
    } else if (measuring) {
        add("measuring loudness\u2026");
    }
    return text;
}

std::string TrackDetails(const ListEntry& entry, const NumberSymbols& symbols) {
    std::string text = "File: " + entry.FileName + "\n";
    if (!entry.Source.empty()) {
        text += "Converted from: " + entry.Source + "\n";
    }
    if (!entry.Unavailable.empty()) {
        text += "Can't be used: " + entry.Unavailable + "\n";
    } else {
        // The name the track was added with, then what the WEM header says, a line each.
        std::string_view info = entry.Tooltip;
        // Without a line feed the whole Tooltip counts as the added name and no header text
        // follows.
        const std::size_t feed = info.find('\n');
        const std::string_view added = info.substr(0, feed);
        info.remove_prefix(feed == std::string_view::npos ? info.size() : feed + 1);
        if (!added.empty() && added != entry.Name) {
            text += "Added as: " + std::string(added) + "\n";
        }
        text += info;
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
    }
    text += "Loudness: " +
            (entry.Loudness ? LoudnessText(*entry.Loudness, symbols) : std::string("not measured"));
    return text;
}

std::optional<std::string> UnreadableNumberProblem(const KeptListText& kept) {
    // Volume is checked first, so when both numbers were unreadable only the volume is named.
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
