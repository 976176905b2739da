#include "audio/AudioContainer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The most of a file's start that is read to find its header.
constexpr std::size_t kHeadBytes = std::size_t{64} * 1024;
// The most of its end searched for the last Ogg page: a page holds at most
// 27 + 255 + 255 * 255 bytes, so a complete last page always lies inside.
constexpr std::size_t kOggTailBytes = std::size_t{128} * 1024;

std::vector<std::uint8_t> ReadAt(int fd, std::uint64_t offset, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

bool Tag(const std::vector<std::uint8_t>& b, std::size_t at, const char* tag) {
    const std::size_t length = std::strlen(tag);
    return at + length <= b.size() && std::memcmp(b.data() + at, tag, length) == 0;
}

std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Le16(b, at) | Le16(b, at + 2) << 16;
}
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Where the audio starts after an ID3v2 tag (MP3 files have one, and some FLAC files too).
std::size_t SkipId3(const std::vector<std::uint8_t>& b) {
    if (!Tag(b, 0, "ID3") || b.size() < 10) {
        return 0;
    }
    // A "syncsafe" size: four bytes of seven bits each; a footer adds ten bytes.
    const std::size_t size = (b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F);
    return 10 + size + ((b[5] & 0x10) != 0 ? 10 : 0);
}

void InspectWav(const std::vector<std::uint8_t>& b, ContainerFacts& facts) {
    std::uint32_t blockAlign = 0;
    // Chunks: id, little-endian size, data padded to an even length.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = Le32(b, at + 4);
        if (Tag(b, at, "fmt ") && at + 8 + 14 <= b.size()) {
            blockAlign = Le16(b, at + 8 + 12); // nBlockAlign: bytes per frame
        } else if (Tag(b, at, "data")) {
            // 0 and 0xFFFFFFFF are what writers put there while streaming: no length stated.
            if (blockAlign > 0 && size != 0 && size != 0xFFFFFFFF) {
                facts.statedFrames = size / blockAlign;
            }
            return;
        }
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
}

void InspectAiff(const std::vector<std::uint8_t>& b, ContainerFacts& facts) {
    // Chunks: id, big-endian size, data padded to an even length. COMM holds the channel
    // count (2 bytes), then the number of sample frames (4 bytes).
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = Be32(b, at + 4);
        if (Tag(b, at, "COMM") && at + 8 + 6 <= b.size()) {
            facts.statedFrames = Be32(b, at + 8 + 2);
            return;
        }
        at += 8 + static_cast<std::size_t>(size) + (size & 1);
    }
}

void InspectFlac(const std::vector<std::uint8_t>& b, std::size_t start, ContainerFacts& facts) {
    // The first metadata block is STREAMINFO (type 0, 34 bytes); its bytes 10 to 17 hold the
    // rate (20 bits), channels (3), bits per sample (5) and the total samples (36; 0: unknown).
    const std::size_t info = start + 4 + 4;
    if (info + 18 > b.size() || (b[start + 4] & 0x7F) != 0) {
        return;
    }
    const std::uint64_t total = static_cast<std::uint64_t>(b[info + 13] & 0x0F) << 32 | Be32(b, info + 14);
    if (total > 0) {
        facts.statedFrames = total;
    }
}

bool IsMp3FrameStart(const std::vector<std::uint8_t>& b, std::size_t at) {
    // Frame sync (11 bits), a known version, layer III, a bit rate that is not "bad".
    return at + 4 <= b.size() && b[at] == 0xFF && (b[at + 1] & 0xE0) == 0xE0 && ((b[at + 1] >> 3) & 3) != 1 &&
           ((b[at + 1] >> 1) & 3) == 1 && (b[at + 2] >> 4) != 0x0F;
}

void InspectMp3(const std::vector<std::uint8_t>& b, std::size_t at, ContainerFacts& facts) {
    // The first frame may be a Xing ("Xing" for VBR, "Info" for CBR) frame after the side
    // information, whose flags say whether a frame count follows.
    const bool mpeg1 = ((b[at + 1] >> 3) & 3) == 3;
    const bool mono = (b[at + 3] >> 6) == 3;
    const std::size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const std::size_t xing = at + 4 + sideInfo;
    if (!(Tag(b, xing, "Xing") || Tag(b, xing, "Info")) || xing + 12 > b.size()) {
        return;
    }
    if ((Be32(b, xing + 4) & 1) == 0) {
        return;
    }
    const std::uint64_t samplesPerFrame = mpeg1 ? 1152 : 576;
    facts.statedFrames = Be32(b, xing + 8) * samplesPerFrame;
    // Gapless decoding drops the encoder's delay and padding and the decoder's own delay:
    // together less than four frames.
    facts.slackFrames = 4 * samplesPerFrame;
}

std::uint32_t OggCrc(const std::uint8_t* page, std::size_t length) {
    // CRC-32 with the polynomial 0x04C11DB7, not reflected, initial value 0, over the page
    // with its own checksum field (bytes 22 to 25) taken as zero.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) {
                r = (r & 0x80000000U) != 0 ? (r << 1) ^ 0x04C11DB7U : r << 1;
            }
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t k = 0; k < length; ++k) {
        const std::uint8_t byte = k >= 22 && k < 26 ? 0 : page[k];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

// True when the tail holds a complete, intact page with the end-of-stream flag.
bool OggStreamEnds(int fd, std::uint64_t fileSize) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kOggTailBytes));
    const std::vector<std::uint8_t> tail = ReadAt(fd, fileSize - count, count);
    for (std::size_t at = tail.size(); at-- > 0;) {
        // A page: "OggS", version 0, header type (4: end of stream), ..., segment count at 26,
        // the segment table, then the segments.
        if (!Tag(tail, at, "OggS") || at + 27 > tail.size() || tail[at + 4] != 0 ||
            (tail[at + 5] & 0x04) == 0) {
            continue;
        }
        const std::size_t segments = tail[at + 26];
        if (at + 27 + segments > tail.size()) {
            continue;
        }
        std::size_t length = 27 + segments;
        for (std::size_t k = 0; k < segments; ++k) {
            length += tail[at + 27 + k];
        }
        if (at + length <= tail.size() && OggCrc(tail.data() + at, length) == Le32(tail, at + 22)) {
            return true;
        }
    }
    return false;
}

} // namespace

ContainerFacts InspectContainer(int fd) {
    ContainerFacts facts;
    const std::vector<std::uint8_t> head = ReadAt(fd, 0, kHeadBytes);
    if (Tag(head, 0, "RIFF") && Tag(head, 8, "WAVE")) {
        facts.kind = AudioContainer::Wav;
        InspectWav(head, facts);
    } else if ((Tag(head, 0, "RF64") || Tag(head, 0, "BW64")) && Tag(head, 8, "WAVE")) {
        facts.kind = AudioContainer::Wav; // 64-bit sizes elsewhere: the decoder's length stands
    } else if (Tag(head, 0, "FORM") && (Tag(head, 8, "AIFF") || Tag(head, 8, "AIFC"))) {
        facts.kind = AudioContainer::Aiff;
        InspectAiff(head, facts);
    } else if (Tag(head, 0, "OggS")) {
        facts.kind = AudioContainer::Ogg;
        struct stat status {};
        facts.streamEnds =
            ::fstat(fd, &status) == 0 && OggStreamEnds(fd, static_cast<std::uint64_t>(status.st_size));
    } else {
        // After an ID3v2 tag (which may hold pictures larger than the head read first).
        const std::size_t start = SkipId3(head);
        const std::vector<std::uint8_t> body = start == 0 ? head : ReadAt(fd, start, kHeadBytes);
        if (Tag(body, 0, "fLaC")) {
            facts.kind = AudioContainer::Flac;
            InspectFlac(body, 0, facts);
        } else if (IsMp3FrameStart(body, 0)) {
            facts.kind = AudioContainer::Mp3;
            InspectMp3(body, 0, facts);
        } else if (start > 0) {
            facts.kind = AudioContainer::Mp3; // a tag, then something other than a clean frame
        }
    }
    return facts;
}

std::string ContainerName(AudioContainer kind) {
    switch (kind) {
    case AudioContainer::Wav:
        return "WAV";
    case AudioContainer::Aiff:
        return "AIFF";
    case AudioContainer::Flac:
        return "FLAC";
    case AudioContainer::Ogg:
        return "Ogg";
    case AudioContainer::Mp3:
        return "MP3";
    case AudioContainer::Unknown:
        break;
    }
    return {};
}
