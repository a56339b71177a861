// Image decoding through SOIL, from bytes already in memory.
#include "image_decode.h"

#include <SOIL/SOIL.h>

#include <climits>

// Passes the in-memory bytes to SOIL and returns SOIL's own buffer, which free_decoded_image later
// gives back to it.
unsigned char* decode_image(const unsigned char* bytes, size_t size, int* width, int* height,
                            int* channels) {
    // SOIL takes the length as an int, so a larger size would change value in the cast below.
    if (!bytes || size == 0 || size > size_t(INT_MAX)) return nullptr;
    return SOIL_load_image_from_memory(bytes, int(size), width, height, channels, SOIL_LOAD_AUTO);
}

void free_decoded_image(unsigned char* pixels) {
    if (pixels) SOIL_free_image_data(pixels);
}
