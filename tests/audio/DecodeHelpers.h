#pragma once

// Shared by the decoder tests: whole-file decodes and the real files of the shared corpus.

#include "audio/WemDecoder.h"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#ifndef WAVELORE_WEM_CORPUS_DIR
#error "WAVELORE_WEM_CORPUS_DIR must name the wem-corpus folder"
#endif

inline std::filesystem::path CorpusFile(const std::string& name) {
    return std::filesystem::path(WAVELORE_WEM_CORPUS_DIR) / name;
}

// Everything the decoder gives, interleaved, read in blocks of `blockFrames`.
inline std::vector<float> ReadAll(WemDecoder& decoder, std::size_t blockFrames = 1000) {
    std::vector<float> samples;
    std::vector<float> block(blockFrames * static_cast<std::size_t>(decoder.Channels()));
    while (const std::size_t frames = decoder.Read(block.data(), blockFrames)) {
        samples.insert(samples.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(frames * decoder.Channels()));
    }
    return samples;
}

// A decoder over bytes in memory, as if they were a whole file.
inline WemDecoder DecodeBytes(const std::vector<std::uint8_t>& bytes) {
    WemDecoder decoder;
    decoder.Open(std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end())), bytes.size());
    return decoder;
}
