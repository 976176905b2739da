#pragma once

#include <pugixml.hpp>
#include <string>

// The bytes of an XML file the program writes (the station list, a package's entries):
// UTF-8 with a byte-order mark, the document's declaration if it has one, two blanks of
// indent per level, line feeds.
std::string XmlToString(const pugi::xml_document& document);
