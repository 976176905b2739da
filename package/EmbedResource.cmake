# Turns one file into a C++ source that holds its bytes, so the program carries its
# templates, soundbanks and pictures inside itself. Run as a build step:
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<suffix> -P EmbedResource.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
# Sixteen bytes to a line keeps the generated file readable in a debugger.
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; edit that file, not this one.
#include <cstddef>

namespace wavelore_resources {
extern const unsigned char kData_${SYMBOL}[];
extern const std::size_t kSize_${SYMBOL};
// The trailing zero keeps the array legal when the file is empty; kSize does not count it.
const unsigned char kData_${SYMBOL}[] = {
${bytes}0};
const std::size_t kSize_${SYMBOL} = ${size};
} // namespace wavelore_resources
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
