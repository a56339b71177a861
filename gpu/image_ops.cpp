// CPU side of texture creation.
#include "image_ops.h"

#include <cstdint>
#include <cstring>
#include <vector>

void flip_rows(unsigned char* pixels, int width, int height, int channels) {
    size_t row = size_t(width) * size_t(channels);
    for (int i = 0; 2 * i < height; ++i) {
        unsigned char* a = pixels + size_t(i) * row;
        unsigned char* b = pixels + size_t(height - 1 - i) * row;
        if (a == b) continue;
        for (size_t k = 0; k < row; ++k) {
            unsigned char t = a[k];
            a[k] = b[k];
            b[k] = t;
        }
    }
}

int next_power_of_two(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

int scale_image_bilinear(const unsigned char* source, int width, int height, int channels,
                         unsigned char* target, int target_width, int target_height) {
    if (width < 1 || height < 1 || target_width < 2 || target_height < 2 || channels < 1 ||
        !source || !target)
        return 0;
    float dx = float(width - 1) / float(target_width - 1);
    float dy = float(height - 1) / float(target_height - 1);
    // A one-texel side has no neighbour: the clamp below would go to -1.
    int max_ix = width >= 2 ? width - 2 : 0;
    int max_iy = height >= 2 ? height - 2 : 0;
    int step_x = width >= 2 ? channels : 0;
    size_t step_y = height >= 2 ? size_t(width) * size_t(channels) : 0;
    for (int Y = 0; Y < target_height; ++Y) {
        float sy = float(Y) * dy;
        int iy = int(sy);
        if (iy > max_iy) iy = max_iy;
        float fy = sy - float(iy);
        for (int X = 0; X < target_width; ++X) {
            float sx = float(X) * dx;
            int ix = int(sx);
            if (ix > max_ix) ix = max_ix;
            float fx = sx - float(ix);
            const unsigned char* p00 = source + (size_t(iy) * size_t(width) + size_t(ix)) * size_t(channels);
            const unsigned char* p10 = p00 + step_x;
            const unsigned char* p01 = p00 + step_y;
            const unsigned char* p11 = p01 + step_x;
            unsigned char* out = target + (size_t(Y) * size_t(target_width) + size_t(X)) * size_t(channels);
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
    return 1;
}

void scale_image_nearest(const unsigned char* source, int width, int height, int channels,
                         unsigned char* target, int target_width, int target_height) {
    for (int Y = 0; Y < target_height; ++Y) {
        int sy = target_height > 1 ? int((long long)Y * (height - 1) * 2 / (target_height - 1) + 1) / 2 : 0;
        for (int X = 0; X < target_width; ++X) {
            int sx = target_width > 1 ? int((long long)X * (width - 1) * 2 / (target_width - 1) + 1) / 2 : 0;
            std::memcpy(target + (size_t(Y) * size_t(target_width) + size_t(X)) * size_t(channels),
                        source + (size_t(sy) * size_t(width) + size_t(sx)) * size_t(channels),
                        size_t(channels));
        }
    }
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

int mip_level_count(int width, int height) {
    int levels = 0;
    for (long long block = 2; block <= width || block <= height; block *= 2) ++levels;
    return levels;
}

int mip_level_side(int side, int level) {
    for (int i = 0; i < level; ++i) side = (side + 1) / 2;
    return side;
}

int mip_chain_side(int side, int level) {
    int reduced = level < 31 ? side >> level : 0;
    return reduced < 1 ? 1 : reduced;
}

size_t mip_chain_bytes(int width, int height, int channels) {
    if (width < 1 || height < 1 || channels < 1) return 0;
    size_t bytes = 0;
    int levels = mip_level_count(width, height);
    for (int L = 1; L <= levels; ++L)
        bytes += size_t(mip_chain_side(width, L)) * size_t(mip_chain_side(height, L)) * size_t(channels);
    return bytes;
}

namespace {

// Sums of one mip level, two rows at a time. Sums cover every block of the
// level, including the blocks cut at the right and bottom edges, because a
// cut block feeds the single texel of a later level that is wider than the
// image. The written level holds only the texels average_blocks gives.
struct sum_level {
    int sum_width, sum_height;  // blocks, cut ones included: ceil(side / 2^L)
    int out_width, out_height;  // written texels: side >> L, at least 1
    uint64_t area;              // texels under each written texel
    int shift;                  // log2(area) when area is a power of two, else -1
    bool wide;                  // 64-bit sums: 255 * area does not fit in 32 bits
    std::vector<uint32_t> narrow[2];
    std::vector<uint64_t> wide_rows[2];
    unsigned char* out;
};

// Adds 2 x 2 texel groups of rows a and b (b may be absent at the bottom edge)
// into one row of sums half as wide, the last column alone if the width is odd.
template <int C, typename In, typename Sum>
void sum_pairs(const In* a, const In* b, int width, Sum* sums) {
    int pairs = width / 2;
    if (b) {
        for (int x = 0; x < pairs; ++x)
            for (int k = 0; k < C; ++k)
                sums[x * C + k] = Sum(a[2 * x * C + k]) + Sum(a[2 * x * C + C + k]) +
                                  Sum(b[2 * x * C + k]) + Sum(b[2 * x * C + C + k]);
        if (width & 1)
            for (int k = 0; k < C; ++k)
                sums[pairs * C + k] = Sum(a[2 * pairs * C + k]) + Sum(b[2 * pairs * C + k]);
    } else {
        for (int x = 0; x < pairs; ++x)
            for (int k = 0; k < C; ++k)
                sums[x * C + k] = Sum(a[2 * x * C + k]) + Sum(a[2 * x * C + C + k]);
        if (width & 1)
            for (int k = 0; k < C; ++k) sums[pairs * C + k] = Sum(a[2 * pairs * C + k]);
    }
}

// Rounded means, halves up: (sum + area / 2) / area, as average_blocks does it.
template <typename Sum>
void write_means(const Sum* sums, size_t count, const sum_level& level, unsigned char* out) {
    Sum half = Sum(level.area / 2);
    if (level.shift >= 0) {
        int shift = level.shift;
        for (size_t i = 0; i < count; ++i) out[i] = (unsigned char)((sums[i] + half) >> shift);
    } else {
        Sum area = Sum(level.area);
        for (size_t i = 0; i < count; ++i) out[i] = (unsigned char)((sums[i] + half) / area);
    }
}

template <int C>
void finish_row(std::vector<sum_level>& levels, size_t l, int y);

// Row y of level l + 1 from rows 2y and 2y + 1 of level l (2y alone at the edge).
template <int C>
void sum_next_row(std::vector<sum_level>& levels, size_t l, int y) {
    sum_level& from = levels[l];
    sum_level& to = levels[l + 1];
    bool both = 2 * y + 1 < from.sum_height;
    int slot = y & 1;
    if (!from.wide && !to.wide)
        sum_pairs<C>(from.narrow[0].data(), both ? from.narrow[1].data() : nullptr, from.sum_width,
                     to.narrow[slot].data());
    else if (!from.wide)
        sum_pairs<C>(from.narrow[0].data(), both ? from.narrow[1].data() : nullptr, from.sum_width,
                     to.wide_rows[slot].data());
    else
        sum_pairs<C>(from.wide_rows[0].data(), both ? from.wide_rows[1].data() : nullptr, from.sum_width,
                     to.wide_rows[slot].data());
    finish_row<C>(levels, l + 1, y);
}

// Row y of level l's sums is complete: write its texels and pass it upwards.
template <int C>
void finish_row(std::vector<sum_level>& levels, size_t l, int y) {
    sum_level& level = levels[l];
    int slot = y & 1;
    if (y < level.out_height) {
        size_t count = size_t(level.out_width) * C;
        unsigned char* out = level.out + size_t(y) * count;
        if (level.wide)
            write_means(level.wide_rows[slot].data(), count, level, out);
        else
            write_means(level.narrow[slot].data(), count, level, out);
    }
    if (l + 1 < levels.size() && (slot == 1 || y == level.sum_height - 1)) sum_next_row<C>(levels, l, y / 2);
}

template <int C>
void build_chain(const unsigned char* level0, int width, int height, std::vector<sum_level>& levels) {
    const size_t row = size_t(width) * C;
    sum_level& first = levels[0];
    for (int y = 0; y < first.sum_height; ++y) {
        const unsigned char* a = level0 + size_t(2 * y) * row;
        const unsigned char* b = 2 * y + 1 < height ? a + row : nullptr;
        sum_pairs<C>(a, b, width, first.narrow[y & 1].data());
        finish_row<C>(levels, 0, y);
    }
}

}  // namespace

int build_mip_chain(const unsigned char* level0, int width, int height, int channels,
                    unsigned char* chain) {
    if (width < 1 || height < 1 || channels < 1 || channels > 4 || !level0 || !chain) return 0;
    int count = mip_level_count(width, height);
    std::vector<sum_level> levels(static_cast<size_t>(count));
    unsigned char* out = chain;
    for (int L = 1; L <= count; ++L) {
        sum_level& level = levels[size_t(L - 1)];
        long long block = 1LL << L;
        level.sum_width = int((width + block - 1) / block);
        level.sum_height = int((height + block - 1) / block);
        level.out_width = mip_chain_side(width, L);
        level.out_height = mip_chain_side(height, L);
        // A written texel covers a whole block, or the whole side when the side
        // is shorter than the block; the cut blocks are never written.
        level.area = uint64_t(block < width ? block : width) * uint64_t(block < height ? block : height);
        level.shift = -1;
        for (int s = 0; s < 64; ++s)
            if (level.area == uint64_t(1) << s) level.shift = s;
        level.wide = level.area * 255 > UINT32_MAX;
        size_t sums = size_t(level.sum_width) * size_t(channels);
        for (int r = 0; r < 2; ++r) {
            if (level.wide)
                level.wide_rows[r].resize(sums);
            else
                level.narrow[r].resize(sums);
        }
        level.out = out;
        out += size_t(level.out_width) * size_t(level.out_height) * size_t(channels);
    }
    if (count == 0) return 1;
    switch (channels) {
        case 1: build_chain<1>(level0, width, height, levels); break;
        case 2: build_chain<2>(level0, width, height, levels); break;
        case 3: build_chain<3>(level0, width, height, levels); break;
        default: build_chain<4>(level0, width, height, levels); break;
    }
    return 1;
}
