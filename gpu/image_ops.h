// CPU side of texture creation: row flip, power-of-two resampling, block
// averaging and the mip chain's sizes. Pixels are 8-bit, channels interleaved,
// rows packed with no gap; none of these functions calls OpenGL.
#pragma once

#include <cstddef>

// Swaps row i with row height-1-i; the middle row of an odd height stays.
void flip_rows(unsigned char* pixels, int width, int height, int channels);

// Smallest power of two not below n (n >= 1).
int next_power_of_two(int n);

// Corner-aligned bilinear resampling. Returns 0, writing nothing, unless both
// source sides are >= 1, both target sides >= 2, channels >= 1 and both
// buffers are present.
int scale_image_bilinear(const unsigned char* source, int width, int height, int channels,
                         unsigned char* target, int target_width, int target_height);

// Nearest-texel resampling for the targets the bilinear form refuses (a side
// of 1). Returns 0, writing nothing, on a bad size or buffer.
int scale_image_nearest(const unsigned char* source, int width, int height, int channels,
                         unsigned char* target, int target_width, int target_height);

// Rounded mean of block_width x block_height blocks, cut at the right and
// bottom edges. The output is (width / block_width) x (height / block_height),
// each side at least 1. Returns 0, writing nothing, on a bad size or buffer.
int average_blocks(const unsigned char* source, int width, int height, int channels,
                   unsigned char* target, int block_width, int block_height);

// Number of mip levels below level 0 for a level 0 of width x height:
// level L exists while 2^L <= width or 2^L <= height.
int mip_level_count(int width, int height);

// Side of mip level L from level 0's side: halved and rounded up L times.
int mip_level_side(int side, int level);

// Side of mip level L as build_mip_chain writes it: side >> L, at least 1.
// For a power-of-two side this is also mip_level_side(side, L).
int mip_chain_side(int side, int level);

// Bytes of levels 1 to mip_level_count(width, height), packed one after another.
size_t mip_chain_bytes(int width, int height, int channels);

// Writes levels 1 to mip_level_count(width, height) into chain, level after
// level, each mip_chain_side(width, L) x mip_chain_side(height, L) texels.
// Every level holds the bytes average_blocks(level0, ..., 2^L, 2^L) gives, but
// level 0 is read once: exact block sums are carried up level by level and
// rounded only when a level is written. Returns 0, writing nothing, on a bad
// size or buffer.
int build_mip_chain(const unsigned char* level0, int width, int height, int channels,
                    unsigned char* chain);

// build_mip_chain uses the processor's vector instructions when it has them;
// false keeps it to the plain form that other processors run (both give the
// same bytes, which the tests check).
extern bool mip_chain_vector_code;

// Level 0 of a texture from decoded pixels (top row first), leaving them
// untouched: rows flipped so the bottom row comes first, each side resampled
// up to a power of two, then sides above max_size reduced by block averaging.
// Returns a malloc'd buffer of *out_width x *out_height texels, or null if a
// buffer cannot be allocated or the image is unusable.
unsigned char* make_level_zero(const unsigned char* pixels, int width, int height, int channels,
                               int max_size, int* out_width, int* out_height);
