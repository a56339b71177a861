// Pixel work behind texture creation: the row flip, bilinear resampling, block
// averaging, level 0 preparation and the mip chain's sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "image_ops.h"

namespace {

using bytes = std::vector<unsigned char>;

// Row y trades places with row height - 1 - y in the caller's own buffer, whole rows at a time, so
// the order inside a row stays. At 2 x 3 the rows (1,2) and (5,6) swap and (3,4) is its own
// partner. With two channels a row of width 1 is two bytes, and those must move together: 7,8
// comes first, not 8,7.
TEST(flip_rows, swaps_rows_and_keeps_the_middle_of_an_odd_height) {
    struct flip_case {
        int width, height, channels;
        bytes before, after;
    } cases[] = {
        {2, 3, 1, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
        {1, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {7, 8, 5, 6, 3, 4, 1, 2}},
        {3, 1, 1, {1, 2, 3}, {1, 2, 3}},
    };
    for (flip_case& c : cases) {
        flip_rows(c.before.data(), c.width, c.height, c.channels);
        EXPECT_EQ(c.before, c.after) << c.width << "x" << c.height;
    }
}

// Corner-aligned means the first and last texels of source and target coincide, so one target step
// is (source - 1) / (target - 1) source texels. From 3 to 4 columns that is 2/3: column 1 lies at
// 0.667 between 0 and 100, giving 66.7, stored as 67, and column 2 at 1.333 gives 133. Exact
// halves round up: the middle row of the two-channel case mixes 255 and 0 to 127.5, stored as 128.
TEST(scale_image_bilinear, corner_aligned_with_rounding) {
    struct scale_case {
        const char* what;
        int width, height, channels;
        bytes source;
        int target_width, target_height;
        bytes expected;
    } cases[] = {
        {"3x2 to 4x2", 3, 2, 1, {0, 100, 200, 0, 100, 200}, 4, 2, {0, 67, 133, 200, 0, 67, 133, 200}},
        {"same size is a copy", 2, 2, 1, {9, 200, 31, 255}, 2, 2, {9, 200, 31, 255}},
        {"channels interleaved, rows and columns",
         2, 2, 2, {0, 255, 100, 255, 200, 0, 0, 0}, 2, 3,
         {0, 255, 100, 255, 100, 128, 50, 128, 200, 0, 0, 0}},
        {"one-column source spreads its texel", 1, 2, 1, {10, 30}, 2, 3, {10, 10, 20, 20, 30, 30}},
    };
    for (const scale_case& c : cases) {
        // The fill value 7 occurs in none of the expected results, so a byte the function fails to
        // write shows as a difference.
        bytes target(c.expected.size(), 7);
        EXPECT_EQ(scale_image_bilinear(c.source.data(), c.width, c.height, c.channels, target.data(),
                                       c.target_width, c.target_height),
                  1)
            << c.what;
        EXPECT_EQ(target, c.expected) << c.what;
    }
}

// A target side of 1 is refused because the corner-aligned step would divide by target - 1 = 0.
// Callers must therefore check the result and resample such images another way, as the plain steps
// further down do with scale_image_nearest.
TEST(scale_image_bilinear, guard_refuses_without_writing) {
    bytes source(16, 50);
    struct guard_case {
        int width, height, channels, target_width, target_height;
        bool source_present, target_present;
    } cases[] = {
        {4, 4, 1, 1, 4, true, true}, {4, 4, 1, 4, 1, true, true}, {0, 4, 1, 4, 4, true, true},
        {4, 0, 1, 4, 4, true, true}, {4, 4, 0, 4, 4, true, true}, {4, 4, 1, 4, 4, false, true},
        {4, 4, 1, 4, 4, true, false},
    };
    for (const guard_case& c : cases) {
        bytes target(16, 7);
        EXPECT_EQ(scale_image_bilinear(c.source_present ? source.data() : nullptr, c.width, c.height,
                                       c.channels, c.target_present ? target.data() : nullptr,
                                       c.target_width, c.target_height),
                  0);
        // The return value alone is not enough: a refusal must also leave the 7s alone, so the
        // checks have to come before the first write.
        EXPECT_EQ(target, bytes(16, 7));
    }
}

// The sum of a block is divided by the number of texels really in it, with half the divisor added
// first so that halves round up: 0,0,1,1 gives (2 + 2) / 4 = 1. A block cut at the image edge has
// a smaller divisor: 1,2,2 under a 4 x 4 block is 5 / 3, rounded to 2, where dividing by 16 would
// give 0. Each output side is the image side divided by the block side, rounded down but at least
// 1, so five texels in blocks of two give two results and the 250 counts nowhere.
TEST(average_blocks, rounded_means_of_cut_blocks) {
    struct average_case {
        const char* what;
        int width, height, channels;
        bytes source;
        int block_width, block_height;
        bytes expected;
    } cases[] = {
        {"halves round up", 2, 2, 1, {0, 0, 1, 1}, 2, 2, {1}},
        {"below a half rounds down", 2, 2, 1, {1, 2, 2, 2}, 2, 2, {2}},
        {"1,1,1,2 rounds down", 2, 2, 1, {1, 1, 1, 2}, 2, 2, {1}},
        {"channels apart", 2, 1, 3, {0, 10, 255, 1, 20, 254}, 2, 1, {1, 15, 255}},
        {"blocks side by side, rows apart", 4, 2, 1, {0, 2, 10, 20, 4, 6, 30, 40}, 2, 1, {1, 15, 5, 35}},
        {"a block larger than the image is cut at the edges", 3, 1, 1, {1, 2, 2}, 4, 4, {2}},
        {"cut in one direction only", 2, 3, 1, {0, 0, 0, 0, 9, 9}, 1, 4, {3, 3}},
        {"texels beyond whole blocks are left out", 5, 1, 1, {0, 2, 4, 6, 250}, 2, 1, {1, 5}},
    };
    for (const average_case& c : cases) {
        // One byte more than the output needs: it must still hold 7 afterwards, which catches a
        // block too many in a row or column.
        bytes target(c.expected.size() + 1, 7);
        EXPECT_EQ(average_blocks(c.source.data(), c.width, c.height, c.channels, target.data(),
                                 c.block_width, c.block_height),
                  1)
            << c.what;
        EXPECT_EQ(bytes(target.begin(), target.end() - 1), c.expected) << c.what;
        EXPECT_EQ(target.back(), 7) << c.what << ": wrote past the output";
    }
}

// A block side of 0 has to be caught before the output size is worked out, since that divides by
// it. All six calls share one target, so the single comparison at the end covers every refusal.
TEST(average_blocks, guard_refuses_without_writing) {
    bytes source(4, 50), target(4, 7);
    EXPECT_EQ(average_blocks(source.data(), 2, 2, 1, target.data(), 0, 2), 0);
    EXPECT_EQ(average_blocks(source.data(), 2, 2, 1, target.data(), 2, 0), 0);
    EXPECT_EQ(average_blocks(source.data(), 0, 2, 1, target.data(), 2, 2), 0);
    EXPECT_EQ(average_blocks(source.data(), 2, 2, 0, target.data(), 2, 2), 0);
    EXPECT_EQ(average_blocks(nullptr, 2, 2, 1, target.data(), 2, 2), 0);
    EXPECT_EQ(average_blocks(source.data(), 2, 2, 1, nullptr, 2, 2), 0);
    EXPECT_EQ(target, bytes(4, 7));
}

// Level 0 from decoded pixels, owned by the returned vector.
bytes level_zero(const bytes& pixels, int width, int height, int channels, int max_size, int* out_width,
                 int* out_height) {
    // The pixels come back in memory that the caller must release with std::free, so they are
    // copied into a vector and freed here. The two sizes are read only after the null check, and
    // they give the number of bytes to copy.
    unsigned char* made = make_level_zero(pixels.data(), width, height, channels, max_size, out_width, out_height);
    if (!made) return {};
    bytes result(made, made + size_t(*out_width) * size_t(*out_height) * size_t(channels));
    std::free(made);
    return result;
}

bytes ramp(int count) {
    bytes b(static_cast<size_t>(count));
    // 37 is odd, so i * 37 alone repeats every 256 bytes, and all rows of a 512-byte-wide image
    // would be equal, hiding a missing flip. The slow i / 251 term breaks this: byte 0 is 0, byte
    // 512 is 2.
    for (int i = 0; i < count; ++i) b[size_t(i)] = (unsigned char)((i * 37 + i / 251) & 255);
    return b;
}

TEST(make_level_zero, flips_resamples_to_powers_of_two_and_keeps_the_source) {
    // 300 x 200, three channels: flipped, then resampled to 512 x 256.
    bytes pixels = ramp(300 * 200 * 3);
    const bytes original = pixels;
    int width = 0, height = 0;
    bytes level = level_zero(pixels, 300, 200, 3, 2048, &width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(512, 256));
    EXPECT_EQ(pixels, original);

    // The expected level is built from the same public steps in the same order, flip before
    // resampling, on a copy, because flip_rows changes its buffer.
    bytes flipped = original;
    flip_rows(flipped.data(), 300, 200, 3);
    bytes expected(512 * 256 * 3);
    ASSERT_EQ(scale_image_bilinear(flipped.data(), 300, 200, 3, expected.data(), 512, 256), 1);
    EXPECT_EQ(level, expected);
    // Corners land on corners: the bottom-left decoded texel comes first.
    EXPECT_EQ(level[0], original[size_t(199 * 300 * 3)]);
}

TEST(make_level_zero, power_of_two_image_is_only_flipped) {
    bytes pixels = ramp(512 * 512);
    int width = 0, height = 0;
    bytes level = level_zero(pixels, 512, 512, 1, 2048, &width, &height);
    ASSERT_EQ(std::make_pair(width, height), std::make_pair(512, 512));
    // One channel makes a row 512 bytes. The first source row must be the last row of the level
    // and the last source row the first, unchanged, as no resampling takes place when both sides
    // are already powers of two.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 512, level.end() - 512));
    EXPECT_TRUE(std::equal(pixels.end() - 512, pixels.end(), level.begin()));
}

TEST(make_level_zero, sides_over_the_limit_are_reduced_apart) {
    // 4096 x 1024 with a limit of 2048: 2048 x 1024, each texel the rounded
    // mean of two horizontal neighbours.
    bytes pixels = ramp(4096 * 1024);
    int width = 0, height = 0;
    bytes level = level_zero(pixels, 4096, 1024, 1, 2048, &width, &height);
    ASSERT_EQ(std::make_pair(width, height), std::make_pair(2048, 1024));
    for (int y : {0, 1, 511, 1023}) {
        // The level is stored bottom row first, so its row y comes from source row 1023 - y.
        // Column x averages source columns 2x and 2x + 1; the last one, 2047, reads 4094 and 4095,
        // the end of the row.
        const unsigned char* row = &pixels[size_t(1023 - y) * 4096];
        for (int x : {0, 1, 777, 2047})
            EXPECT_EQ(level[size_t(y) * 2048 + size_t(x)], (row[2 * x] + row[2 * x + 1] + 1) / 2)
                << x << "," << y;
    }
    // Both sides over the limit, by different factors.
    level = level_zero(ramp(64 * 16 * 2), 64, 16, 2, 8, &width, &height);
    // The factors are 64 / 8 = 8 across and 16 / 8 = 2 down, so the blocks are 8 x 2 and the
    // picture's proportions are not kept.
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(8, 8));
    EXPECT_EQ(level.size(), size_t(8 * 8 * 2));
}

// Level 0 is made a strip of block rows at a time, never holding the whole
// resampled picture; its bytes are those of the plain steps one after the
// other: flip a copy, resample it to powers of two, average blocks down to
// the limit. Limits that are no power of two leave rows and columns over.
TEST(make_level_zero, streamed_level_is_the_plain_steps_one_after_the_other) {
    struct size_case {
        int width, height, channels, max_size;
    } cases[] = {
        {300, 200, 3, 128},  {300, 200, 3, 100},  {129, 33, 1, 16},  {64, 16, 2, 8},  {1000, 7, 4, 64},
        {5, 1, 1, 2},        {1, 9, 3, 4},        {3, 3, 1, 1},      {256, 64, 1, 48}, {17, 300, 3, 2048},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.channels) +
                     " max " + std::to_string(c.max_size));
        bytes pixels = ramp(c.width * c.height * c.channels);
        bytes work = pixels;
        flip_rows(work.data(), c.width, c.height, c.channels);
        int w = next_power_of_two(c.width), h = next_power_of_two(c.height);
        if (w != c.width || h != c.height) {
            bytes scaled(size_t(w) * size_t(h) * size_t(c.channels));
            // Bilinear resampling refuses when a power-of-two side is 1, as for 5 x 1 going to 8 x
            // 1; the nearest-texel form then fills the same buffer.
            if (!scale_image_bilinear(work.data(), c.width, c.height, c.channels, scaled.data(), w, h)) {
                ASSERT_EQ(scale_image_nearest(work.data(), c.width, c.height, c.channels, scaled.data(), w, h), 1);
            }
            work.swap(scaled);
        }
        if (w > c.max_size || h > c.max_size) {
            // Integer division picks the block: 300 x 200 with a limit of 100 is 512 x 256 by now,
            // so the blocks are 5 x 2 and the result 102 x 128, with the last two columns left
            // out. A side within the limit gets a factor of 1 and is not averaged.
            int bw = w > c.max_size ? w / c.max_size : 1, bh = h > c.max_size ? h / c.max_size : 1;
            bytes reduced(size_t(w / bw) * size_t(h / bh) * size_t(c.channels));
            ASSERT_EQ(average_blocks(work.data(), w, h, c.channels, reduced.data(), bw, bh), 1);
            work.swap(reduced);
            // The sides shrink only now, because average_blocks above needs the sizes from before
            // the reduction.
            w /= bw;
            h /= bh;
        }
        int width = 0, height = 0;
        bytes level = level_zero(pixels, c.width, c.height, c.channels, c.max_size, &width, &height);
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(w, h));
        EXPECT_TRUE(level == work);
    }
}

// The nearest texel is found at the corner-aligned position: three texels spread over four lie at
// 0, 0.667, 1.333 and 2, which round to texels 0, 1, 1 and 2, hence 10, 20, 20, 30. With two
// channels both bytes of a texel are repeated together.
TEST(make_level_zero, one_texel_side_takes_the_nearest_texel) {
    int width = 0, height = 0;
    EXPECT_EQ(level_zero({10, 20, 30}, 3, 1, 1, 2048, &width, &height), (bytes{10, 20, 20, 30}));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(4, 1));
    // A column: flipped first, so the bottom texel (30) comes first.
    EXPECT_EQ(level_zero({10, 20, 30}, 1, 3, 1, 2048, &width, &height), (bytes{30, 20, 20, 10}));
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1, 4));
    EXPECT_EQ(level_zero({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5, 1, 2, 2048, &width, &height),
              (bytes{1, 2, 3, 4, 3, 4, 5, 6, 5, 6, 7, 8, 7, 8, 9, 10}));
}

// Every refusal is a null pointer, so there is nothing to free here.
TEST(make_level_zero, refuses_unusable_images) {
    int width = -1, height = -1;
    bytes one{1};
    EXPECT_EQ(make_level_zero(nullptr, 1, 1, 1, 2048, &width, &height), nullptr);
    EXPECT_EQ(make_level_zero(one.data(), 0, 1, 1, 2048, &width, &height), nullptr);
    EXPECT_EQ(make_level_zero(one.data(), 1, 0, 1, 2048, &width, &height), nullptr);
    EXPECT_EQ(make_level_zero(one.data(), 1, 1, 0, 2048, &width, &height), nullptr);
}

// The mip chain as create_texture builds it: level L averaged from level 0
// over 2^L blocks, while 2^L fits in either side.
std::vector<std::pair<int, int>> chain_sizes(int width, int height) {
    std::vector<std::pair<int, int>> sizes;
    // Level 0 is the image itself and is not part of the chain, so counting starts at 1.
    for (int L = 1; L <= mip_level_count(width, height); ++L) {
        int w = mip_level_side(width, L), h = mip_level_side(height, L);
        // average_blocks must fill exactly the level that is uploaded.
        int block = 1 << L;
        // Once the shorter side is used up it stays at 1 while the longer one goes on halving: for
        // 256 x 64 at level 7 the block is 128, giving 2 x 1.
        EXPECT_EQ(w, std::max(width / block, 1));
        EXPECT_EQ(h, std::max(height / block, 1));
        sizes.push_back({w, h});
    }
    return sizes;
}

// The longer side sets the number of levels: 256 is 2^8 and gives eight, 2048 is 2^11 and gives
// eleven. A 1 x 1 image has none, as a block of two fits in neither side.
TEST(mip_chain, level_count_and_sizes) {
    using sizes = std::vector<std::pair<int, int>>;
    EXPECT_EQ(chain_sizes(256, 64),
              (sizes{{128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}));
    EXPECT_EQ(chain_sizes(512, 256),
              (sizes{{256, 128}, {128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}}));
    EXPECT_EQ(mip_level_count(2048, 1024), 11);
    EXPECT_EQ(chain_sizes(2048, 1024).back(), std::make_pair(1, 1));
    EXPECT_EQ(chain_sizes(1, 1), sizes{});
    EXPECT_EQ(chain_sizes(2, 1), (sizes{{1, 1}}));
    EXPECT_EQ(chain_sizes(1, 4), (sizes{{1, 2}, {1, 1}}));
}

TEST(mip_chain, two_by_one_top_level_is_the_rounded_mean) {
    bytes level0{3, 6}, level1{0};
    // The 2 x 2 block is cut to the single row there is, so the mean is (3 + 6 + 1) / 2 = 5; a
    // divisor of 4 would darken the level to 2.
    ASSERT_EQ(average_blocks(level0.data(), 2, 1, 1, level1.data(), 2, 2), 1);
    EXPECT_EQ(level1[0], 5);
}

// Exact powers must map to themselves, otherwise a 512 x 512 image would be resampled instead of
// only flipped.
TEST(next_power_of_two, rounds_up) {
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 4}, {200, 256}, {300, 512}, {512, 512}, {513, 1024}};
    for (auto c : cases) EXPECT_EQ(next_power_of_two(c.first), c.second) << c.first;
}

}  // namespace
