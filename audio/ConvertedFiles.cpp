#include "audio/ConvertedFiles.h"

#include "audio/Loudness.h"
#include "audio/Sha256.h"
#include "audio/WemWriter.h"
#include "fileio/SafeReplace.h"
#include "wem/WEMFile.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Companion file beside each converted WEM: what proves the WEM is the one that was made, and
// the loudness measured while making it. One "key value" line each, in C-locale text:
//   settings wem-v1 stereo q-1.0     (ConversionSettingsText)
//   source <hash of the source's bytes>
//   size <the WEM's size in bytes>
//   sha256 <hash of the WEM's bytes>
//   loudness <LUFS> | loudness silent
constexpr const char* kLoudnessExtension = ".loudness";
constexpr const char* kSilent = "silent";

fs::path CompanionOf(const fs::path& wem) {
    fs::path companion = wem;
    companion.replace_extension(kLoudnessExtension);
    return companion;
}

struct Companion {
    std::string settings;
    std::string source;
    std::uint64_t size = 0;
    std::string sha256;
    std::optional<double> loudness; // none: silent
};

// The size and hash of a file's bytes; none when it cannot be read.
std::optional<std::pair<std::uint64_t, std::string>> HashFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    Sha256 hash;
    std::uint64_t size = 0;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        hash.Add({reinterpret_cast<const std::uint8_t*>(buffer.data()), got});
        size += got;
    }
    if (in.bad()) {
        return std::nullopt;
    }
    return std::make_pair(size, hash.HexDigest());
}

// What the companion says; none when it is missing, unreadable, incomplete, or holds a
// loudness no music has.
std::optional<Companion> ReadCompanion(const fs::path& wem) {
    std::ifstream in(CompanionOf(wem));
    if (!in) {
        return std::nullopt;
    }
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        if (space != std::string::npos) {
            values[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    const auto value = [&](const char* key) -> const std::string* {
        const auto found = values.find(key);
        return found == values.end() || found->second.empty() ? nullptr : &found->second;
    };
    const std::string* settings = value("settings");
    const std::string* source = value("source");
    const std::string* size = value("size");
    const std::string* sha256 = value("sha256");
    const std::string* loudness = value("loudness");
    if (settings == nullptr || source == nullptr || size == nullptr || sha256 == nullptr ||
        loudness == nullptr) {
        return std::nullopt;
    }
    Companion companion{*settings, *source, 0, *sha256, std::nullopt};
    const auto [sizeEnd, sizeError] =
        std::from_chars(size->data(), size->data() + size->size(), companion.size);
    if (sizeError != std::errc() || sizeEnd != size->data() + size->size()) {
        return std::nullopt;
    }
    if (*loudness != kSilent) {
        double lufs = 0.0;
        const auto [end, error] =
            std::from_chars(loudness->data(), loudness->data() + loudness->size(), lufs);
        if (error != std::errc() || end != loudness->data() + loudness->size() ||
            !IsPlausibleLoudness(lufs)) {
            return std::nullopt;
        }
        companion.loudness = lufs;
    }
    return companion;
}

bool WriteCompanion(const fs::path& wem, const Companion& companion) {
    std::string text = "settings " + companion.settings + "\nsource " + companion.source + "\nsize " +
                       std::to_string(companion.size) + "\nsha256 " + companion.sha256 + "\nloudness ";
    if (companion.loudness) {
        std::array<char, 64> number{};
        const auto [end, error] =
            std::to_chars(number.data(), number.data() + number.size(), *companion.loudness);
        if (error != std::errc()) {
            return false;
        }
        text.append(number.data(), end);
    } else {
        text += kSilent;
    }
    text += '\n';
    const fs::path target = CompanionOf(wem);
    const TemporaryBeside temporary = CreateTemporaryBeside(target);
    if (temporary.fd < 0) {
        return false;
    }
    const bool written = ::write(temporary.fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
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

// Channels, rate and length of a file this converter wrote, read by the WEM reader. A file
// the reader refuses, one without this converter's mark, or one whose chunks are not where
// the converter puts them, is not a copy that can be reused.
bool ReadOwnFormat(const fs::path& wem, ConversionResult& result) {
    WEMFile file;
    if (!file.LoadWEM(wem.string()) || !file.MadeByWavelore() ||
        file.Vorbis().dataOffset != WemWriter::kDataOffset) {
        return false;
    }
    const WEMFile::Facts facts = file.Info();
    result.channels = facts.channels;
    result.sampleRate = facts.sampleRate;
    result.frames = facts.samples;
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
    // Reading the source to name its copy is the first part of the file's progress.
    ConversionProgress reading;
    ConversionControl fingerprinting;
    fingerprinting.cancel = control.cancel;
    if (control.progress) {
        fingerprinting.progress = [&](const ConversionProgress& progress) {
            reading = progress;
            control.progress(progress);
        };
    }
    const SourceFingerprint fingerprint = FingerprintSource(source, fingerprinting);
    if (fingerprint.outcome != ConversionOutcome::Converted) {
        track.result.outcome = fingerprint.outcome;
        track.result.message = fingerprint.message;
        return track;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        track.result.message =
            "can't be converted: the folder " + folder.string() + " can't be made (" + error.message() + ")";
        return track;
    }
    track.wemPath = folder / ConvertedFileName(fingerprint.digest, settings);
    const std::string settingsText = ConversionSettingsText(settings);

    // A copy is reused only when it is provably the one made from this source with these
    // settings: a file replaced, cut or lengthened since, or a companion that does not match,
    // is converted again (and replaced) without a word.
    const auto reuse = [&]() {
        const std::optional<Companion> companion = ReadCompanion(track.wemPath);
        if (!companion || companion->settings != settingsText || companion->source != fingerprint.digest) {
            return false;
        }
        std::error_code sizeError;
        if (fs::file_size(track.wemPath, sizeError) != companion->size || sizeError) {
            return false;
        }
        const auto hashed = HashFile(track.wemPath);
        ConversionResult found;
        if (!hashed || hashed->first != companion->size || hashed->second != companion->sha256 ||
            !ReadOwnFormat(track.wemPath, found)) {
            return false;
        }
        found.outcome = ConversionOutcome::Converted;
        found.trackName = AudioTrackName(source);
        found.loudness = companion->loudness;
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
    replacing.replace = true; // whatever is there is not a copy that can be trusted
    if (control.progress) {
        replacing.progress = [&](const ConversionProgress& progress) {
            ConversionProgress overall = progress;
            overall.bytesRead = reading.bytesTotal;
            overall.bytesTotal = reading.bytesTotal;
            control.progress(overall);
        };
    }
    track.result = ConvertToWem(source, track.wemPath, settings, replacing);
    if (track.result.outcome != ConversionOutcome::Converted) {
        track.wemPath.clear();
        return track;
    }
    // Without its companion the track is still usable; it is only converted again next time.
    if (const auto hashed = HashFile(track.wemPath)) {
        (void)WriteCompanion(track.wemPath, {settingsText, fingerprint.digest, hashed->first, hashed->second,
                                             track.result.loudness});
    }
    return track;
}

bool ConvertedCopyChanged(const fs::path& wem) {
    std::error_code error;
    if (!fs::exists(CompanionOf(wem), error)) {
        return false; // not a copy this folder made, or one whose record is gone: no proof either way
    }
    const std::optional<Companion> companion = ReadCompanion(wem);
    return !companion || fs::file_size(wem, error) != companion->size || error;
}
