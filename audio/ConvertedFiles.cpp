#include "audio/ConvertedFiles.h"

#include "fileio/SafeReplace.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Companion file: one line, the loudness in LUFS as C-locale text, or "silent".
constexpr const char* kLoudnessExtension = ".loudness";
constexpr const char* kSilent = "silent";

fs::path CompanionOf(const fs::path& wem) {
    fs::path companion = wem;
    companion.replace_extension(kLoudnessExtension);
    return companion;
}

// What the companion says: none when it is missing or unreadable; an empty value for silence.
std::optional<std::optional<double>> ReadCompanion(const fs::path& wem) {
    std::ifstream in(CompanionOf(wem));
    std::string text;
    if (!in || !std::getline(in, text)) {
        return std::nullopt;
    }
    if (text == kSilent) {
        return std::optional<double>{};
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return std::optional<double>{value};
}

bool WriteCompanion(const fs::path& wem, const std::optional<double>& loudness) {
    std::array<char, 64> text{};
    std::size_t length = 0;
    if (loudness) {
        const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), *loudness);
        if (error != std::errc()) {
            return false;
        }
        length = static_cast<std::size_t>(end - text.data());
    } else {
        length = std::strlen(kSilent);
        std::memcpy(text.data(), kSilent, length);
    }
    text[length++] = '\n';
    const fs::path target = CompanionOf(wem);
    const TemporaryBeside temporary = CreateTemporaryBeside(target);
    if (temporary.fd < 0) {
        return false;
    }
    const bool written = ::write(temporary.fd, text.data(), length) == static_cast<ssize_t>(length);
    ::close(temporary.fd);
    std::error_code error;
    if (written) {
        fs::rename(temporary.path, target, error);
    }
    if (!written || error) {
        fs::remove(temporary.path, error);
        return false;
    }
    return true;
}

// Channels, rate and length from the `fmt ` chunk of a file this converter wrote.
bool ReadOwnFormat(const fs::path& wem, ConversionResult& result) {
    std::ifstream in(wem, std::ios::binary);
    std::array<unsigned char, 94> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) {
        return false;
    }
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(head[at] | head[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 12, "fmt ", 4) != 0 ||
        u16(20) != 0xFFFF) {
        return false;
    }
    result.channels = static_cast<int>(u16(22));
    result.sampleRate = u32(24);
    result.frames = u32(20 + 0x18);
    return true;
}

} // namespace

ConvertedTrack ConvertToFolder(const fs::path& source, const fs::path& folder,
                               const ConversionSettings& settings, const ConversionControl& control) {
    ConvertedTrack track;
    if (const auto problem = AudioReadProblem(source)) {
        track.result.message = *problem;
        return track;
    }
    const std::optional<std::string> name = ConvertedFileName(source, settings);
    if (!name) {
        track.result.message = "can't be read";
        return track;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        track.result.message =
            "can't be converted: the folder " + folder.string() + " can't be made (" + error.message() + ")";
        return track;
    }
    track.wemPath = folder / *name;

    const auto reuse = [&]() {
        const auto loudness = ReadCompanion(track.wemPath);
        ConversionResult found;
        if (!loudness || !ReadOwnFormat(track.wemPath, found)) {
            return false;
        }
        found.outcome = ConversionOutcome::Converted;
        found.trackName = AudioTrackName(source);
        found.loudness = *loudness;
        found.quality =
            settings.quality.value_or(found.channels == 1 ? kDefaultMonoQuality : kDefaultStereoQuality);
        track.result = found;
        track.reused = true;
        return true;
    };
    if (reuse()) {
        return track;
    }

    ConversionControl replacing = control;
    replacing.replace = true; // a copy without its companion is incomplete
    track.result = ConvertToWem(source, track.wemPath, settings, replacing);
    if (track.result.outcome != ConversionOutcome::Converted) {
        track.wemPath.clear();
        return track;
    }
    // Without its companion the track is still usable; it is only converted again next time.
    (void)WriteCompanion(track.wemPath, track.result.loudness);
    return track;
}
