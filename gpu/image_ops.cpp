// CPU side of texture creation: row flip, resampling, block means and level 0
// of a texture. The mip chain built from level 0 lives in mip_chain.cpp.
#include "image_ops.h"

#include <cstdlib>
#include <cstring>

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

int scale_image_nearest(const unsigned char* source, int width, int height, int channels,
                        unsigned char* target, int target_width, int target_height) {
    if (width < 1 || height < 1 || target_width < 1 || target_height < 1 || channels < 1 ||
        !source || !target)
        return 0;
    for (int Y = 0; Y < target_height; ++Y) {
        int sy = target_height > 1 ? int((long long)Y * (height - 1) * 2 / (target_height - 1) + 1) / 2 : 0;
        for (int X = 0; X < target_width; ++X) {
            int sx = target_width > 1 ? int((long long)X * (width - 1) * 2 / (target_width - 1) + 1) / 2 : 0;
            std::memcpy(target + (size_t(Y) * size_t(target_width) + size_t(X)) * size_t(channels),
                        source + (size_t(sy) * size_t(width) + size_t(sx)) * size_t(channels),
                        size_t(channels));
        }
    }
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
    unsigned char* work = allocate(width, height, channels);
    if (!work) return nullptr;
    std::memcpy(work, pixels, size_t(width) * size_t(height) * size_t(channels));
    flip_rows(work, width, height, channels);

    int target_width = next_power_of_two(width);
    int target_height = next_power_of_two(height);
    if (target_width != width || target_height != height) {
        unsigned char* scaled = allocate(target_width, target_height, channels);
        if (!scaled) {
            std::free(work);
            return nullptr;
        }
        if (!scale_image_bilinear(work, width, height, channels, scaled, target_width, target_height))
            scale_image_nearest(work, width, height, channels, scaled, target_width, target_height);
        std::free(work);
        work = scaled;
        width = target_width;
        height = target_height;
    }

    if (width > max_size || height > max_size) {
        int block_width = width > max_size ? width / max_size : 1;
        int block_height = height > max_size ? height / max_size : 1;
        int reduced_width = width / block_width;
        int reduced_height = height / block_height;
        unsigned char* reduced = allocate(reduced_width, reduced_height, channels);
        if (!reduced) {
            std::free(work);
            return nullptr;
        }
        average_blocks(work, width, height, channels, reduced, block_width, block_height);
        std::free(work);
        work = reduced;
        width = reduced_width;
        height = reduced_height;
    }
    *out_width = width;
    *out_height = height;
    return work;
}
