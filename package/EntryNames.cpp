#include "package/EntryNames.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

std::string FoldedEntryName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

std::vector<std::string> TrackEntryNames(std::span<const ListEntry> tracks) {
    std::set<std::string> used;
    std::vector<std::string> names(tracks.size());
    std::vector<std::size_t> renamed;
    // Every name that is free keeps its place first, so a later file really called
    // "a (2).wem" is never pushed aside by a renamed earlier one.
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        names[k] = fs::path(tracks[k].FileName).filename().string();
        if (!used.insert(FoldedEntryName(names[k])).second) {
            renamed.push_back(k);
        }
    }
    for (const std::size_t k : renamed) {
        const fs::path own(names[k]);
        const std::string stem = own.stem().string();
        const std::string extension = own.extension().string();
        for (int number = 2;; ++number) {
            std::string candidate = stem + " (" + std::to_string(number) + ")" + extension;
            if (used.insert(FoldedEntryName(candidate)).second) {
                names[k] = std::move(candidate);
                break;
            }
        }
    }
    return names;
}
