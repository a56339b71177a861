// The mip chain of a texture: the sizes of its levels and the levels below
// level 0 as block means, built in one pass over level 0. Pixels are 8-bit,
// channels interleaved, rows packed with no gap; nothing here calls OpenGL.
#pragma once

#include <cstddef>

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
