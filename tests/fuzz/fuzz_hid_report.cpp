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
    float before[32];
    for (int i = 0; i < 32; ++i) before[i] = joystick_axes[i].load();
    int count = data[0] % 17;
    decode_report(count, buffer);

    bool accepted = (count == 7 || count == 14) && buffer[0] == 1;
    if (joystick_buttons[0].load() != 0) __builtin_trap();
    for (int k = 1; k < 32; ++k) {
        unsigned char b = joystick_buttons[k].load();
        unsigned char expected = accepted && k <= 8 ? (buffer[5] >> (k - 1)) & 1 : 0;
        if (b != expected) __builtin_trap();
    }
    for (int i = 0; i < 32; ++i) {
        float a = joystick_axes[i].load();
        if (!(a >= -1.0f && a <= 0.9921875f)) __builtin_trap();
        if ((i < 1 || i > 4 || !accepted) && a != before[i]) __builtin_trap();
    }
    return 0;
}
