#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

// Parses a built-in template afresh, keeping its XML declaration so that the written
// document carries the template's own. Throws ResourceError or PackageError.
void LoadTemplate(pugi::xml_document& document, std::string_view resourceName);

// The bytes of a package's XML entry: UTF-8 with a byte-order mark, the document's
// declaration, two blanks of indent per level, line feeds.
std::string SerialiseXml(const pugi::xml_document& document);
