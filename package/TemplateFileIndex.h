#pragma once

// The table of built-in files; its definition is generated at configure time from the
// resource list in package/CMakeLists.txt.

#include <cstddef>
#include <span>
#include <string_view>

namespace wavelore_resources {

struct Entry {
    std::string_view name;
    const unsigned char* data;
    std::size_t size;
};

std::span<const Entry> Entries();

} // namespace wavelore_resources
