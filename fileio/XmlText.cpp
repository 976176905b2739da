/*
 * Serializes a pugixml document into a std::string: save() streams its output in chunks to a
 * writer that appends each chunk to the caller's string.
 */
#include "fileio/XmlText.h"

namespace {

class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

private:
    std::string& out_;
};

} // namespace

std::string XmlToString(const pugi::xml_document& document) {
    std::string out;
    StringWriter writer(out);
    document.save(writer, "  ", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf8);
    return out;
}
