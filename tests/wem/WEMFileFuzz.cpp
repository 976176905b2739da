// libFuzzer entry point: any bytes as a whole .wem file. Besides the sanitizers' findings,
// a load must either succeed without a failure text or fail with a non-empty one.

#include "wem/WEMFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    WEMFile wem;
    const bool loaded = wem.LoadWEM(stream, size);
    if (loaded == wem.ParseErrorStr().has_value() || wem.AudioLength() < 0) {
        __builtin_trap();
    }
    if (!loaded && wem.ParseErrorStr()->empty()) {
        __builtin_trap();
    }
    if (loaded) {
        const std::string info = wem.PrintInfo();
        if (info.empty() || info.back() != '\n') {
            __builtin_trap();
        }
    }
    return 0;
}
