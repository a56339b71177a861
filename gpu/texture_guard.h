// Texture header guard: reads an image file's header before SOIL sees it and
// refuses what that decoder cannot take safely (it crashes, aborts or
// allocates gigabytes on some malformed files). Pure byte parsing, no GL.
#pragma once

#include <cstddef>
#include <vector>

// Largest picture accepted, in pixels (16384 x 16384). Pictures that large
// are accepted only when the file holds their pixels (a scan of at least two
// bits a block, every BMP row in the file): a small file cannot claim a huge
// size, and a real picture of any size up to this is reduced to the
// driver's limit.
constexpr long long max_texture_pixels = 16384LL * 16384LL;
// Files larger than this are not read at all.
constexpr long long max_texture_file_bytes = 512LL * 1024 * 1024;

// What the header declares, filled in when the file is accepted.
struct texture_header {
    int width = 0;
    int height = 0;
    int channels = 0;  // channels SOIL will deliver
};

// True only for a baseline JPEG (SOF0/SOF1, 8-bit, 1 or 3 components,
// sampling factors that divide the largest ones, every table it uses
// defined, Huffman tables of at most 256 codes, each scan long enough for
// the blocks it must hold) or an uncompressed BMP (24-bit with a 12-byte
// header; 40-, 56- or 108-byte headers) whose pixel data is all in the file,
// in both cases within max_texture_pixels.
bool texture_bytes_are_safe(const unsigned char* data, size_t size, texture_header* header = nullptr);

// Reads a whole file into bytes, once, so that what is checked is what gets
// decoded. False for anything that is not a readable regular file of 1 to
// max_texture_file_bytes bytes (missing, a directory, a pipe, unreadable).
bool read_texture_file(const char* path, std::vector<unsigned char>& bytes);

// read_texture_file, then texture_bytes_are_safe on what it read.
bool texture_file_is_safe(const char* path, texture_header* header = nullptr);
