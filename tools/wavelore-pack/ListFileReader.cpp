#include "ListFileReader.h"

#include <pugixml.hpp>
#include <system_error>

namespace wavelore_pack {

namespace {

std::optional<std::string> Attribute(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) {
        return std::nullopt;
    }
    return std::string(attribute.value());
}

} // namespace

ListFileContents ReadListFile(const std::filesystem::path& path, const NumberSymbols& symbols) {
    ListFileContents contents;
    const std::string shown = path.string();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        contents.problems.push_back("List file " + shown + " doesn't exist.");
        return contents;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    if (!parsed) {
        contents.problems.push_back("List file " + shown + " is not a station list: " + parsed.description() +
                                    " at byte " + std::to_string(parsed.offset) + ".");
        return contents;
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "Files") {
        contents.problems.push_back("List file " + shown +
                                    " is not a station list: its root element is not Files.");
        return contents;
    }

    int position = 0;
    for (const pugi::xml_node music : root.children("Music")) {
        ++position;
        const std::string where = "Track " + std::to_string(position) + " of " + shown;
        const auto fileName = Attribute(music, "FileName");
        const auto volumeText = Attribute(music, "Volume");
        const auto durationText = Attribute(music, "Duration");
        if (!fileName || !volumeText || !durationText) {
            contents.problems.push_back(where + " lacks " +
                                        (!fileName     ? "FileName"
                                         : !volumeText ? "Volume"
                                                       : "Duration") +
                                        ".");
            continue;
        }
        const auto volume = ParseFloat(*volumeText, symbols);
        if (!volume) {
            contents.problems.push_back(where + " has a Volume that is not a number: " + *volumeText + ".");
            continue;
        }
        const auto duration = ParseInt32(*durationText, symbols);
        if (!duration) {
            contents.problems.push_back(where +
                                        " has a Duration that is not a whole number: " + *durationText + ".");
            continue;
        }
        contents.tracks.push_back(
            {*fileName, Attribute(music, "Name"), Attribute(music, "Condition"), *duration, *volume});
    }
    return contents;
}

} // namespace wavelore_pack
