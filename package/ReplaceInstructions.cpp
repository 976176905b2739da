/*
 * Fills the installer's replace template for one station. The constructor finds the eight WVL
 * insertion points below Replaces and writes the station's identifiers into some of them. AddTrack
 * is then called once per track and appends that track's bank patch, radio track records, Track
 * references, event and bank registration at those same marks. Because the marks are found once
 * and every track appends to the same nodes, the order of AddTrack calls is the order of the
 * records in the written file. Far Cry 6 gets different event values, a stream element and an
 * extra memory node association.
 */
#include "package/ReplaceInstructions.h"

#include "package/Games.h"
#include "package/PackageError.h"
#include "package/SoundbankPatch.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace {

using Attributes = std::initializer_list<std::pair<const char*, std::string>>;

// Attributes go in the order given: the installer's format is read in that order too.
pugi::xml_node AppendElement(pugi::xml_node parent, const char* name, Attributes attributes) {
    pugi::xml_node element = parent.append_child(name);
    for (const auto& [key, value] : attributes) {
        element.append_attribute(key).set_value(value.c_str());
    }
    return element;
}

// Returns the single element at any depth below `replaces` whose WVL attribute equals `value`.
// Zero or several matches throw: two elements carrying WVL="3" give "...has 2 insertion points 3
// instead of one."
pugi::xml_node FindMarker(pugi::xml_node replaces, const std::string& value) {
    pugi::xml_node found;
    int count = 0;
    // Walk every element below Replaces: a mark given twice is as broken as a missing one.
    struct Finder : pugi::xml_tree_walker {
        const std::string* value = nullptr;
        pugi::xml_node found;
        int count = 0;
        bool for_each(pugi::xml_node& node) override {
            // An element without WVL yields an empty value, which never equals a mark, since the
            // marks are "1" to "8".
            if (node.type() == pugi::node_element && *value == node.attribute("WVL").value()) {
                found = node;
                ++count;
            }
            return true;
        }
    } finder;
    finder.value = &value;
    replaces.traverse(finder);
    found = finder.found;
    count = finder.count;
    if (count != 1) {
        throw PackageError("The program's replace template has " + std::to_string(count) +
                           " insertion points " + value + " instead of one.");
    }
    return found;
}

// Backslash-separated path of the track's bank copy, e.g. bankName "X" gives "soundbinary\X.bnk".
// The patch's RequiredFile and the Bank registration both use it, so they always name the same
// file.
std::string BankFile(const TrackIds& track) {
    return "soundbinary\\" + track.bankName + ".bnk";
}

} // namespace

ReplaceInstructions::ReplaceInstructions(pugi::xml_document& document, const StationIds& station,
                                         int gameCode)
    : farCry6_(gameCode == kGameFarCry6) {
    replaces_ = document.child("PackageInfoReplace").child("Replaces");
    // Only the first PackageInfoReplace/Replaces pair is used; if either is missing, the node is
    // empty and is caught here before the mark search.
    if (!replaces_) {
        throw PackageError("The program's replace template has no Replaces element.");
    }
    // All eight marks must be present, even though markers_[7] is only written for Far Cry 6.
    for (std::size_t k = 0; k < markers_.size(); ++k) {
        markers_[k] = FindMarker(replaces_, std::to_string(k + 1));
    }
    // Marks 1 and 2 take the station id as an attribute, mark 1 also the block id; mark 4 takes
    // the block id as its text. The template must already carry these attributes, because setting
    // a value on a missing pugixml attribute does nothing.
    markers_[0].attribute("templateValueID").set_value(station.stationId.c_str());
    markers_[0].attribute("templateValueBlockID").set_value(station.blockId.c_str());
    markers_[1].attribute("templateValueID").set_value(station.stationId.c_str());
    markers_[3].text().set(station.blockId.c_str());
}

void ReplaceInstructions::AddTrack(const ListEntry& entry, const TrackIds& track,
                                   const BankPatchTables& tables, const NumberSymbols& symbols) {
    // The patch of the track's bank copy: its IDs first, then its levels.
    pugi::xml_node patch = replaces_.append_child("Replace");
    // Each row becomes a nested Replace child of the patch, its attributes in find, replace, type
    // order.
    const auto addRows = [&patch](const std::vector<PatchRow>& rows) {
        for (const PatchRow& row : rows) {
            AppendElement(patch, "Replace",
                          {{"find", row.find}, {"replace", row.replace}, {"type", row.type}});
        }
    };
    addRows(IdRows(tables, track));
    // RequiredFile ties this patch to the track's own bank copy.
    patch.append_attribute("RequiredFile").set_value(BankFile(track).c_str());
    addRows(VolumeRows(tables, entry.Volume, symbols));

    // A night track plays in the evening and, as a second record, in the morning.
    const std::vector<HourRange> hours = HourEntries(entry.Condition);
    // Each hour range becomes one CFCXRadioTrack record at mark 3 and one matching Track reference
    // at mark 5.
    for (std::size_t k = 0; k < hours.size(); ++k) {
        // The first range uses the track's radio track id; any later range uses its morning entry
        // id.
        const std::string& id = k == 0 ? track.radioTrackId : track.morningEntryId;
        AppendElement(markers_[2], "template",
                      {{"id", "CFCXRadioTrack"},
                       {"templateValueID", id},
                       {"templateValueBNK", track.bankName},
                       {"templateValueMinT", hours[k].minHour},
                       {"templateValueMaxT", hours[k].maxHour}});
        AppendElement(markers_[4], "template", {{"id", "Track"}, {"templateValueID", id}});
    }

    const std::string duration = std::to_string(entry.Duration);
    // Only the Far Cry 6 event has the Unknown2 attribute and a Streams/Stream child naming
    // soundbinary\<mediaName>.wem. The other games get fixed priority, memory node, radius and
    // unknown values and no stream.
    if (farCry6_) {
        // Far Cry 6 streams the media itself and wants the bank in memory node 5.
        pugi::xml_node event = AppendElement(markers_[5], "Event",
                                             {{"ShortID", track.eventName},
                                              {"SoundBankID", track.bankName},
                                              {"Priority", "0"},
                                              {"MemoryNodeId", "0"},
                                              {"MaxRadius", "0"},
                                              {"Unknown", "0"},
                                              {"Duration", duration},
                                              {"Unknown2", "153"},
                                              {"addNode", "1"}});
        event.append_child("Streams").append_child("Stream").text().set(
            ("soundbinary\\" + track.mediaName + ".wem").c_str());
    } else {
        AppendElement(markers_[5], "Event",
                      {{"ShortID", track.eventName},
                       {"SoundBankID", track.bankName},
                       {"Priority", "100"},
                       {"MemoryNodeId", "22"},
                       {"MaxRadius", "220"},
                       {"Unknown", "144"},
                       {"Duration", duration},
                       {"addNode", "1"}});
    }
    // Every track registers its bank copy at mark 7, whatever the game.
    AppendElement(markers_[6], "Bank",
                  {{"ShortID", track.bankName},
                   {"Unknown", "2139062143"}, // 7F7F7F7F
                   {"bnkFileName", BankFile(track)},
                   {"addNode", "1"}});
    // Mark 8 stays empty for every other game.
    if (farCry6_) {
        AppendElement(markers_[7], "MemoryNodeAssociation",
                      {{"SoundBankID", track.bankName}, {"MemoryNodeID", "5"}, {"addNode", "1"}});
    }
}
