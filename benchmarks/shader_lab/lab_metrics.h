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

// The 2-row alternation: over the lit 2x2 blocks, the RMS (levels, all
// channels) of the second difference of 2-row block means down a column,
// (B[k-1] - 2 B[k] + B[k+1]) / 4 with B[k] the mean of rows 2k and 2k+1 of a
// column: a pattern that flips every two rows, such as a march shared by
// the pixels of each 2x2 quad leaves, shows here; smooth gradients do not.
// Measured where either frame is lit, so an image and its reference compare.
double two_row_alternation(const frame& f, const frame& lit_with);

// Lower borders: per column, the image row (counted from the top) of the
// lowest pixel of the lowest run of at least three bright pixels, or -1. A
// pixel is bright when its green is at least half the frame's 99th
// percentile of green (and at least 16 levels): curtains' lower borders.
std::vector<int> lower_borders(const frame& f);

// How far lower borders moved between two frames: the median of |row a -
// row b| over the columns where both have one; columns gets their count.
double median_border_move(const std::vector<int>& a, const std::vector<int>& b, int& columns);

// The largest change of any pixel and channel between two frames, in levels.
int largest_change(const frame& a, const frame& b);

}  // namespace lab

// ---- figures of the sky: stars and the night limb's airglow ring

namespace lab {

// Point sources in the rows [top, bottom) counted from the top of the image
// (frames hold the bottom row first): a pixel whose brightest channel stands
// at least 25 levels above every pixel two away, and is the brightest of its
// 3x3 neighbourhood (the first of equals), so that each star counts once.
int count_point_sources(const frame& f, int top, int bottom);

// A line of pixels across the ring at one place along it, in pixel
// coordinates of the frame's bottom-up rows: from (x0, y0) to (x1, y1).
struct ring_cut {
    double x0, y0, x1, y1;
};

struct ring_figures {
    int cuts = 0;              // cuts inside the frame
    double mean = 0.0;         // mean over cuts of the brightest green along each
    double below_share = 0.0;  // cuts whose brightest green is below 0.3 of the mean
};

// The ring's brightness at each cut is the brightest green along it: a ring
// thinner than a pixel that the pixels sample rather than filter leaves gaps.
ring_figures ring_continuity(const frame& f, const std::vector<ring_cut>& cuts);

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

// ---- figures of the ground by day: the sea against the land, the glint's top

namespace lab {

// A box as shares of the frame's width and height, rows counted from the top.
struct box {
    double left, top, right, bottom;
};

// The mean 8-bit colour of the pixels in the box (frames hold the bottom row
// first); pixels gets their count, 0 for a box outside the frame.
struct box_colour {
    double rgb[3] = {};
    int pixels = 0;
};
box_colour box_mean(const frame& f, box b);

// The glint's flat top: glint pixels are those of the frame's lower half
// whose red stands above blue by more than 10 levels and above 100 (sunlit
// water reddened by a low sun); near_top is the share of them within 10
// levels in every channel of the brightest (largest R + G + B, the first of
// equals). A glint clipped flat has a large share there.
struct glint_figures {
    int pixels = 0;
    int brightest[3] = {};
    double near_top = 0.0;
};
glint_figures glint_top(const frame& f);

}  // namespace lab
