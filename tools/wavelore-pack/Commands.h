#pragma once

#include "WavelorePack.h"

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace wavelore_pack {

// One command of the packer: what `wavelore-pack --help` lists, what `COMMAND --help`
// prints, and the function that runs it with the arguments after its name.
struct Command {
    std::string_view name;
    std::string_view summary; // one line in the overview
    std::string_view usage;   // synopsis, options and an example, ended by a line feed
    int (*run)(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
               const Environment& environment);
};

// Every command, in the order the overview lists them.
std::span<const Command> Commands();

// The command of that name, or nothing.
const Command* FindCommand(std::string_view name);

// What `wavelore-pack --help` prints.
std::string Overview();

// "wavelore-pack 4.01"
std::string VersionLine();

// The commands that live in WavelorePack.cpp.
int Build(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
          const Environment& environment);
int Info(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
         const Environment& environment);

} // namespace wavelore_pack
