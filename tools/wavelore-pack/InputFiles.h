#pragma once

#include <optional>
#include <string>

namespace wavelore_pack {

// Why an input can't be read as a file: a named pipe, a device or a socket, whose opening
// or reading could wait for ever (a pipe nobody writes to). Nothing for a regular file,
// a folder or a path that does not exist, which the commands report in their own words.
// Looks at the path only (stat); it never opens it.
std::optional<std::string> SpecialFileProblem(const std::string& path);

} // namespace wavelore_pack
