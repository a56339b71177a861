// The one-pass mip chain against the plain form it replaces: every level
// averaged from level 0 with average_blocks. The bytes must be identical.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image_ops.h"

namespace {

std::vector<unsigned char> random_image(int width, int height, int channels, int low, int high,
                                        unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(low, high);
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * size_t(channels));
    for (unsigned char& p : pixels) p = (unsigned char)value(random);
    return pixels;
}

// Builds the chain with guard bytes behind it and compares each level with
// average_blocks from level 0.
void expect_same_as_plain_form(const std::vector<unsigned char>& level0, int width, int height,
                               int channels) {
    SCOPED_TRACE(testing::Message() << width << "x" << height << "x" << channels);
    const size_t bytes = mip_chain_bytes(width, height, channels);
    const unsigned char guard = 0xA5;
    std::vector<unsigned char> chain(bytes + 64, guard);
    ASSERT_EQ(build_mip_chain(level0.data(), width, height, channels, chain.data()), 1);
    for (size_t i = bytes; i < chain.size(); ++i) ASSERT_EQ(chain[i], guard) << "written past the chain";

    size_t offset = 0;
    const int levels = mip_level_count(width, height);
    for (int L = 1; L <= levels; ++L) {
        int level_width = mip_chain_side(width, L);
        int level_height = mip_chain_side(height, L);
        size_t size = size_t(level_width) * size_t(level_height) * size_t(channels);
        std::vector<unsigned char> plain(size);
        ASSERT_EQ(average_blocks(level0.data(), width, height, channels, plain.data(), 1 << L, 1 << L), 1);
        ASSERT_LE(offset + size, bytes);
        std::vector<unsigned char> fast(chain.begin() + long(offset), chain.begin() + long(offset + size));
        ASSERT_EQ(fast, plain) << "level " << L << " (" << level_width << "x" << level_height << ")";
        offset += size;
    }
    EXPECT_EQ(offset, bytes);
}

}  // namespace

TEST(MipChain, MatchesPlainAveragingOnOddAndNonSquareSizes) {
    const int sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {1, 7}, {9, 1}, {3, 5}, {5, 3}, {7, 7},
                            {257, 129}, {129, 257}, {1024, 2}, {2, 1024}, {1000, 3}, {33, 65}};
    unsigned seed = 1;
    for (const auto& size : sizes)
        for (int channels = 1; channels <= 4; ++channels)
            expect_same_as_plain_form(random_image(size[0], size[1], channels, 0, 255, seed++), size[0],
                                      size[1], channels);
}

// The sizes texture creation hands over: level 0 is a power of two on both
// sides, so the levels also have the sizes uploaded for them.
TEST(MipChain, MatchesPlainAveragingOnPowerOfTwoSizes) {
    const int sizes[][2] = {{256, 64}, {64, 256}, {512, 512}, {2048, 1}, {1, 512}, {4096, 16}};
    unsigned seed = 100;
    for (const auto& size : sizes) {
        for (int L = 1; L <= mip_level_count(size[0], size[1]); ++L) {
            EXPECT_EQ(mip_chain_side(size[0], L), mip_level_side(size[0], L));
            EXPECT_EQ(mip_chain_side(size[1], L), mip_level_side(size[1], L));
        }
        for (int channels = 1; channels <= 4; ++channels)
            expect_same_as_plain_form(random_image(size[0], size[1], channels, 0, 255, seed++), size[0],
                                      size[1], channels);
    }
}

// The plain form that runs where the vector instructions are missing.
TEST(MipChain, PlainFormMatchesToo) {
    mip_chain_vector_code = false;
    const int sizes[][2] = {{257, 129}, {1024, 2}, {3, 5}, {1, 7}, {512, 256}, {64, 1}};
    unsigned seed = 200;
    for (const auto& size : sizes)
        for (int channels = 1; channels <= 4; ++channels)
            expect_same_as_plain_form(random_image(size[0], size[1], channels, 0, 255, seed++), size[0],
                                      size[1], channels);
    mip_chain_vector_code = true;
}

// Extreme bytes make every rounding step and the largest sums show.
TEST(MipChain, MatchesPlainAveragingOnFlatAndTwoValueImages) {
    for (int channels = 1; channels <= 4; ++channels) {
        std::vector<unsigned char> white(size_t(37) * 19 * size_t(channels), 255);
        expect_same_as_plain_form(white, 37, 19, channels);
        expect_same_as_plain_form(random_image(64, 32, channels, 0, 1, 7u + unsigned(channels)), 64, 32,
                                  channels);
        expect_same_as_plain_form(random_image(63, 31, channels, 254, 255, 9u + unsigned(channels)), 63, 31,
                                  channels);
    }
}

// Above 2^24 texels a block of bright bytes sums past 32 bits: 8192 x 4096
// with bytes near 255 checks the wide sums of the top levels.
TEST(MipChain, SumsOfMoreThanTwoToTheTwentyFourTexelsStayExact) {
    const int width = 8192, height = 4096;
    std::vector<unsigned char> level0 = random_image(width, height, 1, 240, 255, 42);
    expect_same_as_plain_form(level0, width, height, 1);
}

TEST(MipChain, RefusesBadInputAndWritesNothing) {
    unsigned char pixels[16] = {};
    unsigned char chain[16];
    for (unsigned char& c : chain) c = 0x5A;
    EXPECT_EQ(build_mip_chain(pixels, 0, 2, 1, chain), 0);
    EXPECT_EQ(build_mip_chain(pixels, 2, 0, 1, chain), 0);
    EXPECT_EQ(build_mip_chain(pixels, 2, 2, 0, chain), 0);
    EXPECT_EQ(build_mip_chain(pixels, 2, 2, 5, chain), 0);
    EXPECT_EQ(build_mip_chain(nullptr, 2, 2, 1, chain), 0);
    EXPECT_EQ(build_mip_chain(pixels, 2, 2, 1, nullptr), 0);
    for (unsigned char c : chain) EXPECT_EQ(c, 0x5A);
    EXPECT_EQ(mip_chain_bytes(1, 1, 3), 0u);  // a 1 x 1 image has level 0 only
}
