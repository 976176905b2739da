#pragma once

#include "audio/AudioConverter.h"

#include <filesystem>

// The folder of converted files (the window: its data folder + "converted/"; the packer:
// the same folder found through the XDG variables). Each converted WEM is named by
// ConvertedFileName and has a small companion file with the loudness measured while it was
// made, so that adding the same song again costs one read of its bytes and no conversion.

struct ConvertedTrack {
    ConversionResult result;       // outcome, message, name from the tags, loudness, format
    std::filesystem::path wemPath; // the converted file in the folder, when converted or reused
    bool reused = false;           // found in the folder, not converted now
};

// Finds `source`'s converted copy with `settings` in `folder`, or converts it there (creating
// the folder if needed). A copy without its companion file is made again. Safe to call for
// the same source from several threads at once.
ConvertedTrack ConvertToFolder(const std::filesystem::path& source, const std::filesystem::path& folder,
                               const ConversionSettings& settings, const ConversionControl& control = {});
