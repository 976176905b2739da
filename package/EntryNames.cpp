/*
 * Gives each track a package entry name that no other entry matches under case folding. Free file
 * names are claimed first in a set of folded names. Each track that clashes then tries numbered
 * variants until one is free.
 */
#include "package/EntryNames.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

std::string FoldedEntryName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        // Only ASCII A to Z change; bytes of multibyte UTF-8 characters pass through untouched.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

std::string NumberedEntryName(const std::string& name, int number) {
    const fs::path own(name);
    std::string numbered = own.stem().string();
    numbered += " (";
    numbered += std::to_string(number);
    numbered += ")";
    numbered += own.extension().string();
    return numbered;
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
    // Example: "a.wem", "A.wem", "a (2).wem". The first pass keeps "a.wem" and "a (2).wem".
    // "A.wem" then tries "A (2).wem", whose folded name is taken, and ends as "A (3).wem".
    for (const std::size_t k : renamed) {
        for (int number = 2;; ++number) {
            std::string candidate = NumberedEntryName(names[k], number);
            if (used.insert(FoldedEntryName(candidate)).second) {
                names[k] = std::move(candidate);
                break;
            }
        }
    }
    return names;
}
