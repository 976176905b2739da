#include "package/XmlDocuments.h"

#include "package/PackageError.h"
#include "package/TemplateFiles.h"

#include <string>

void LoadTemplate(pugi::xml_document& document, std::string_view resourceName) {
    const auto stream = GetFromResourceData(resourceName);
    // Line ends are normalised on reading, so a CR LF template is written with LF.
    const pugi::xml_parse_result parsed =
        document.load(*stream, pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!parsed) {
        throw PackageError("The program's template " + std::string(resourceName) +
                           " is damaged: " + parsed.description() + ".");
    }
}
