#pragma once

#include <pugixml.hpp>
#include <string_view>

// Parses a built-in template afresh, keeping its XML declaration so that the written
// document carries the template's own. Throws ResourceError or PackageError.
void LoadTemplate(pugi::xml_document& document, std::string_view resourceName);
