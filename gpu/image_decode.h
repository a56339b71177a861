// Decodes the bytes of a JPEG or BMP file, already read and checked by the
// texture guard, into 8-bit pixels. One backend per platform.
#pragma once

#include <cstddef>

// Rows top first, *channels bytes a pixel (1 to 4, as the file has them), or
// null when the bytes do not decode. Free the result with free_decoded_image.
unsigned char* decode_image(const unsigned char* bytes, size_t size, int* width, int* height,
                            int* channels);
void free_decoded_image(unsigned char* pixels);
