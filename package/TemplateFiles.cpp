/*
 * Serves the program's built-in files. ResourceBytes finds a name in the generated table by exact
 * match and returns a view of its bytes, throwing ResourceError when the name is absent.
 * GetFromResourceData wraps that view in a seekable istream that reads the bytes in place.
 */
#include "package/TemplateFiles.h"

#include "package/TemplateFileIndex.h"

#include <algorithm>
#include <streambuf>

namespace {

// A read-only, seekable buffer over bytes that live as long as the program.
class ResourceBuffer : public std::streambuf {
public:
    explicit ResourceBuffer(std::span<const std::byte> bytes) {
        // The get area never writes through these pointers; streambuf just wants char*.
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        // The whole resource is the get area from the start, so reading past it reaches the base
        // streambuf's end of file.
        setg(begin, begin, begin + bytes.size());
    }

protected:
    // Moves only the read position. A target before the start or past the end returns -1: a
    // 10-byte resource accepts end-relative offsets from -10 to 0.
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        if ((which & std::ios_base::in) == 0) {
            return pos_type(off_type(-1));
        }
        off_type base = 0;
        if (dir == std::ios_base::cur) {
            base = gptr() - eback();
        } else if (dir == std::ios_base::end) {
            base = egptr() - eback();
        }
        const off_type target = base + offset;
        if (target < 0 || target > egptr() - eback()) {
            return pos_type(off_type(-1));
        }
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

class ResourceStream : public std::istream {
public:
    // The base is built without a buffer because buffer_ is constructed after it; rdbuf then
    // attaches the buffer and clears the stream state.
    explicit ResourceStream(std::span<const std::byte> bytes) : std::istream(nullptr), buffer_(bytes) {
        rdbuf(&buffer_);
    }

private:
    ResourceBuffer buffer_;
};

} // namespace

ResourceError::ResourceError(const std::string& name)
    : std::runtime_error("The program's resource " + name + " is missing.") {}

std::span<const std::byte> ResourceBytes(std::string_view name) {
    const auto entries = wavelore_resources::Entries();
    const auto found =
        std::find_if(entries.begin(), entries.end(),
                     [&](const wavelore_resources::Entry& entry) { return entry.name == name; });
    if (found == entries.end()) {
        throw ResourceError(std::string(name));
    }
    return {reinterpret_cast<const std::byte*>(found->data), found->size};
}

std::unique_ptr<std::istream> GetFromResourceData(std::string_view name) {
    return std::make_unique<ResourceStream>(ResourceBytes(name));
}
