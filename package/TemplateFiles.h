#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// The read-only files built into the program: package templates, template soundbanks
// and header pictures, addressed by their bare file name ("info.xml", "hdr.jpg").

// Raised for a name the program does not carry; its text can be shown to the user.
class ResourceError : public std::runtime_error {
public:
    explicit ResourceError(const std::string& name);
};

// A new stream over the resource, positioned at its start. Every call gives an
// independent stream, so what one build reads never affects the next.
// Throws ResourceError for an unknown name.
std::unique_ptr<std::istream> GetFromResourceData(std::string_view name);

// The resource's bytes, for callers that want them whole. Throws ResourceError.
std::span<const std::byte> ResourceBytes(std::string_view name);
