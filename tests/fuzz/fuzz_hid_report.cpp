// Fuzz target: decoding of one joystick read. The first byte picks the byte
// count the read returned (0 to 16); the 16-byte read buffer holds the rest.
#include <cstdint>
#include <cstring>

#include "joystick_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    unsigned char buffer[16];
    std::memset(buffer, 0xA5, sizeof buffer);  // stale bytes from an earlier read
    size_t n = size - 1 < sizeof buffer ? size - 1 : sizeof buffer;
    std::memcpy(buffer, data + 1, n);
    decode_report(data[0] % 17, buffer);
    return 0;
}
