#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Converting ordinary audio files (WAV, AIFF, FLAC, MP3, Ogg Vorbis, Opus) to Wwise Vorbis
// WEM files the games play. Qt-free: the window and the command-line packer both use it,
// each on its own worker threads (one conversion per thread; conversions share nothing).

// Qualities whose setups also occur in files Wwise itself wrote.
inline constexpr float kDefaultStereoQuality = 0.6f;
inline constexpr float kDefaultMonoQuality = 0.9f;

struct ConversionSettings {
    bool mono = false;            // mix down to one channel; otherwise stereo (mono inputs stay mono)
    std::optional<float> quality; // 0.0 to 1.0 in steps of 0.1; none: the default for the channel count
};

// Extensions of the audio files Wavelore offers to convert (lowercase, without the dot).
inline constexpr std::string_view kAudioExtensions[] = {"wav", "flac", "mp3", "ogg", "opus", "aif", "aiff"};

// True when the file name ends in one of kAudioExtensions, in any case.
bool HasAudioExtension(const std::filesystem::path& path);

// Why `quality` cannot be used, or none when it is one of the offered steps (0.0, 0.1, ... 1.0).
std::optional<std::string> QualityProblem(float quality);

// What the progress callback receives, from the converting thread. A conversion into the
// folder of converted files first reads the whole source to name its copy (bytesRead of
// bytesTotal), then converts it (framesRead of framesTotal).
struct ConversionProgress {
    std::uint64_t framesRead = 0;
    std::uint64_t framesTotal = 0; // what the file's header announces; 0 when it does not say
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesTotal = 0; // 0: the source is not read beforehand
    double Fraction() const {
        // Reading takes a small part of the time converting takes.
        constexpr double kReadingShare = 0.05;
        const auto part = [](std::uint64_t done, std::uint64_t total) {
            return total == 0 ? 0.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
        };
        if (bytesTotal == 0) {
            return part(framesRead, framesTotal);
        }
        return kReadingShare * part(bytesRead, bytesTotal) +
               (1.0 - kReadingShare) * part(framesRead, framesTotal);
    }
};

struct ConversionControl {
    const std::atomic<bool>* cancel = nullptr; // checked between chunks of a few thousand frames or 64 KiB
    std::function<void(const ConversionProgress&)> progress;
    // Sees libvorbis' own packets before they are rewritten: the three headers (kind 0, 1, 2),
    // then every audio packet (kind 3) in order. For checks that decode them independently.
    std::function<void(int kind, std::span<const std::uint8_t> packet)> packetTap;
    // An existing file at the target is replaced only when this is set; otherwise the
    // conversion fails and leaves it alone.
    bool replace = false;
};

enum class ConversionOutcome { Converted, Cancelled, Failed };

struct ConversionResult {
    ConversionOutcome outcome = ConversionOutcome::Failed;
    std::string message;          // why it failed, as a sentence about the file (without its name)
    std::string trackName;        // from the tags; see AudioTrackName
    int channels = 0;             // of the WEM: 1 or 2
    std::uint32_t sampleRate = 0; // of the WEM: 44100 or 48000
    std::uint64_t frames = 0;     // the WEM's length in frames
    float quality = 0.0f;
    // Integrated loudness (EBU R128) of what was encoded, in LUFS; none for silence.
    std::optional<double> loudness;
    // Something the user should know about a converted file, as a sentence about it
    // (without its name); empty when there is nothing.
    std::string warning;
};

// Why a file is refused when nothing in it looks like audio Wavelore knows (without the
// file's name). Other reasons name what is wrong with a file that is audio.
inline constexpr std::string_view kNotAudioProblem =
    "is not an audio file Wavelore can read (WAV, AIFF, FLAC, MP3, Ogg Vorbis or Opus)";

// Converts `source` to a WEM file at `target`. The file appears only once complete (it grows
// in a temporary file beside the target); memory use does not grow with the track's length.
// Never throws for a problem with the input or the output: those come back as Failed.
ConversionResult ConvertToWem(const std::filesystem::path& source, const std::filesystem::path& target,
                              const ConversionSettings& settings, const ConversionControl& control = {});

// The name a new track from this file gets: "Artist – Title" when the tags hold both, the
// title alone, else the file name without its extension.
std::string AudioTrackName(const std::filesystem::path& source);

// Why `source` cannot be read as audio, or none when it can (only the header is read).
std::optional<std::string> AudioReadProblem(const std::filesystem::path& source);

// The source's fingerprint: a hash of all its bytes, read in 64 KiB pieces. Between pieces
// it reports bytesRead and bytesTotal through `control.progress` and stops when
// `control.cancel` is set (Cancelled).
struct SourceFingerprint {
    ConversionOutcome outcome = ConversionOutcome::Failed;
    std::string digest;  // 64 hex digits, when Converted (read to its end)
    std::string message; // why it failed, as in ConversionResult
};
SourceFingerprint FingerprintSource(const std::filesystem::path& source,
                                    const ConversionControl& control = {});

// The settings and the version of the converter as text, the same in every locale: a change
// to what the converter writes must not find files an earlier one made.
std::string ConversionSettingsText(const ConversionSettings& settings);

// File name for the converted copy of a source of `fingerprint` with `settings` in a folder of
// converted files: the same song converted again finds its earlier copy, and two songs never
// share one.
std::string ConvertedFileName(const std::string& fingerprint, const ConversionSettings& settings);
// The same from the source itself (reads the whole file); none when it cannot be read.
std::optional<std::string> ConvertedFileName(const std::filesystem::path& source,
                                             const ConversionSettings& settings);
