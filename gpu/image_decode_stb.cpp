// Image decoding on Windows, where SOIL is not built: stb_image from Debian's
// libstb-dev, compiled here with only its JPEG and BMP readers.
#include "image_decode.h"

#include <climits>

#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

unsigned char* decode_image(const unsigned char* bytes, size_t size, int* width, int* height,
                            int* channels) {
    if (!bytes || size == 0 || size > size_t(INT_MAX)) return nullptr;
    // Desired channels 0: as many as the file has, as SOIL_LOAD_AUTO gives.
    return stbi_load_from_memory(bytes, int(size), width, height, channels, 0);
}

void free_decoded_image(unsigned char* pixels) { stbi_image_free(pixels); }
