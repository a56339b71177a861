// Exact Euclidean distance transform of a binary mask on a square-pixel
// grid: for every texel, the distance in texels from its centre to the
// centre of the nearest set texel, and which texel that is. Separable
// lower-envelope method, O(n).
#pragma once

#include <cmath>
#include <vector>

namespace distance_field {

// One line: squared distances in place. f holds 0 (set) or a large value.
inline void squared_line(std::vector<double>& f, int n, std::vector<double>& d, std::vector<int>& v,
                         std::vector<double>& z) {
    const double inf = 1e30;
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; ++q) {
        // z[0] is -inf, so the search always stops at the first parabola.
        double s;
        for (;;) {
            int p = v[k];
            s = ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * (q - p));
            if (s > z[k]) break;
            --k;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = inf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        double dq = q - v[k];
        d[q] = dq * dq + f[v[k]];
    }
    for (int q = 0; q < n; ++q) f[q] = d[q];
}

// mask: width * height flags, rows one after another. Returns distances in
// texels; a mask with no set texel gives a very large distance everywhere.
inline std::vector<float> transform(const std::vector<unsigned char>& mask, int width, int height) {
    const double far = 1e20;
    int n = width > height ? width : height;
    std::vector<double> grid(size_t(width) * height);
    for (size_t i = 0; i < grid.size(); ++i) grid[i] = mask[i] ? 0.0 : far;
    std::vector<double> line(n), d(n), z(n + 1);
    std::vector<int> v(n);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) line[y] = grid[size_t(y) * width + x];
        squared_line(line, height, d, v, z);
        for (int y = 0; y < height; ++y) grid[size_t(y) * width + x] = line[y];
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) line[x] = grid[size_t(y) * width + x];
        squared_line(line, width, d, v, z);
        for (int x = 0; x < width; ++x) grid[size_t(y) * width + x] = line[x];
    }
    std::vector<float> out(grid.size());
    for (size_t i = 0; i < grid.size(); ++i) out[i] = float(std::sqrt(grid[i]));
    return out;
}

// The same transform, returning for every texel the index (y * width + x)
// of the nearest set texel, or -1 when the mask is empty.
inline std::vector<int> nearest(const std::vector<unsigned char>& mask, int width, int height) {
    const double far = 1e20;
    int n = width > height ? width : height;
    std::vector<double> grid(size_t(width) * height);
    std::vector<int> row_of(size_t(width) * height, -1);
    std::vector<double> line(n), d(n), z(n + 1);
    std::vector<int> v(n);
    // Columns: the nearest set row in each column, by a forward and a backward sweep.
    for (int x = 0; x < width; ++x) {
        int last = -1;
        for (int y = 0; y < height; ++y) {
            if (mask[size_t(y) * width + x]) last = y;
            row_of[size_t(y) * width + x] = last;
        }
        last = -1;
        for (int y = height - 1; y >= 0; --y) {
            size_t i = size_t(y) * width + x;
            if (mask[i]) last = y;
            if (last >= 0 && (row_of[i] < 0 || last - y < y - row_of[i])) row_of[i] = last;
            grid[i] = row_of[i] < 0 ? far : double(row_of[i] - y) * (row_of[i] - y);
        }
    }
    // Rows: the lower envelope of the column parabolas, remembering whose it is.
    std::vector<int> out(size_t(width) * height, -1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) line[x] = grid[size_t(y) * width + x];
        int k = 0;
        v[0] = 0;
        z[0] = -1e30;
        z[1] = 1e30;
        for (int q = 1; q < width; ++q) {
            double s;
            for (;;) {
                int p = v[k];
                s = ((line[q] + double(q) * q) - (line[p] + double(p) * p)) / (2.0 * (q - p));
                if (s > z[k]) break;
                --k;
            }
            ++k;
            v[k] = q;
            z[k] = s;
            z[k + 1] = 1e30;
        }
        k = 0;
        for (int q = 0; q < width; ++q) {
            while (z[k + 1] < q) ++k;
            int column = v[k];
            int row = row_of[size_t(y) * width + column];
            out[size_t(y) * width + q] = row < 0 ? -1 : row * width + column;
        }
    }
    return out;
}

}  // namespace distance_field
