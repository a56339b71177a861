// CPU side of texture creation: row flip, resampling, block means and level 0
// of a texture. The mip chain built from level 0 lives in mip_chain.cpp.
#include "image_ops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void flip_rows(unsigned char* pixels, int width, int height, int channels) {
    size_t row = size_t(width) * size_t(channels);
    for (int i = 0; 2 * i < height; ++i) {
        unsigned char* a = pixels + size_t(i) * row;
        unsigned char* b = pixels + size_t(height - 1 - i) * row;
        if (a == b) continue;
        std::swap_ranges(a, a + row, b);
    }
}

int next_power_of_two(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

namespace {

// The rows of a packed image, read top to bottom or, flipped, bottom to top:
// resampling from a flipped view gives the bytes of resampling a flipped copy,
// without the copy.
struct row_view {
    const unsigned char* pixels;
    size_t row_bytes;
    int height;
    bool flipped;
    const unsigned char* row(int j) const {
        return pixels + size_t(flipped ? height - 1 - j : j) * row_bytes;
    }
};

// Row Y of the corner-aligned bilinear resampling of source to
// target_width x target_height (both at least 2).
void bilinear_row(const row_view& source, int width, int height, int channels, int Y,
                  unsigned char* target_row, int target_width, int target_height) {
    float dx = float(width - 1) / float(target_width - 1);
    float dy = float(height - 1) / float(target_height - 1);
    // A one-texel side has no neighbour: the clamp below would go to -1.
    int max_ix = width >= 2 ? width - 2 : 0;
    int max_iy = height >= 2 ? height - 2 : 0;
    int step_x = width >= 2 ? channels : 0;
    float sy = float(Y) * dy;
    int iy = int(sy);
    if (iy > max_iy) iy = max_iy;
    float fy = sy - float(iy);
    const unsigned char* row0 = source.row(iy);
    const unsigned char* row1 = height >= 2 ? source.row(iy + 1) : row0;
    for (int X = 0; X < target_width; ++X) {
        float sx = float(X) * dx;
        int ix = int(sx);
        if (ix > max_ix) ix = max_ix;
        float fx = sx - float(ix);
        const unsigned char* p00 = row0 + size_t(ix) * size_t(channels);
        const unsigned char* p10 = p00 + step_x;
        const unsigned char* p01 = row1 + size_t(ix) * size_t(channels);
        const unsigned char* p11 = p01 + step_x;
        unsigned char* out = target_row + size_t(X) * size_t(channels);
        for (int c = 0; c < channels; ++c) {
            float value = 0.5f;
            value = value + float(p00[c]) * (1.0f - fx) * (1.0f - fy);
            value = value + float(p10[c]) * fx * (1.0f - fy);
            value = value + float(p01[c]) * (1.0f - fx) * fy;
            value = value + float(p11[c]) * fx * fy;
            out[c] = (unsigned char)(int(value));
        }
    }
}

// Row Y of the nearest-texel resampling of source to target_width x target_height.
void nearest_row(const row_view& source, int width, int height, int channels, int Y,
                 unsigned char* target_row, int target_width, int target_height) {
    int sy = target_height > 1 ? int((long long)Y * (height - 1) * 2 / (target_height - 1) + 1) / 2 : 0;
    const unsigned char* row = source.row(sy);
    for (int X = 0; X < target_width; ++X) {
        int sx = target_width > 1 ? int((long long)X * (width - 1) * 2 / (target_width - 1) + 1) / 2 : 0;
        std::memcpy(target_row + size_t(X) * size_t(channels), row + size_t(sx) * size_t(channels),
                    size_t(channels));
    }
}

}  // namespace

int scale_image_bilinear(const unsigned char* source, int width, int height, int channels,
                         unsigned char* target, int target_width, int target_height) {
    if (width < 1 || height < 1 || target_width < 2 || target_height < 2 || channels < 1 ||
        !source || !target)
        return 0;
    row_view view{source, size_t(width) * size_t(channels), height, false};
    for (int Y = 0; Y < target_height; ++Y)
        bilinear_row(view, width, height, channels, Y,
                     target + size_t(Y) * size_t(target_width) * size_t(channels), target_width, target_height);
    return 1;
}

int scale_image_nearest(const unsigned char* source, int width, int height, int channels,
                        unsigned char* target, int target_width, int target_height) {
    if (width < 1 || height < 1 || target_width < 1 || target_height < 1 || channels < 1 ||
        !source || !target)
        return 0;
    row_view view{source, size_t(width) * size_t(channels), height, false};
    for (int Y = 0; Y < target_height; ++Y)
        nearest_row(view, width, height, channels, Y,
                    target + size_t(Y) * size_t(target_width) * size_t(channels), target_width, target_height);
    return 1;
}

int average_blocks(const unsigned char* source, int width, int height, int channels,
                   unsigned char* target, int block_width, int block_height) {
    if (width < 1 || height < 1 || channels < 1 || block_width < 1 || block_height < 1 || !source ||
        !target)
        return 0;
    int out_width = width / block_width;
    int out_height = height / block_height;
    if (out_width < 1) out_width = 1;
    if (out_height < 1) out_height = 1;
    for (int Y = 0; Y < out_height; ++Y) {
        int y0 = Y * block_height;
        int y1 = y0 + block_height < height ? y0 + block_height : height;
        for (int X = 0; X < out_width; ++X) {
            int x0 = X * block_width;
            int x1 = x0 + block_width < width ? x0 + block_width : width;
            unsigned long long area = (unsigned long long)(x1 - x0) * (unsigned long long)(y1 - y0);
            for (int c = 0; c < channels; ++c) {
                unsigned long long sum = area / 2;
                for (int y = y0; y < y1; ++y) {
                    const unsigned char* row = source + (size_t(y) * size_t(width)) * size_t(channels);
                    for (int x = x0; x < x1; ++x) sum += row[size_t(x) * size_t(channels) + size_t(c)];
                }
                target[(size_t(Y) * size_t(out_width) + size_t(X)) * size_t(channels) + size_t(c)] =
                    (unsigned char)(sum / area);
            }
        }
    }
    return 1;
}

namespace {

unsigned char* allocate(int width, int height, int channels) {
    return static_cast<unsigned char*>(std::malloc(size_t(width) * size_t(height) * size_t(channels)));
}

}  // namespace

unsigned char* make_level_zero(const unsigned char* pixels, int width, int height, int channels,
                               int max_size, int* out_width, int* out_height) {
    if (!pixels || width < 1 || height < 1 || channels < 1) return nullptr;
    if (max_size < 1) max_size = 1;
    // The same bytes as flipping a copy, resampling it to powers of two and
    // then averaging blocks down to max_size, made a strip of block rows at a
    // time: only level 0 itself and one strip are ever held, so a picture
    // whose powers of two pass the driver's limit costs no more than one
    // that does not.
    const int full_width = next_power_of_two(width);
    const int full_height = next_power_of_two(height);
    const bool resampled = full_width != width || full_height != height;
    const bool bilinear = full_width >= 2 && full_height >= 2;
    const int block_width = full_width > max_size ? full_width / max_size : 1;
    const int block_height = full_height > max_size ? full_height / max_size : 1;
    const int level_width = full_width / block_width;
    const int level_height = full_height / block_height;
    const size_t full_row = size_t(full_width) * size_t(channels);
    const size_t level_row = size_t(level_width) * size_t(channels);
    const row_view source{pixels, size_t(width) * size_t(channels), height, true};

    unsigned char* level = allocate(level_width, level_height, channels);
    if (!level) return nullptr;
    const bool reduced = block_width > 1 || block_height > 1;
    unsigned char* strip = nullptr;
    if (reduced) {
        strip = static_cast<unsigned char*>(std::malloc(full_row * size_t(block_height)));
        if (!strip) {
            std::free(level);
            return nullptr;
        }
    }
    for (int Y = 0; Y < level_height; ++Y) {
        // Rows Y * block_height onwards of the flipped, resampled picture.
        unsigned char* rows = reduced ? strip : level + size_t(Y) * level_row;
        for (int k = 0; k < block_height; ++k) {
            int row = Y * block_height + k;
            unsigned char* target = rows + size_t(k) * full_row;
            if (!resampled)
                std::memcpy(target, source.row(row), full_row);
            else if (bilinear)
                bilinear_row(source, width, height, channels, row, target, full_width, full_height);
            else
                nearest_row(source, width, height, channels, row, target, full_width, full_height);
        }
        if (reduced)
            average_blocks(strip, full_width, block_height, channels, level + size_t(Y) * level_row,
                           block_width, block_height);
    }
    std::free(strip);
    *out_width = level_width;
    *out_height = level_height;
    return level;
}
