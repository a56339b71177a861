// The shader lab's image figures: masked PSNR of 2x2 block means, per-pixel
// RMS error and high-frequency grain over the same lit pixels, and the
// similarity search over a time series of frames. Pure logic, no GL.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace lab {

// An 8-bit RGB frame, rows in any order (both frames of a comparison alike).
struct frame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

struct comparison {
    double psnr_db = 99.0;     // of 2x2 block means over the lit blocks; 99 when equal or nothing is lit
    double coverage = 0.0;     // lit blocks over all blocks
    double rms_levels[3] = {};  // per-pixel RMS difference of R, G, B in 8-bit levels, lit pixels only
    double grain = 0.0;         // RMS of the image minus its 3x3 box mean, lit pixels, all channels
    double reference_grain = 0.0;
};

// Lit: a 2x2 block where either frame's mean exceeds 2% in some channel; the
// pixel figures use the pixels of those blocks, so a dark sky counts nowhere.
comparison compare_frames(const frame& image, const frame& reference);

// Per 2x2 block and channel, the sum of its four pixels: what the series keeps of each frame.
struct block_sums {
    int width = 0, height = 0;  // in blocks
    std::vector<std::uint16_t> sums;
};
block_sums sum_blocks(const frame& f);
double block_psnr(const block_sums& a, const block_sums& b);

struct similar_pair {
    double psnr_db;
    int first, second;  // frame indices
};

// Frames taken at equal steps: for each lag of at least min_lag steps the most
// similar pair, then the best count lags, best first, leaving out lags within
// two steps of a better one (one peak, one entry).
std::vector<similar_pair> most_similar_lags(const std::vector<block_sums>& frames, int min_lag, int count);

// The median PSNR of the pairs lag steps apart (99 with none).
double median_psnr_at_lag(const std::vector<block_sums>& frames, int lag);

// Where f peaks near centre: a grid of 21 points over centre +- half_width,
// then again around the best point with a tenth of the width, levels times.
// Returns the best argument; best_value gets f there.
double refine_peak(const std::function<double(double)>& f, double centre, double half_width, int levels,
                   double& best_value);

}  // namespace lab

namespace lab {

// Shimmer between two frames of a camera turning: b is drawn with the camera
// turned right by turn_rad about its up axis from a (vertical field of view
// fov_deg, rows bottom first as glReadPixels gives them). Each pixel of b is
// compared with a at the place that shows the same direction (bilinear):
// what a moving camera should see move smoothly, and does not, is shimmer.
struct shimmer_figures {
    int light_pixels = 0;       // where b or the moved a is at least light_level in its largest channel
    double changed = 0.0;       // of those, the share whose largest channel changes by more than change
    double changed_raw = 0.0;   // the same against a in place, not moved
};
shimmer_figures measure_shimmer(const frame& a, const frame& b, double fov_deg, double turn_rad, int light_level,
                                double change);

}  // namespace lab
