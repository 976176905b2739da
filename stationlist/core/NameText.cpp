/*
 * Checks and repairs texts as UTF-8. DecodeAt reads one code point and refuses malformed, cut-off,
 * overlong, surrogate and out-of-range sequences. Each public function walks the text with it,
 * moving on by the decoded length or by a single byte on failure, so every bad byte is handled on
 * its own. EscapedBytes makes bytes visible, FileNameReason and FileNameProblem judge a path, and
 * CleanTrackName repairs a name.
 */
#include "stationlist/core/NameText.h"

#include <cstdint>
#include <cstdio>

namespace {

// The code point that starts at `text[at]` and its length in bytes, or nothing when the
// bytes there are no well-formed UTF-8 (overlong forms and surrogates included).
struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 0;
};

// The caller must pass at < text.size(). The lead byte gives the length, its payload bits and the
// smallest code point that length may encode: C0 80 decodes to 0, below 0x80, so it is refused as
// overlong.
std::optional<Decoded> DecodeAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return Decoded{lead, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text fails here, before any byte past the end is read.
    if (at + length > text.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        value = (value << 6) | (byte(k) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{value, length};
}

bool IsControl(char32_t c) {
    // C0 controls, DEL and the C1 range U+0080 to U+009F, which arrive as two-byte sequences.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::string HexEscape(unsigned char byte) {
    // Four characters and the terminator: "\xff" fits exactly.
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02x", byte);
    return text;
}

} // namespace

std::string EscapedBytes(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = DecodeAt(text, at);
        if (!decoded) {
            out += HexEscape(static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (IsControl(decoded->codePoint)) {
            switch (decoded->codePoint) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Other control characters are escaped byte by byte, so U+0085 shows as \xc2\x85.
                for (std::size_t k = 0; k < decoded->length; ++k) {
                    out += HexEscape(static_cast<unsigned char>(text[at + k]));
                }
            }
        } else {
            out.append(text.substr(at, decoded->length));
        }
        at += decoded->length;
    }
    return out;
}

std::string FileNameReason(std::string_view path) {
    bool invalid = false;
    bool control = false;
    for (std::size_t at = 0; at < path.size();) {
        const auto decoded = DecodeAt(path, at);
        if (!decoded) {
            invalid = true;
            ++at;
            continue;
        }
        // The scan goes on to the end, so both kinds of problem can be reported together.
        control = control || IsControl(decoded->codePoint);
        at += decoded->length;
    }
    if (!invalid && !control) {
        return {};
    }
    const std::string why = invalid && control ? "is not UTF-8 text and holds control characters"
                            : invalid          ? "is not UTF-8 text"
                                               : "holds control characters";
    return "its name " + why + ", which a package can't hold";
}

std::optional<std::string> FileNameProblem(std::string_view path) {
    std::string reason = FileNameReason(path);
    if (reason.empty()) {
        return std::nullopt;
    }
    // "its name is ..." becomes "The file name PATH is ...".
    return "The file name " + EscapedBytes(path) + reason.substr(std::string_view("its name").size()) +
           ". Rename the file (or its folder) and add it again.";
}

std::string CleanTrackName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const auto decoded = DecodeAt(name, at);
        if (!decoded) {
            // Each bad byte becomes its own replacement character, so two stray bytes give two
            // U+FFFD.
            out += "\xEF\xBF\xBD"; // U+FFFD
            ++at;
            continue;
        }
        const char32_t c = decoded->codePoint;
        // Dropped code points leave no mark: "a\tb" becomes "ab".
        if (!IsControl(c) && c != 0xFFFE && c != 0xFFFF) {
            out.append(name.substr(at, decoded->length));
        }
        at += decoded->length;
    }
    return out;
}
