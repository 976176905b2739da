#pragma once

#include <stdexcept>

// The stream delivered fewer bytes than a read asked for.
class EndOfStreamError : public std::runtime_error {
public:
    EndOfStreamError() : std::runtime_error("unexpected end of stream") {}
};
