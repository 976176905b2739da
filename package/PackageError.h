#pragma once

#include <stdexcept>

// A failure that stops a build; its text says what failed in words the user can act on.
// The builder catches it at its boundary and hands the text to whoever shows it.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
