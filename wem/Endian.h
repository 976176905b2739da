#pragma once

// Byte order of a value in a stream. The numbers are fixed: callers may store them.
enum class Endian : int {
    Little = 0,
    Big = 1,
};
