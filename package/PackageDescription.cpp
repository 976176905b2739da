/*
 * Fills info.xml from a loaded template. The constructor sets the game and the description text
 * and adds the empty ComputeData (New only) and Pairs containers. AddTrack is then called once per
 * track, in list order, to append that track's pairs and computed values. Both stored nodes point
 * into the caller's document, so that document must outlive the object, and AddTrack only works
 * after construction.
 */
#include "package/PackageDescription.h"

#include "package/PackageError.h"
#include "stationlist/core/NameText.h"

namespace {

// A missing element means the template is wrong, not the user's list. It therefore becomes a
// PackageError rather than a null node, on which the later writes would have no effect.
pugi::xml_node Required(pugi::xml_node parent, const char* name) {
    pugi::xml_node child = parent.child(name);
    if (!child) {
        throw PackageError(std::string("The program's description template has no ") + name + " element.");
    }
    return child;
}

// Example: replacing ":files:" by "a:files:\n" in "x:files:y" gives "xa:files:\ny" and stops
// there, because the search resumes after the inserted text.
void ReplaceAll(std::string& text, std::string_view marker, std::string_view by) {
    std::size_t at = 0;
    while ((at = text.find(marker, at)) != std::string::npos) {
        text.replace(at, marker.size(), by);
        at += by.size(); // never rescan what was put in
    }
}

void AppendPair(pugi::xml_node pairs, std::string_view source, const std::string& target) {
    pugi::xml_node pair = pairs.append_child("Pair");
    pair.append_child("Source").text().set(std::string(source).c_str());
    pair.append_child("Target").text().set(target.c_str());
}

} // namespace

std::string PackageCredit() {
    return std::string("Package created using Wavelore ") + WAVELORE_VERSION;
}

std::string MusicListText(std::span<const ListEntry> tracks) {
    std::string text;
    for (const ListEntry& track : tracks) {
        // A list file or a tag may have brought in control characters; XML can't hold them.
        text += CleanTrackName(track.Name);
        text += '\n';
    }
    return text;
}

PackageDescription::PackageDescription(pugi::xml_document& document, PackageType type,
                                       std::string_view gameText, std::string_view musicList,
                                       std::string_view credit) {
    pugi::xml_node root = Required(document, "PackageInfo");
    Required(Required(root, "Games"), "Game").text().set(std::string(gameText).c_str());

    pugi::xml_node description = Required(root, "Description");
    std::string text = description.text().get();
    ReplaceAll(text, ":files:", musicList);
    ReplaceAll(text, ":cred:", credit);
    // Every child goes, not only the text node, so the description ends up as the single pcdata
    // node appended below.
    while (pugi::xml_node child = description.first_child()) {
        description.remove_child(child);
    }
    description.append_child(pugi::node_pcdata).set_value(text.c_str());

    // Legacy leaves computeData_ null, so AddTrack skips the compute step. The reader tells the
    // two types apart by this element alone.
    if (type == PackageType::New) {
        computeData_ = root.append_child("ComputeData");
    }
    pairs_ = root.append_child("Pairs");
}

void PackageDescription::AddTrack(std::string_view entryName, const TrackIds& track) {
    // Each track gets its own copy of source.bnk under its bank name, so "source.bnk" appears as a
    // Source once per track.
    AppendPair(pairs_, entryName, "soundbinary/" + track.mediaName + ".wem");
    AppendPair(pairs_, "source.bnk", "soundbinary/" + track.bankName + ".bnk");
    if (!computeData_) {
        return;
    }
    for (const ComputedName& name : ComputedNames(track)) {
        pugi::xml_node compute = computeData_.append_child("Compute");
        compute.append_attribute("ID").set_value(name.id.c_str());
        compute.append_attribute("Value").set_value(name.value.c_str());
        compute.append_attribute("Process").set_value(name.process.c_str());
    }
}
