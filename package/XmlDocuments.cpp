#include "package/XmlDocuments.h"

#include "package/PackageError.h"
#include "package/Resources.h"

namespace {

class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

private:
    std::string& out_;
};

} // namespace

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

std::string SerialiseXml(const pugi::xml_document& document) {
    std::string out;
    StringWriter writer(out);
    document.save(writer, "  ", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf8);
    return out;
}
