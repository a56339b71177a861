// Texture header guard: reads an image file's header before SOIL sees it and
// refuses what that decoder cannot take safely (it crashes, aborts or
// allocates gigabytes on some malformed files). Pure byte parsing, no GL.
#pragma once

#include <cstddef>

// Largest picture accepted, in pixels (16384 x 16384).
constexpr long long max_texture_pixels = 16384LL * 16384LL;
// Files larger than this are not read at all.
constexpr long long max_texture_file_bytes = 512LL * 1024 * 1024;

// What the header declares, filled in when the file is accepted.
struct texture_header {
    int width = 0;
    int height = 0;
    int channels = 0;  // channels SOIL will deliver
};

// True only for a baseline JPEG (SOF0/SOF1, 8-bit, 1 or 3 components, every
// table it uses defined, Huffman tables of at most 256 codes) or an
// uncompressed BMP with a 40- or 108-byte header whose pixel data is all in
// the file, in both cases at most max_texture_pixels.
bool texture_bytes_are_safe(const unsigned char* data, size_t size, texture_header* header = nullptr);

// The same for a file: false as well for anything that is not a readable
// regular file (missing, a directory, empty, unreadable, too large).
bool texture_file_is_safe(const char* path, texture_header* header = nullptr);
