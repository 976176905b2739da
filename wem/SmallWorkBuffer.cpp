#include "wem/SmallWorkBuffer.h"

#include "wem/EndOfStreamError.h"

#include <istream>
#include <stdexcept>
#include <string>

namespace SmallWorkBuffer {

const Buffer& ReadBytes(std::istream& stream, int count) {
    if (count < 0 || count > kCapacity) {
        throw std::out_of_range("count must be 0 to 8, was " + std::to_string(count));
    }
    // Zero-filled on the thread's first use and kept for the thread's lifetime.
    thread_local Buffer buffer{};
    if (count == 0) {
        return buffer;
    }
    stream.read(reinterpret_cast<char*>(buffer.data()), count);
    if (stream.gcount() != count) {
        throw EndOfStreamError();
    }
    return buffer;
}

} // namespace SmallWorkBuffer
