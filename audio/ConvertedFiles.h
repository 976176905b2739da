#pragma once

#include "audio/AudioConverter.h"

#include <filesystem>

// The folder of converted files (the window: its data folder + "converted/"; the packer:
// the same folder found through the XDG variables). Each converted WEM is named by
// ConvertedFileName and has a small companion file with what proves it is the file that was
// made (settings, source fingerprint, size and hash) and the loudness measured while it was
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

// True when `wem` has the companion of a converted file and plainly is no longer the file
// that was made: its size differs from the recorded one, or the companion proves nothing.
// Cheap (no hashing), for lists of many tracks; ConvertToFolder makes the full check.
bool ConvertedCopyChanged(const std::filesystem::path& wem);
