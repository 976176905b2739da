#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

// Streaming decoder for Wwise Vorbis WEM files: the header through our WEM reader, standard
// Vorbis headers and packets rebuilt with the engine's codebook library (WemToVorbis.h), and
// libvorbis' synthesis functions. Memory stays flat in the track's length.
//
//     WemDecoder decoder = DecodeWem(path);
//     if (!decoder.Ok()) { report decoder.Error(); }
//     std::vector<float> block(4096 * decoder.Channels());
//     while (std::size_t frames = decoder.Read(block.data(), 4096)) { ... }
//     if (!decoder.Ok()) { the file is damaged after the frames already read }
//
// Exactly TotalFrames() frames come out of a sound file. A file that cannot be decoded is
// refused with a reason (Error()) and never turned into noise; a file damaged part of the way
// through gives the frames before the damage, then fails with the reason.
class WemDecoder {
public:
    WemDecoder();
    ~WemDecoder();
    WemDecoder(WemDecoder&&) noexcept;
    WemDecoder& operator=(WemDecoder&&) noexcept;

    // Opens the file and checks everything that can be checked before the audio: the header,
    // the codec, the setup and its books. False with Error() set when it cannot be decoded.
    bool Open(const std::string& path);
    // The same on a stream `length` bytes long (no file name, so no extension check).
    bool Open(std::unique_ptr<std::istream> stream, std::uint64_t length);

    // False once the file has been refused or found damaged; Error() says why.
    bool Ok() const;
    // Why the file cannot be decoded, in words for the user, e.g. "it holds Opus audio, not
    // Vorbis"; empty while Ok().
    const std::string& Error() const;

    int Channels() const;
    std::uint32_t SampleRate() const;
    // The file's length in frames: what a complete decode gives.
    std::uint64_t TotalFrames() const;
    // The frame the next Read starts at: frames handed out so far, or the seek target plus
    // those read since.
    std::uint64_t Position() const;

    // Decodes up to `maxFrames` frames into `out` (Channels() × maxFrames floats, interleaved,
    // nominally within ±1). Returns the number of frames written: fewer than asked only at the
    // end of the audio or when the file turns out damaged (then !Ok()); 0 when nothing is left.
    std::size_t Read(float* out, std::size_t maxFrames);
    // Decodes up to `maxFrames` frames without copying them: `channels` points at one array per
    // channel, valid until the next Read, ReadInPlace or Seek. Returns the number of frames;
    // fewer than asked whenever the decoder's current piece (a few hundred frames) ends, 0 when
    // nothing is left or the file turns out damaged (then !Ok()).
    std::size_t ReadInPlace(const float* const*& channels, std::size_t maxFrames);

    // Continues from `frame` (clamped to TotalFrames()). Uses the file's seek table when it has
    // one, else decodes from the start and skips. False when the decoder is not Ok().
    bool Seek(std::uint64_t frame);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Opens `path` for decoding; check Ok() on the result.
WemDecoder DecodeWem(const std::string& path);
