#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What an audio file's container says about itself, read straight from its bytes rather than
// through the decoder: libsndfile quietly shortens a WAV whose data ends before its header
// says, and decodes a cut FLAC, MP3 or Ogg stream up to the cut without complaint. Knowing
// the stated length (or, for Ogg, whether the stream's last page is there) lets the converter
// refuse a damaged or half-downloaded file instead of converting part of a song.

enum class AudioContainer { Unknown, Wav, Aiff, Flac, Ogg, Mp3 };

struct ContainerFacts {
    AudioContainer kind = AudioContainer::Unknown;
    // The length in frames the header states; none when it states none (streamed WAV sizes,
    // MP3 without a Xing or Info frame, Ogg).
    std::optional<std::uint64_t> statedFrames;
    // Frames a decoder may rightly leave out of the stated length (MP3 encoder delay and
    // padding, which gapless decoding removes).
    std::uint64_t slackFrames = 0;
    // Ogg: the last page of the stream is complete and marks its end. True for other kinds.
    bool streamEnds = true;
};

// Inspects the open file `fd` (read with pread: its offset does not move). Unknown when the
// bytes match none of the containers Wavelore converts.
ContainerFacts InspectContainer(int fd);

// "WAV", "AIFF", "FLAC", "Ogg", "MP3"; empty for Unknown.
std::string ContainerName(AudioContainer kind);
