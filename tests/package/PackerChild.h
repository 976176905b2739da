#pragma once

#include <string>
#include <unistd.h>
#include <vector>

// In a child process made to run the packer: replaces the child with wavelore-pack and the
// given arguments (the standard streams and environment already set up). Ends the child
// with 127 if the program cannot be started.
[[noreturn]] inline void ExecPacker(const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>("wavelore-pack")};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(WAVELORE_PACK_EXECUTABLE, argv.data());
    ::_exit(127);
}
