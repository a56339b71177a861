// CPU side of texture creation: row flip, power-of-two resampling, block
// averaging and level 0 of a texture, which feeds the mip chain (mip_chain.h,
// included for the callers that make both). Pixels are 8-bit, channels
// interleaved, rows packed with no gap; none of these functions calls OpenGL.
#pragma once

#include <cstddef>

#include "mip_chain.h"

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

// Level 0 of a texture from decoded pixels (top row first), leaving them
// untouched: rows flipped so the bottom row comes first, each side resampled
// up to a power of two, then sides above max_size reduced by block averaging.
// Returns a malloc'd buffer of *out_width x *out_height texels, or null if a
// buffer cannot be allocated or the image is unusable.
unsigned char* make_level_zero(const unsigned char* pixels, int width, int height, int channels,
                               int max_size, int* out_width, int* out_height);
