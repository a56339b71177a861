// Exact Euclidean distance transform of a binary mask on a square-pixel
// grid: for every texel, the distance in texels from its centre to the
// centre of the nearest set texel. Separable lower-envelope method, O(n).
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

}  // namespace distance_field
