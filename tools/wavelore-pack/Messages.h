#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace wavelore_pack {

struct Environment;

inline constexpr std::string_view kProgramName = "wavelore-pack";

// "PATH: reason", the shape of every message about one file. The path is shown with its
// control characters and bytes that are no UTF-8 escaped, as the reason is.
std::string AboutFile(std::string_view path, std::string_view reason);

// One line on `err`: "wavelore-pack: error: " and the text. Whatever the text holds, it
// stays one line and no control character reaches the terminal.
void PrintError(std::ostream& err, std::string_view text);

// The same with "wavelore-pack: warning: "; --quiet drops it.
void PrintWarning(std::ostream& err, const Environment& environment, std::string_view text);

} // namespace wavelore_pack
