/*
 * Converts one audio file into a .wem file and derives the names and checks around that
 * conversion. Conversion::Run opens the source as a regular file and checks its container's own
 * header. It then reads chunks through libsndfile, refuses NaN or infinite samples and clips the
 * rest, and mixes to one or two channels. Next it resamples to 44100 or 48000 Hz with soxr, meters
 * loudness and encodes with libvorbis, passing each packet to a WemWriter that spills into a
 * temporary file. Only after the length checks pass does it write the finished file into a second
 * temporary and link or rename it onto the target. Every failure and a cancel are thrown inside
 * and turned into a ConversionResult by ConvertToWem; FingerprintSource and ConvertedFileName name
 * outputs by a SHA-256 of the source bytes and the settings.
 */
#include "audio/AudioConverter.h"

#include "audio/AudioContainer.h"
#include "audio/Loudness.h"
#include "audio/Sha256.h"
#include "audio/WemSetup.h"
#include "audio/WemWriter.h"
#include "fileio/RegularFile.h"
#include "fileio/SafeReplace.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sndfile.h>
#include <soxr.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace fs = std::filesystem;

namespace {

// Input frames per read: small enough for a prompt cancel and flat memory, large enough
// that the per-call costs vanish.
constexpr sf_count_t kChunkFrames = 4096;
// The rates kept as they are; everything else becomes kTargetRate.
constexpr std::uint32_t kTargetRate = 48000;
// Source bytes per read while fingerprinting: a prompt cancel, and few calls.
constexpr std::size_t kFingerprintPiece = std::size_t{64} * 1024;

// A failure whose text goes to the user as it stands.
struct ConversionError {
    // Phrased to follow the file's name ("doesn't exist", "is a folder, ..."); ConvertToWem,
    // AudioReadProblem and FingerprintSource pass it on unchanged.
    std::string text;
};

// Every failure in this file leaves through this throw, so destructors on the way out close
// descriptors and remove temporary files.
[[noreturn]] void Fail(std::string text) {
    throw ConversionError{std::move(text)};
}

// Thrown when the caller's cancel flag is seen deep inside a conversion.
struct ConversionCancelled {};

// Owns one descriptor, -1 meaning none, and closes it once on destruction; the user-declared move
// constructor leaves it move-only.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // The source is left at -1 so that only this object closes the descriptor.
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Swapping hands the previously held descriptor to `other`, which closes it when destroyed, as
    // the temporary in `audio.fd = OpenSource(source)` does.
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// Opens `source` for reading when it is a regular file; otherwise fails with the reason. A
// FIFO or a device is never read: opening does not wait for a writer, and it is refused.
FileDescriptor OpenSource(const fs::path& source) {
    // The descriptor is owned before any check, so each Fail below still closes it while
    // unwinding.
    const OpenedFile opened = OpenRegularFile(source.string());
    FileDescriptor fd(opened.fd);
    // ENOENT and ELOOP get their own wording; any other errno is given by strerror.
    if (opened.error == ENOENT) {
        Fail("doesn't exist");
    }
    if (opened.error == ELOOP) {
        Fail("can't be opened: too many levels of symbolic links");
    }
    if (opened.error != 0) {
        Fail("can't be opened: " + std::string(std::strerror(opened.error)));
    }
    // A folder is tested before the general non-regular case so that its message names it plainly.
    if (opened.kind == FileKind::Folder) {
        Fail("is a folder, not an audio file");
    }
    if (opened.kind != FileKind::Regular) {
        Fail(FileKindText(opened.kind) + ", not a regular file");
    }
    return fd;
}

// Lets a unique_ptr call sf_close, which also closes the descriptor libsndfile was given.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// An open source: its descriptor, what its container states, and libsndfile's reader.
struct AudioSource {
    FileDescriptor fd;
    ContainerFacts facts;
    // Members are destroyed in reverse order of declaration, so this must stay declared after
    // `fd`.
    SndfileHandle file; // closed before the descriptor
};

// Fills `info` from libsndfile and returns the three parts together; fails with a text suited to
// what the header claimed the file to be.
AudioSource OpenAudio(const fs::path& source, SF_INFO& info) {
    AudioSource audio;
    audio.fd = OpenSource(source);
    audio.facts = InspectContainer(audio.fd.Get());
    info = SF_INFO{};
    // libsndfile gets a descriptor of its own: it closes the one it is given when it cannot
    // read the file, whatever it was told, and a second close here could hit a file that
    // another thread has opened meanwhile under the same number.
    const int own = ::fcntl(audio.fd.Get(), F_DUPFD_CLOEXEC, 0);
    // The duplicate shares the file offset with `fd`; InspectContainer reads with pread, so
    // libsndfile still starts at offset 0.
    if (own < 0) {
        Fail("can't be opened: " + std::string(std::strerror(errno)));
    }
    // SF_TRUE makes libsndfile close `own` in sf_close, so nothing here ever closes it.
    audio.file.reset(sf_open_fd(own, SFM_READ, &info, SF_TRUE));
    if (!audio.file) {
        // Bytes that match no known container and that libsndfile also refuses are simply not
        // audio.
        if (audio.facts.kind == AudioContainer::Unknown) {
            Fail(std::string(kNotAudioProblem));
        }
        // It says it is one of ours: damaged, or a variant libsndfile does not read.
        std::string reason = sf_strerror(nullptr);
        // Trailing dots and blanks go, so a reason such as "Bad header. " becomes "Bad header".
        while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) {
            reason.pop_back(); // it goes inside parentheses
        }
        const std::string kind = ContainerName(audio.facts.kind);
        // Picks the article by how the name is spoken: "an AIFF", "an Ogg", "an MP3", but "a WAV",
        // "a FLAC".
        const bool vowelSound = kind == "AIFF" || kind == "Ogg" || kind == "MP3"; // "an MP3"
        Fail(std::string(vowelSound ? "is an " : "is a ") + kind +
             " file Wavelore can't read: it may be damaged or of an unsupported kind (" + reason + ")");
    }
    // A file that opens but reports no channels or no rate is refused like one that is not audio
    // at all.
    if (info.channels < 1 || info.samplerate < 1) {
        Fail(std::string(kNotAudioProblem));
    }
    return audio;
}

// A length as a player shows it: "1:02", or "1:02:03" from an hour on; what was read is
// rounded down (never more than there is), a stated length to the nearest second.
std::string ClockText(std::uint64_t frames, std::uint32_t rate, bool nearest) {
    // At 44100 Hz, 2,756,250 frames are 62 s with a remainder of 22,050, which is at least half
    // the rate: "1:03" when `nearest`, "1:02" when rounding down.
    std::uint64_t seconds = rate == 0 ? 0 : frames / rate;
    if (nearest && rate != 0 && frames % rate >= rate / 2) {
        ++seconds;
    }
    char text[32];
    // For example, 3723 seconds gives "1:02:03".
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                      static_cast<unsigned long long>(seconds / 3600),
                      static_cast<unsigned long long>(seconds / 60 % 60),
                      static_cast<unsigned long long>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                      static_cast<unsigned long long>(seconds % 60));
    }
    return text;
}

// Builds, for example, "ends early: only 1:02 of 3:30 could be read. ..."; both lengths are
// counted in input-rate frames, and the "of" part is left out when no length is stated.
[[noreturn]] void FailEndsEarly(std::uint64_t read, std::optional<std::uint64_t> stated, std::uint32_t rate) {
    std::string text = "ends early: only " + ClockText(read, rate, false);
    if (stated) {
        text += " of " + ClockText(*stated, rate, true);
    }
    Fail(text + " could be read. The file may be damaged or not fully downloaded");
}

// Tag text as UTF-8: tags that are not valid UTF-8 are taken as Latin-1, which is what
// old ID3 tags hold.
std::string TagText(const char* raw) {
    // A missing tag gives an empty name, so NameFromTags falls back to the next choice.
    if (raw == nullptr) {
        return {};
    }
    const std::string text(raw);
    bool valid = true;
    for (std::size_t k = 0; k < text.size() && valid;) {
        const auto byte = static_cast<unsigned char>(text[k]);
        // Sequence length from the lead byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4; a continuation byte or 0xF8 and above in lead position gives 0.
        const std::size_t length = byte < 0x80         ? 1
                                   : (byte >> 5) == 6  ? 2
                                   : (byte >> 4) == 14 ? 3
                                   : (byte >> 3) == 30 ? 4
                                                       : 0;
        // An unknown lead byte, or a sequence cut off by the end of the text, makes the whole
        // string count as Latin-1.
        if (length == 0 || k + length > text.size()) {
            valid = false;
            break;
        }
        for (std::size_t j = 1; j < length; ++j) {
            // Each following byte must have the form 10xxxxxx.
            valid = valid && (static_cast<unsigned char>(text[k + j]) >> 6) == 2;
        }
        k += length;
    }
    std::string result;
    if (valid) {
        result = text;
    } else {
        // Re-encodes every byte of the whole string, not only the bad one: 0xE9 (é) becomes 0xC3
        // 0xA9.
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                result += c;
            } else {
                result += static_cast<char>(0xC0 | (byte >> 6));
                result += static_cast<char>(0x80 | (byte & 0x3F));
            }
        }
    }
    // Control characters and surrounding blanks would only confuse a track name.
    std::replace_if(
        result.begin(), result.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    // Tabs and newlines were already turned into spaces, so trimming spaces trims them too; a
    // string of blanks alone gives an empty name.
    const auto first = result.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    // Keeps the text from the first to the last non-blank character inclusive.
    return result.substr(first, result.find_last_not_of(' ') - first + 1);
}

// "Artist – Title" with an en dash when both tags exist, the title alone when only it does,
// otherwise the file name without its extension; an artist without a title is not used.
std::string NameFromTags(SNDFILE* file, const fs::path& source) {
    std::string title = TagText(sf_get_string(file, SF_STR_TITLE));
    const std::string artist = TagText(sf_get_string(file, SF_STR_ARTIST));
    if (!title.empty() && !artist.empty()) {
        return artist + " \u2013 " + title;
    }
    if (!title.empty()) {
        return title;
    }
    return source.stem().string();
}

// Stereo gains of one input channel, by its position.
std::array<float, 2> StereoGains(int position) {
    // About 1/√2, which halves the power of a channel sent to one side.
    constexpr float kSide = 0.70710678f; // -3 dB: a centred or side channel reaches both or one ear
    switch (position) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
        return {1.0f, 0.0f};
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
        return {0.0f, 1.0f};
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
        return {kSide, kSide};
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
        return {kSide, 0.0f};
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
        return {0.0f, kSide};
    case SF_CHANNEL_MAP_LFE:
        // The LFE channel is dropped from the mix.
        return {0.0f, 0.0f}; // music mixes keep their bass in the main channels
    default:
        // Any other position, including SF_CHANNEL_MAP_INVALID, is sent to both sides at half
        // gain.
        return {0.5f, 0.5f};
    }
}

// Positions of the channels when the file does not say: the order WAV, AIFF and FLAC use,
// or Vorbis' own order in Ogg files.
std::vector<int> DefaultPositions(int channels, bool vorbisOrder) {
    using P = std::vector<int>;
    const int L = SF_CHANNEL_MAP_FRONT_LEFT;
    const int R = SF_CHANNEL_MAP_FRONT_RIGHT;
    const int C = SF_CHANNEL_MAP_FRONT_CENTER;
    const int LFE = SF_CHANNEL_MAP_LFE;
    const int BL = SF_CHANNEL_MAP_REAR_LEFT;
    const int BR = SF_CHANNEL_MAP_REAR_RIGHT;
    const int BC = SF_CHANNEL_MAP_REAR_CENTER;
    const int SL = SF_CHANNEL_MAP_SIDE_LEFT;
    const int SR = SF_CHANNEL_MAP_SIDE_RIGHT;
    P positions;
    // Only 3 to 8 channels have a known layout; one or two never reach this, since Mixer returns
    // before asking, and other counts get INVALID, which StereoGains spreads evenly.
    switch (channels) {
    case 3:
        positions = vorbisOrder ? P{L, C, R} : P{L, R, C};
        break;
    case 4:
        positions = P{L, R, BL, BR};
        break;
    case 5:
        positions = vorbisOrder ? P{L, C, R, BL, BR} : P{L, R, C, BL, BR};
        break;
    case 6:
        positions = vorbisOrder ? P{L, C, R, BL, BR, LFE} : P{L, R, C, LFE, BL, BR};
        break;
    case 7:
        positions = vorbisOrder ? P{L, C, R, SL, SR, BC, LFE} : P{L, R, C, LFE, BC, SL, SR};
        break;
    case 8:
        positions = vorbisOrder ? P{L, C, R, SL, SR, BL, BR, LFE} : P{L, R, C, LFE, BL, BR, SL, SR};
        break;
    default:
        positions.assign(static_cast<std::size_t>(channels), SF_CHANNEL_MAP_INVALID);
        break;
    }
    return positions;
}

// Mixes interleaved frames of the input's channels down to the output's one or two.
class Mixer {
public:
    // Gains are worked out only for more than two inputs; Mix handles one or two channels without
    // them.
    Mixer(SNDFILE* file, const SF_INFO& info, int outputChannels)
        : inputChannels_(info.channels), outputChannels_(outputChannels) {
        const auto count = static_cast<std::size_t>(inputChannels_);
        if (inputChannels_ <= 2) {
            return; // one or two channels: copied, or averaged for mono
        }
        std::vector<int> positions(count);
        // The file's own channel map is used when libsndfile has one; otherwise the default order
        // for the container.
        if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, positions.data(),
                       static_cast<int>(positions.size() * sizeof(int))) != SF_TRUE) {
            // Only an Ogg container takes the Vorbis order; every other type takes the WAV order.
            positions = DefaultPositions(inputChannels_, (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG);
        }
        gains_.resize(count);
        std::array<float, 2> sums{};
        // The sums per side feed the scaling below.
        for (std::size_t k = 0; k < count; ++k) {
            gains_[k] = StereoGains(positions[k]);
            sums[0] += gains_[k][0];
            sums[1] += gains_[k][1];
        }
        // Scaled so that the same full-scale signal in every channel stays at full scale.
        for (auto& gain : gains_) {
            // For 5.1 in WAV order, left sums to 1 + 0.7071 + 0.7071 = 2.4142, so L becomes 0.4142
            // and C and BL 0.2929 each, and the same sample s in all of them gives s on the left.
            // A side no channel reaches keeps its zero gains instead of dividing by zero.
            for (int side = 0; side < 2; ++side) {
                gain[static_cast<std::size_t>(side)] /=
                    sums[static_cast<std::size_t>(side)] > 0 ? sums[static_cast<std::size_t>(side)] : 1.0f;
            }
        }
    }

    // `out` receives frames × outputChannels samples.
    void Mix(const float* in, std::size_t frames, float* out) const {
        // `in` holds frames × inputChannels_ interleaved samples.
        const auto inputs = static_cast<std::size_t>(inputChannels_);
        for (std::size_t f = 0; f < frames; ++f) {
            const float* frame = in + f * inputs;
            float left = 0.0f;
            float right = 0.0f;
            // Mono input is copied to both sides and stereo passes through; more channels are
            // summed with their gains.
            if (inputs == 1) {
                left = right = frame[0];
            } else if (inputs == 2) {
                left = frame[0];
                right = frame[1];
            } else {
                for (std::size_t k = 0; k < inputs; ++k) {
                    left += frame[k] * gains_[k][0];
                    right += frame[k] * gains_[k][1];
                }
            }
            if (outputChannels_ == 1) {
                // Mono input stays as it is; anything else is the average of both sides, so stereo
                // 0.8 and 0.2 gives 0.5.
                out[f] = inputs == 1 ? frame[0] : 0.5f * (left + right);
            } else {
                out[2 * f] = left;
                out[2 * f + 1] = right;
            }
        }
    }

private:
    int inputChannels_;
    int outputChannels_;
    std::vector<std::array<float, 2>> gains_;
};

// Lets a unique_ptr free the soxr resampler.
struct SoxrDeleter {
    void operator()(soxr* resampler) const { soxr_delete(resampler); }
};

// libvorbis' encoder state for one stream.
class VorbisEncoder {
public:
    // Sets up VBR encoding at `quality`, which Run has already checked with QualityProblem.
    VorbisEncoder(int channels, std::uint32_t rate, float quality) {
        vorbis_info_init(&info_);
        if (vorbis_encode_init_vbr(&info_, channels, static_cast<long>(rate), quality) != 0) {
            // A throwing constructor never runs its destructor, so the info is cleared here before
            // failing.
            vorbis_info_clear(&info_);
            Fail("can't be encoded at " + std::to_string(rate) + " Hz");
        }
        // The analysis and block states are set up only once the encoder accepts the setting; the
        // destructor clears them in reverse order.
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
    }
    ~VorbisEncoder() {
        vorbis_block_clear(&block_);
        vorbis_dsp_clear(&dsp_);
        vorbis_info_clear(&info_);
    }
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;

    // Public, so that Run and Drain can pass the states straight to libvorbis.
    vorbis_info info_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
};

// A quality as "0.6", with a point in every locale.
std::string QualityText(float quality) {
    // Built from integer tenths rather than printf, whose decimal separator follows the locale:
    // 0.6 gives "0.6", -1.0 gives "-1.0".
    const int tenths = static_cast<int>(std::lround(quality * 10.0f));
    return (tenths < 0 ? "-" : "") + std::to_string(std::abs(tenths) / 10) + "." +
           std::to_string(std::abs(tenths) % 10);
}

std::string SettingText(int channels, std::uint32_t rate, float quality) {
    // For example "stereo, 48000 Hz, quality 0.6".
    return std::string(channels == 1 ? "mono" : "stereo") + ", " + std::to_string(rate) + " Hz, quality " +
           QualityText(quality);
}

// A temporary file beside the target, removed again unless it was moved into place.
class TemporaryFile {
public:
    // Only the path is kept: the descriptor from CreateTemporaryBeside is closed at once, and the
    // file is reopened by path through a stream.
    explicit TemporaryFile(const fs::path& target) {
        const TemporaryBeside created = CreateTemporaryBeside(target);
        if (created.fd < 0) {
            Fail("can't be converted: the folder " + target.parent_path().string() +
                 " can't be written to (" + std::strerror(created.error) + ")");
        }
        ::close(created.fd);
        path_ = created.path;
    }
    ~TemporaryFile() {
        // Errors are ignored, since this also runs while a failure unwinds.
        if (!path_.empty()) {
            std::error_code error;
            fs::remove(path_, error);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const fs::path& Path() const { return path_; }
    // Called once the file has its final name, so the destructor removes nothing.
    void Release() { path_.clear(); }

private:
    fs::path path_;
};

// With `replace`, rename swaps the new file in over any existing target in one step; otherwise the
// target only ever appears complete, and a target that already exists is reported as such.
void MoveIntoPlace(TemporaryFile& file, const fs::path& target, bool replace) {
    if (replace) {
        std::error_code error;
        fs::rename(file.Path(), target, error);
        if (error) {
            Fail("can't be saved as " + target.string() + ": " + error.message());
        }
    } else {
        // A link fails rather than replace a file that appeared meanwhile.
        if (::link(file.Path().c_str(), target.c_str()) != 0) {
            const int error = errno;
            Fail(error == EEXIST ? target.string() + " already exists"
                                 : "can't be saved as " + target.string() + ": " + std::strerror(error));
        }
        // The target already holds the data under its own name, so a failure to remove the
        // temporary name is ignored.
        std::error_code ignored;
        fs::remove(file.Path(), ignored);
    }
    // Released before the folder is synced, so the destructor never touches the name now in use.
    file.Release();
    SyncFolderOf(target);
}

// Refuses samples that are not numbers and clips those beyond full scale, as a player does;
// true when something was clipped.
bool LimitSamples(float* samples, std::size_t count) {
    // Runs on the decoded input before mixing; any NaN or infinity fails the whole conversion,
    // while 1.2 becomes 1.0 and -3.0 becomes -1.0.
    bool clipped = false;
    for (std::size_t k = 0; k < count; ++k) {
        const float sample = samples[k];
        if (std::isnan(sample)) {
            Fail("holds invalid samples (not a number)");
        }
        if (std::isinf(sample)) {
            Fail("holds invalid samples (infinite)");
        }
        if (sample > 1.0f || sample < -1.0f) {
            samples[k] = std::clamp(sample, -1.0f, 1.0f);
            clipped = true;
        }
    }
    return clipped;
}

// Files that store their samples as floating point: a sample beyond full scale is in the
// file itself. Decoded lossy formats overshoot a little on their own; that is not the file's.
bool StoresFloats(const SF_INFO& info) {
    // Only the 32- and 64-bit float subtypes count.
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

// One conversion: Run drives every step, and encoded_ and lastGranule_ are shared by its encode
// step and Drain. It holds references to the caller's arguments, so it must not outlive them;
// ConvertToWem makes it and runs it in one expression.
class Conversion {
public:
    Conversion(const fs::path& source, const fs::path& target, const ConversionSettings& settings,
               const ConversionControl& control)
        : source_(source), target_(target), settings_(settings), control_(control) {}

    ConversionResult Run() {
        ConversionResult result;
        SF_INFO info{};
        // The source is opened and checked first, so an unreadable file fails before anything is
        // created in the target's folder.
        AudioSource audio = OpenAudio(source_, info);
        const SndfileHandle& file = audio.file;
        // Temporary files of conversions that were killed before they could remove them.
        RemoveStaleTemporaries(target_.has_parent_path() ? target_.parent_path() : fs::path("."));
        // Named from the tags while the libsndfile handle is open.
        result.trackName = NameFromTags(file.get(), source_);
        // One channel when mono is asked for, otherwise up to two: six channels give 2, one
        // channel stays 1.
        result.channels = settings_.mono ? 1 : std::min(info.channels, 2);
        const auto inputRate = static_cast<std::uint32_t>(info.samplerate);
        // 44100 and 48000 Hz stay as they are; any other rate, such as 22050 or 96000, becomes
        // 48000.
        result.sampleRate = inputRate == 44100 || inputRate == 48000 ? inputRate : kTargetRate;
        // An unset quality takes the mono or stereo default, and either is checked before the
        // encoder is made.
        result.quality =
            settings_.quality.value_or(result.channels == 1 ? kDefaultMonoQuality : kDefaultStereoQuality);
        if (const auto problem = QualityProblem(result.quality)) {
            Fail("can't be converted: " + *problem);
        }
        const int channels = result.channels;
        const auto outChannels = static_cast<std::size_t>(channels);

        VorbisEncoder encoder(channels, result.sampleRate, result.quality);
        StrippedSetup setup;
        {
            vorbis_comment comment;
            vorbis_comment_init(&comment);
            // The three headers come out in order: identification, comments, setup. The tap sees
            // them as 0 to 2 and audio packets as 3, and is not called when it is empty.
            ogg_packet headers[3];
            vorbis_analysis_headerout(&encoder.dsp_, &comment, &headers[0], &headers[1], &headers[2]);
            for (int k = 0; k < 3 && control_.packetTap; ++k) {
                control_.packetTap(k, {headers[k].packet, static_cast<std::size_t>(headers[k].bytes)});
            }
            try {
                // Only the setup header is stripped and kept; the comment struct is cleared on
                // both paths before leaving.
                setup = StripSetup({headers[2].packet, static_cast<std::size_t>(headers[2].bytes)}, channels);
            } catch (const SetupError& error) {
                vorbis_comment_clear(&comment);
                Fail("can't be converted with the setting " +
                     SettingText(channels, result.sampleRate, result.quality) +
                     ", which the game could not play: " + error.what());
            }
            vorbis_comment_clear(&comment);
        }

        // The writer spills its packets into this file; it is never released, so it is removed
        // when Run ends, whether it succeeds or fails.
        TemporaryFile spillFile(target_);
        std::fstream spill(spillFile.Path(),
                           std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
        if (!spill) {
            Fail("can't be converted: " + spillFile.Path().string() + " can't be written");
        }
        // The block sizes are passed as powers of two: a block size of 2048 gives 11.
        WemWriter writer(spill, channels, result.sampleRate, ilog2(vorbis_info_blocksize(&encoder.info_, 0)),
                         ilog2(vorbis_info_blocksize(&encoder.info_, 1)), std::move(setup));

        std::unique_ptr<soxr, SoxrDeleter> resampler;
        // Made only when the rate changes; with equal rates the frames go straight to the encoder.
        if (result.sampleRate != inputRate) {
            soxr_error_t error = nullptr;
            // Interleaved 32-bit floats both in and out, matching `mixed` and `resampled`.
            const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
            const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
            resampler.reset(soxr_create(inputRate, result.sampleRate, static_cast<unsigned>(channels), &error,
                                        &io, &quality, nullptr));
            if (error != nullptr || !resampler) {
                Fail("can't be resampled: " + std::string(error != nullptr ? error : "out of memory"));
            }
        }
        // Measures the mixed and resampled frames that are encoded, at the output rate.
        LoudnessMeter meter(channels, result.sampleRate);

        // One chunk of interleaved input: kChunkFrames × the file's channel count.
        std::vector<float> input(static_cast<std::size_t>(kChunkFrames * info.channels));
        std::vector<float> mixed(static_cast<std::size_t>(kChunkFrames) * outChannels);
        // Room for the resampler's output of one chunk, upsampling at most 48000/8000.
        std::vector<float> resampled(static_cast<std::size_t>(kChunkFrames) * 8 * outChannels);
        const Mixer mixer(file.get(), info, channels);
        ConversionProgress progress;
        // A length of 0 or SF_COUNT_MAX is treated as unknown and stored as 0.
        progress.framesTotal =
            info.frames > 0 && info.frames != SF_COUNT_MAX ? static_cast<std::uint64_t>(info.frames) : 0;
        // Progress is reported only when the permille changes: about a thousand calls at most,
        // besides the first and the last.
        std::uint64_t reportedPermille = 0;
        bool clipped = false;
        if (control_.progress) {
            control_.progress(progress);
        }

        // Meters the frames, copies them into libvorbis' per-channel buffers, counts them in
        // encoded_ and drains the packets that are ready.
        const auto encode = [&](const float* frames, std::size_t count) {
            StopIfCancelled(); // also between the resampler's pieces and at the final flush
            if (count == 0) {
                return;
            }
            meter.Add(frames, count);
            float** buffer = vorbis_analysis_buffer(&encoder.dsp_, static_cast<int>(count));
            for (std::size_t f = 0; f < count; ++f) {
                for (std::size_t c = 0; c < outChannels; ++c) {
                    // Deinterleaves: in stereo, frame f is at frames[2f] and frames[2f + 1].
                    buffer[c][f] = frames[f * outChannels + c];
                }
            }
            vorbis_analysis_wrote(&encoder.dsp_, static_cast<int>(count));
            encoded_ += count;
            Drain(encoder, writer);
        };
        // With a resampler, feeds `count` frames to soxr piece by piece, or with `last` flushes
        // what soxr still holds until it yields nothing.
        const auto resample = [&](const float* frames, std::size_t count, bool last) {
            if (!resampler) {
                encode(frames, count);
                return;
            }
            std::size_t used = 0;
            do {
                std::size_t taken = 0;
                std::size_t made = 0;
                // Room is counted in frames, not samples.
                const std::size_t room = resampled.size() / outChannels;
                soxr_error_t error =
                    last ? soxr_process(resampler.get(), nullptr, 0, nullptr, resampled.data(), room, &made)
                         : soxr_process(resampler.get(), frames + used * outChannels, count - used, &taken,
                                        resampled.data(), room, &made);
                if (error != nullptr) {
                    Fail("can't be resampled: " + std::string(error));
                }
                // Each pass's output is encoded at once, so the one `resampled` buffer can be
                // reused until all input is taken.
                used += taken;
                encode(resampled.data(), made);
                // A very low input rate gives millions of output frames per input chunk:
                // stopping is checked per output chunk too.
                StopIfCancelled();
                if (last && made == 0) {
                    break;
                }
            } while (last || used < count);
        };

        while (true) {
            StopIfCancelled();
            // Returns up to kChunkFrames frames; a short read is the end of the data, and 0 or a
            // negative count ends the loop, with errors checked after it through sf_error.
            const sf_count_t got = sf_readf_float(file.get(), input.data(), kChunkFrames);
            if (got <= 0) {
                break;
            }
            // LimitSamples is written first so that it runs on every chunk; with `clipped ||`
            // first, the short-circuit would skip it once clipping had been seen.
            clipped = LimitSamples(input.data(), static_cast<std::size_t>(got * info.channels)) || clipped;
            mixer.Mix(input.data(), static_cast<std::size_t>(got), mixed.data());
            resample(mixed.data(), static_cast<std::size_t>(got), false);
            // Counts input frames at the input rate, the unit of framesTotal and of the stated
            // length.
            progress.framesRead += static_cast<std::uint64_t>(got);
            if (control_.progress) {
                const auto permille = static_cast<std::uint64_t>(progress.Fraction() * 1000);
                if (permille != reportedPermille) {
                    reportedPermille = permille;
                    control_.progress(progress);
                }
            }
        }
        // A file cut short (a download stopped, a damaged copy) decodes up to the cut; it is
        // refused rather than converted into part of a song.
        const ContainerFacts& facts = audio.facts;
        // An MP3 stating 1000 frames of 1152 samples states 1,152,000 with a slack of 4608:
        // reading 1,148,000 passes, reading 1,140,000 fails.
        const bool shortOfStated =
            facts.statedFrames && progress.framesRead + facts.slackFrames < *facts.statedFrames;
        // A read error, a length short of what the header states, or an Ogg stream without its
        // final page all give the same ends-early message.
        if (sf_error(file.get()) != SF_ERR_NO_ERROR || shortOfStated || !facts.streamEnds) {
            FailEndsEarly(progress.framesRead, facts.statedFrames, inputRate);
        }
        // Reached only once the length checks passed, so a file stating no length and holding
        // nothing ends here.
        if (progress.framesRead == 0) {
            Fail("holds no audio");
        }
        // Clipping is counted for every file, but only a float-stored one is warned about.
        if (clipped && StoresFloats(info)) {
            result.warning = "goes beyond full scale: its loudest parts were clipped";
        }
        // The resampler is flushed only after the last input, so its delayed tail frames reach the
        // encoder.
        if (resampler) {
            resample(nullptr, 0, true);
        }
        // Writing 0 frames tells libvorbis the stream has ended; Drain then collects the final
        // packets.
        vorbis_analysis_wrote(&encoder.dsp_, 0);
        Drain(encoder, writer);
        // The last packet's granule position must equal the frames handed to the encoder; any
        // difference fails before a file is written.
        if (lastGranule_ != static_cast<std::int64_t>(encoded_)) {
            Fail("can't be converted: the encoder's length differs from the input's");
        }

        // The finished file goes into a second temporary, so the target only receives a complete
        // file.
        TemporaryFile wem(target_);
        {
            std::ofstream out(wem.Path(), std::ios::binary | std::ios::trunc);
            try {
                writer.Finish(encoded_, out);
            } catch (const std::runtime_error& error) {
                Fail("can't be converted: " + std::string(error.what()));
            }
            // Closing before the check makes buffered write errors, such as a full disk, show in
            // the stream state.
            out.close();
            if (!out) {
                Fail("can't be saved: the disk may be full");
            }
        }
        // The result is filled in only after the file is in place, so a failure here returns no
        // loudness or length.
        MoveIntoPlace(wem, target_, control_.replace);

        result.loudness = meter.IntegratedLoudness();
        result.frames = encoded_;
        result.outcome = ConversionOutcome::Converted;
        if (control_.progress) {
            // The final report shows completion even when the stated total was larger than what
            // was read.
            progress.framesRead = std::max(progress.framesRead, progress.framesTotal);
            control_.progress(progress);
        }
        return result;
    }

private:
    // Floor of log2: 2048 gives 11, 2047 gives 10, and any value up to 1 gives 0.
    static int ilog2(long value) {
        int bits = 0;
        while ((1L << (bits + 1)) <= value) {
            ++bits;
        }
        return bits;
    }

    // Hands every packet libvorbis has ready to the writer.
    // A Cancel is seen within one block of libvorbis' work, not only between input chunks.
    void StopIfCancelled() const {
        // A relaxed load is enough, since the flag only asks for a stop; the throw unwinds through
        // the destructors, which remove the temporaries, and ConvertToWem turns it into a
        // Cancelled result.
        if (control_.cancel != nullptr && control_.cancel->load(std::memory_order_relaxed)) {
            throw ConversionCancelled{};
        }
    }

    // Takes every full block from libvorbis, analyses it and hands each packet, in order, to the
    // tap as index 3 and to the writer, recording each packet's granule position.
    void Drain(VorbisEncoder& encoder, WemWriter& writer) {
        while (vorbis_analysis_blockout(&encoder.dsp_, &encoder.block_) == 1) {
            StopIfCancelled();
            vorbis_analysis(&encoder.block_, nullptr);
            vorbis_bitrate_addblock(&encoder.block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&encoder.dsp_, &packet) == 1) {
                if (control_.packetTap) {
                    control_.packetTap(3, {packet.packet, static_cast<std::size_t>(packet.bytes)});
                }
                try {
                    writer.AddPacket(packet.packet, static_cast<std::size_t>(packet.bytes));
                } catch (const std::runtime_error& error) {
                    Fail("can't be converted: " + std::string(error.what()));
                }
                lastGranule_ = packet.granulepos;
            }
        }
    }

    // References to the caller's objects; they must live as long as the Conversion.
    const fs::path& source_;
    const fs::path& target_;
    const ConversionSettings& settings_;
    const ConversionControl& control_;
    // Frames handed to libvorbis, counted at the output rate.
    std::uint64_t encoded_ = 0;
    // The granule position of the most recent packet, compared with encoded_ at the end of Run.
    std::int64_t lastGranule_ = 0;
};

} // namespace

bool HasAudioExtension(const fs::path& path) {
    // The extension includes its dot, which is erased; a name without an extension is never audio.
    std::string extension = path.extension().string();
    if (extension.empty()) {
        return false;
    }
    extension.erase(0, 1);
    // In ASCII: in a Turkish locale tolower('I') is not 'i'.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // "song.MP3" becomes "mp3" before it is looked up in kAudioExtensions.
    return std::find(std::begin(kAudioExtensions), std::end(kAudioExtensions), extension) !=
           std::end(kAudioExtensions);
}

std::optional<std::string> QualityProblem(float quality) {
    const float tenths = quality * 10.0f;
    // Only whole tenths from 0.0 to 1.0 pass, within 0.001 of a tenth: 0.3f gives 3.0000001 and
    // passes, 0.65 gives 6.5 and fails, and NaN fails because every comparison with it is false.
    if (!(quality >= 0.0f && quality <= 1.0f) || std::fabs(tenths - std::round(tenths)) > 1e-3f) {
        return "the quality must be one of 0.0, 0.1, ... 1.0";
    }
    return std::nullopt;
}

ConversionResult ConvertToWem(const fs::path& source, const fs::path& target,
                              const ConversionSettings& settings, const ConversionControl& control) {
    // Every way out of a conversion becomes a result: a cancel gives the Cancelled outcome without
    // a message, while failures give a message; bad_alloc is caught before the general
    // std::exception.
    try {
        return Conversion(source, target, settings, control).Run();
    } catch (const ConversionCancelled&) {
        ConversionResult result;
        result.outcome = ConversionOutcome::Cancelled;
        return result;
    } catch (const ConversionError& error) {
        ConversionResult result;
        result.message = error.text;
        return result;
    } catch (const std::bad_alloc&) {
        ConversionResult result;
        result.message = "can't be converted: out of memory";
        return result;
    } catch (const std::exception& error) {
        ConversionResult result;
        result.message = "can't be converted: " + std::string(error.what());
        return result;
    }
}

// Opens the file only to read its tags; a file that can't be opened as audio falls back to its
// name without the extension.
std::string AudioTrackName(const fs::path& source) {
    try {
        SF_INFO info{};
        const AudioSource audio = OpenAudio(source, info);
        return NameFromTags(audio.file.get(), source);
    } catch (const ConversionError&) {
        return source.stem().string();
    }
}

// Returns the text a conversion would fail with on opening, or "holds no audio" for a file of zero
// frames; an unknown length is not refused here.
std::optional<std::string> AudioReadProblem(const fs::path& source) {
    try {
        SF_INFO info{};
        const AudioSource audio = OpenAudio(source, info);
        if (info.frames == 0) {
            return "holds no audio";
        }
        return std::nullopt;
    } catch (const ConversionError& error) {
        return error.text;
    }
}

// SHA-256 of every byte of the file, given as hex; a cancel is checked before each 64 KiB read and
// gives the Cancelled outcome without a digest.
SourceFingerprint FingerprintSource(const fs::path& source, const ConversionControl& control) {
    SourceFingerprint result;
    try {
        const FileDescriptor fd = OpenSource(source);
        struct stat status {};
        ConversionProgress progress;
        if (::fstat(fd.Get(), &status) == 0) {
            // At least 1, so the total is never zero, even for an empty file.
            progress.bytesTotal = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 1));
        }
        Sha256 bytes;
        std::vector<std::uint8_t> piece(kFingerprintPiece);
        for (;;) {
            if (control.cancel != nullptr && control.cancel->load(std::memory_order_relaxed)) {
                result.outcome = ConversionOutcome::Cancelled;
                return result;
            }
            // read moves the file offset, unlike the pread of the container check; a read
            // interrupted by a signal is simply retried.
            const ssize_t got = ::read(fd.Get(), piece.data(), piece.size());
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                Fail("can't be read: " + std::string(std::strerror(errno)));
            }
            if (got == 0) {
                break;
            }
            bytes.Add({piece.data(), static_cast<std::size_t>(got)});
            progress.bytesRead += static_cast<std::uint64_t>(got);
            if (control.progress) {
                control.progress(progress);
            }
        }
        result.digest = bytes.HexDigest();
        result.outcome = ConversionOutcome::Converted;
    } catch (const ConversionError& error) {
        result.message = error.text;
    }
    return result;
}

std::string ConversionSettingsText(const ConversionSettings& settings) {
    // For example "wem-v1 stereo q0.6"; an unset quality gives "q-1.0", which no valid quality
    // gives, so default-quality output is named apart from an explicit one.
    return std::string("wem-v1 ") + (settings.mono ? "mono" : "stereo") + " q" +
           QualityText(settings.quality.value_or(-1.0f));
}

std::string ConvertedFileName(const std::string& fingerprint, const ConversionSettings& settings) {
    // Equal source bytes with equal settings give the same name; changing either gives another.
    const std::string text = ConversionSettingsText(settings) + " " + fingerprint;
    Sha256 name;
    name.Add({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    // The first 32 hex digits (128 bits) of the hash make the file name.
    return name.HexDigest().substr(0, 32) + ".wem";
}

std::optional<std::string> ConvertedFileName(const fs::path& source, const ConversionSettings& settings) {
    const SourceFingerprint fingerprint = FingerprintSource(source);
    // No name when the source can't be read; this call passes no cancel flag.
    if (fingerprint.outcome != ConversionOutcome::Converted) {
        return std::nullopt;
    }
    return ConvertedFileName(fingerprint.digest, settings);
}
