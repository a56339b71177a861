// The shader lab's image figures. The block PSNR forgives fine dither by
// averaging 2x2 blocks; the per-pixel RMS and the grain are there to see it.
#include "lab_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lab {

namespace {

// A block is lit when its four-pixel sum exceeds 4 x 2% of 255 in some channel.
const double lit_sum = 4.0 * 0.02 * 255.0;

// Identical frames have no error and would give an infinite ratio, so the result is capped at 99
// dB. A mean squared error of 1 gives about 48.1 dB, and the largest possible one, 255 squared,
// gives 0.
double psnr_of_mse(double mse) { return mse <= 0.0 ? 99.0 : std::min(99.0, 10.0 * std::log10(255.0 * 255.0 / mse)); }

// The pixel minus the mean of its 3x3 neighbourhood, one channel.
double high_pass(const frame& f, int x, int y, int c) {
    // The neighbourhood is read without a bounds check, so x and y must lie at least one pixel
    // inside the frame. The mean includes the pixel itself: a lone 90 on black yields 90 - 10 =
    // 80.
    double sum = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += f.rgb[(size_t(y + dy) * f.width + x + dx) * 3 + c];
    return f.rgb[(size_t(y) * f.width + x) * 3 + c] - sum / 9.0;
}

}  // namespace

// Each block keeps the plain sum of its four pixels per channel, at most 4 x 255 = 1020, which
// fits 16 bits and loses nothing to rounding. An odd last column or row belongs to no block: a 5x5
// frame gives 2x2 blocks.
block_sums sum_blocks(const frame& f) {
    block_sums s;
    s.width = f.width / 2;
    s.height = f.height / 2;
    s.sums.assign(size_t(s.width) * s.height * 3, 0);
    for (int by = 0; by < s.height; ++by)
        for (int bx = 0; bx < s.width; ++bx)
            for (int c = 0; c < 3; ++c) {
                unsigned sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += f.rgb[(size_t(2 * by + dy) * f.width + 2 * bx + dx) * 3 + c];
                s.sums[(size_t(by) * s.width + bx) * 3 + c] = std::uint16_t(sum);
            }
    return s;
}

// Blocks are paired by index, so both frames need the same width for a pair to show the same
// place. A block counts when either frame lights it, which keeps light that vanished in the error
// while dark sky does not dilute it. With no lit block the result is 99, as for identical frames.
double block_psnr(const block_sums& a, const block_sums& b) {
    double sum = 0.0;
    long counted = 0;
    size_t blocks = std::min(a.sums.size(), b.sums.size()) / 3;
    for (size_t i = 0; i < blocks; ++i) {
        const std::uint16_t* pa = &a.sums[i * 3];
        const std::uint16_t* pb = &b.sums[i * 3];
        bool lit = false;
        for (int c = 0; c < 3; ++c) lit = lit || pa[c] > lit_sum || pb[c] > lit_sum;
        if (!lit) continue;
        ++counted;
        for (int c = 0; c < 3; ++c) {
            // The quarter turns a difference of four-pixel sums into one of block means: sums 4
            // apart differ by one level.
            double d = (double(pa[c]) - double(pb[c])) * 0.25;
            sum += d * d;
        }
    }
    return counted ? psnr_of_mse(sum / (3.0 * counted)) : 99.0;
}

// One walk over the blocks gathers the block, pixel and grain errors, so they share one choice of
// lit blocks. Both frames must have the same size, since the indices come from image and are used
// on reference unchecked.
comparison compare_frames(const frame& image, const frame& reference) {
    comparison out;
    block_sums a = sum_blocks(image), b = sum_blocks(reference);
    int w = image.width;
    double block_sum = 0.0, pixel_sum[3] = {0, 0, 0}, grain_sum = 0.0, reference_grain_sum = 0.0;
    long lit_blocks = 0, lit_pixels = 0, grain_pixels = 0;
    for (int by = 0; by < a.height; ++by)
        for (int bx = 0; bx < a.width; ++bx) {
            size_t i = (size_t(by) * a.width + bx) * 3;
            bool lit = false;
            for (int c = 0; c < 3; ++c) lit = lit || a.sums[i + c] > lit_sum || b.sums[i + c] > lit_sum;
            if (!lit) continue;
            ++lit_blocks;
            for (int c = 0; c < 3; ++c) {
                double d = (double(a.sums[i + c]) - double(b.sums[i + c])) * 0.25;
                block_sum += d * d;
            }
            // The block's own four pixels are compared without averaging, so dither that cancels
            // out in the block sum still shows here.
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    int x = 2 * bx + dx, y = 2 * by + dy;
                    size_t p = (size_t(y) * w + x) * 3;
                    ++lit_pixels;
                    for (int c = 0; c < 3; ++c) {
                        double d = double(image.rgb[p + c]) - double(reference.rgb[p + c]);
                        pixel_sum[c] += d * d;
                    }
                    // The grain needs the whole 3x3 neighbourhood inside the frame.
                    if (x < 1 || y < 1 || x + 1 >= w || y + 1 >= image.height) continue;
                    ++grain_pixels;
                    for (int c = 0; c < 3; ++c) {
                        double g = high_pass(image, x, y, c), r = high_pass(reference, x, y, c);
                        grain_sum += g * g;
                        reference_grain_sum += r * r;
                    }
                }
        }
    long all_blocks = long(a.width) * a.height;
    out.coverage = all_blocks ? double(lit_blocks) / all_blocks : 0.0;
    out.psnr_db = lit_blocks ? psnr_of_mse(block_sum / (3.0 * lit_blocks)) : 99.0;
    // The RMS stays separate per channel, hence the division by pixels alone; the block and grain
    // figures pool the three channels and divide by three times their count.
    for (int c = 0; c < 3; ++c) out.rms_levels[c] = lit_pixels ? std::sqrt(pixel_sum[c] / lit_pixels) : 0.0;
    if (grain_pixels) {
        out.grain = std::sqrt(grain_sum / (3.0 * grain_pixels));
        out.reference_grain = std::sqrt(reference_grain_sum / (3.0 * grain_pixels));
    }
    return out;
}

// Compares each frame with the one lag later, for each lag from min_lag (at least 1) up, and keeps
// the best pair per lag. The work grows with the square of the number of frames. Fewer than count
// pairs come back when the lags run out.
std::vector<similar_pair> most_similar_lags(const std::vector<block_sums>& frames, int min_lag, int count) {
    int n = int(frames.size());
    std::vector<similar_pair> best_at_lag;  // one per lag, index lag - min_lag
    for (int lag = std::max(1, min_lag); lag < n; ++lag) {
        // The starting value lies below any PSNR, which is never negative here, so the first pair
        // replaces it. The strict comparison then keeps the earliest pair among equals.
        similar_pair best{-1.0, 0, lag};
        for (int i = 0; i + lag < n; ++i) {
            double p = block_psnr(frames[i], frames[i + lag]);
            if (p > best.psnr_db) best = {p, i, i + lag};
        }
        best_at_lag.push_back(best);
    }
    std::vector<similar_pair> sorted = best_at_lag;
    // Stable, so that among equal PSNRs the shorter lag stays in front and is picked first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const similar_pair& a, const similar_pair& b) { return a.psnr_db > b.psnr_db; });
    std::vector<similar_pair> picked;
    for (const similar_pair& s : sorted) {
        if (int(picked.size()) >= count) break;
        // Neighbouring lags tend to score alike, so one within 2 of a picked lag is passed over:
        // after lag 30, lags 28 to 32 are out and 33 may still be picked.
        bool near = false;
        for (const similar_pair& q : picked)
            near = near || std::abs((s.second - s.first) - (q.second - q.first)) <= 2;
        if (!near) picked.push_back(s);
    }
    return picked;
}

// For an even number of pairs this takes the upper of the two middle values. A lag below 1, or one
// as long as the sequence, leaves no pairs and gives 99.
double median_psnr_at_lag(const std::vector<block_sums>& frames, int lag) {
    std::vector<double> values;
    for (size_t i = 0; lag > 0 && i + lag < frames.size(); ++i) values.push_back(block_psnr(frames[i], frames[i + lag]));
    if (values.empty()) return 99.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Searches for a maximum on ever finer grids and calls f 1 + 20 x levels times. With half_width 1
// and three levels the steps are 0.1, 0.01 and 0.001. It follows the best sample of each grid, so
// a narrow peak between the first samples can be missed.
double refine_peak(const std::function<double(double)>& f, double centre, double half_width, int levels,
                   double& best_value) {
    double best = centre;
    best_value = f(centre);
    for (int level = 0; level < levels; ++level) {
        // The grid stays centred on the best point of the level before, even when best moves
        // during the loop.
        double middle = best;
        for (int k = -10; k <= 10; ++k) {
            if (k == 0) continue;
            double x = middle + half_width * k / 10.0;
            double v = f(x);
            if (v > best_value) {
                best_value = v;
                best = x;
            }
        }
        // The next grid reaches one step of this one to either side, which covers the gap up to
        // the neighbouring samples.
        half_width /= 10.0;
    }
    return best;
}

// RMS of the second difference between block rows, which is zero on an even vertical gradient and
// largest for rows that alternate. Whether a block counts is decided from both frames, which must
// have the same size. The first and last block rows lack a neighbour and serve only as one.
double two_row_alternation(const frame& f, const frame& lit_with) {
    block_sums a = sum_blocks(f), b = sum_blocks(lit_with);
    double sum = 0.0;
    long count = 0;
    for (int by = 1; by + 1 < a.height; ++by)
        for (int bx = 0; bx < a.width; ++bx) {
            size_t i = (size_t(by) * a.width + bx) * 3;
            bool lit = false;
            for (int c = 0; c < 3; ++c) lit = lit || a.sums[i + c] > lit_sum || b.sums[i + c] > lit_sum;
            if (!lit) continue;
            size_t up = i - size_t(a.width) * 3, down = i + size_t(a.width) * 3;
            for (int c = 0; c < 3; ++c) {
                // Block sums of four pixels: a block's mean is sum / 4.
                double d = (double(a.sums[up + c]) - 2.0 * a.sums[i + c] + a.sums[down + c]) * 0.25 * 0.25;
                // The second quarter scales the second difference to the swing around the mean:
                // rows alternating between 100 and 104 give (100 - 208 + 100) / 4 = -2.
                sum += d * d;
                ++count;
            }
        }
    return count ? std::sqrt(sum / count) : 0.0;
}

// For each column, finds the lowest place where green stays bright for three pixels, as a row
// counted from the top; -1 where there is none.
std::vector<int> lower_borders(const frame& f) {
    std::vector<int> green;
    green.reserve(size_t(f.width) * f.height);
    for (size_t i = 1; i < f.rgb.size(); i += 3) green.push_back(f.rgb[i]);
    std::vector<int> borders(f.width, -1);
    if (green.empty()) return borders;
    std::vector<int> sorted = green;
    // The threshold is half the 99th percentile, so a few very bright pixels do not set it, and at
    // least 16, so a dark frame does not turn noise into a border. The selection reorders its
    // input, hence the copy: green must keep its pixel order for the scan.
    size_t at = sorted.size() * 99 / 100;
    std::nth_element(sorted.begin(), sorted.begin() + at, sorted.end());
    int bright = std::max(16, sorted[at] / 2);
    // Rows are stored bottom row first (as GL reads them): scan up from the bottom.
    for (int x = 0; x < f.width; ++x) {
        int run = 0;
        for (int y = 0; y < f.height; ++y) {
            run = green[size_t(y) * f.width + x] >= bright ? run + 1 : 0;
            if (run == 3) {
                // The run began two rows before y, and the flip turns that into a row from the
                // top: in a frame 100 high, a run at y = 10, 11, 12 gives 89.
                borders[x] = f.height - 1 - (y - 2);
                break;
            }
        }
    }
    return borders;
}

// Columns without a border in either list are left out, and columns returns how many were used. A
// result of 0 with columns at 0 therefore means no data, not no movement.
double median_border_move(const std::vector<int>& a, const std::vector<int>& b, int& columns) {
    std::vector<int> moves;
    for (size_t x = 0; x < a.size() && x < b.size(); ++x)
        if (a[x] >= 0 && b[x] >= 0) moves.push_back(std::abs(a[x] - b[x]));
    columns = int(moves.size());
    if (moves.empty()) return 0.0;
    std::sort(moves.begin(), moves.end());
    size_t n = moves.size();
    return n % 2 ? moves[n / 2] : 0.5 * (moves[n / 2 - 1] + moves[n / 2]);
}

int largest_change(const frame& a, const frame& b) {
    int most = 0;
    for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i) most = std::max(most, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return most;
}

}  // namespace lab

// ---- figures of the sky

namespace lab {

namespace {

int brightest_channel(const frame& f, int x, int y) {
    const unsigned char* p = &f.rgb[(size_t(y) * f.width + x) * 3];
    return std::max(p[0], std::max(p[1], p[2]));
}

}  // namespace

// Counts small bright spots in rows top to bottom - 1, counted from the top. The limits are
// clamped to leave two pixels at each edge, because the tests read that far without a bounds
// check.
int count_point_sources(const frame& f, int top, int bottom) {
    int count = 0;
    top = std::max(top, 2);
    bottom = std::min(bottom, f.height - 2);
    for (int row = top; row < bottom; ++row) {
        int y = f.height - 1 - row;
        for (int x = 2; x < f.width - 2; ++x) {
            int v = brightest_channel(f, x, y);
            // A shortcut: such a pixel could not be 25 levels above its surroundings anyway.
            if (v < 25) continue;
            bool star = true;
            // The eight points two pixels away must each be at least 25 darker, which rejects
            // broad patches: in an even 3x3 square, each corner sees another corner just as
            // bright.
            for (int dy = -2; dy <= 2 && star; dy += 2)
                for (int dx = -2; dx <= 2 && star; dx += 2)
                    if ((dx || dy) && brightest_channel(f, x + dx, y + dy) + 25 > v) star = false;
            // The first of equals in reading order (top row first) is the star.
            for (int dy = -1; dy <= 1 && star; ++dy)
                for (int dx = -1; dx <= 1 && star; ++dx) {
                    if (!dx && !dy) continue;
                    int w = brightest_channel(f, x + dx, y + dy);
                    // Rows are stored bottom first, so a larger y is higher in the image. Of two
                    // equal pixels side by side, the left one counts and the right one does not,
                    // so the pair is one star.
                    bool earlier = dy > 0 || (dy == 0 && dx < 0);
                    if (w > v || (earlier && w == v)) star = false;
                }
            count += star;
        }
    }
    return count;
}

// Takes the green peak along each cut across the ring, then the share of cuts whose peak is under
// 0.3 of the mean. Peaks of 100, 100 and 10 have mean 70 and threshold 21, so the share is 1/3.
// Cut coordinates address the stored rows directly, bottom row first.
ring_figures ring_continuity(const frame& f, const std::vector<ring_cut>& cuts) {
    ring_figures r;
    std::vector<double> peaks;
    for (const ring_cut& c : cuts) {
        double length = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
        // Four samples per pixel of length, so that a thin ring is not stepped over. The minimum
        // of 1 keeps a cut of zero length from dividing by zero.
        int steps = std::max(1, int(std::ceil(length * 4.0)));
        int peak = -1;
        for (int i = 0; i <= steps; ++i) {
            double a = double(i) / steps;
            int x = int(std::floor(c.x0 + a * (c.x1 - c.x0)));
            int y = int(std::floor(c.y0 + a * (c.y1 - c.y0)));
            if (x < 0 || y < 0 || x >= f.width || y >= f.height) {
                // A cut that leaves the frame is dropped whole, since the ring might cross it in
                // the part that cannot be seen.
                peak = -1;
                break;
            }
            peak = std::max(peak, int(f.rgb[(size_t(y) * f.width + x) * 3 + 1]));
        }
        if (peak >= 0) peaks.push_back(peak);
    }
    r.cuts = int(peaks.size());
    if (peaks.empty()) return r;
    for (double p : peaks) r.mean += p;
    r.mean /= double(peaks.size());
    int below = 0;
    for (double p : peaks) below += p < 0.3 * r.mean;
    r.below_share = double(below) / double(peaks.size());
    return r;
}

}  // namespace lab

namespace lab {

namespace {

// The largest channel of f at a point between pixel centres; -1 off the frame.
double brightest_channel_at(const frame& f, double x, double y) {
    // Whole coordinates are pixel centres here. The blend needs the next column and row too, so a
    // point on the last column or row already counts as off the frame.
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    if (x0 < 0 || y0 < 0 || x0 + 1 >= f.width || y0 + 1 >= f.height) return -1.0;
    double fx = x - x0, fy = y - y0;
    return (1 - fx) * (1 - fy) * brightest_channel(f, x0, y0) + fx * (1 - fy) * brightest_channel(f, x0 + 1, y0) +
           (1 - fx) * fy * brightest_channel(f, x0, y0 + 1) + fx * fy * brightest_channel(f, x0 + 1, y0 + 1);
}

// The change is relative to the brighter value: 100 against 70 differs by 30, more than 0.25 x
// 100. Two zeros are never a change.
bool changed_by(double u, double v, double change) { return std::fabs(u - v) > change * std::max(u, v); }

}  // namespace

// For each pixel of b, works out where a showed the same direction before the camera turned and
// compares the two brightnesses. The raw figure compares the same pixel position instead, without
// undoing the turn. Frame a must be at least as large as b for that direct read.
shimmer_figures measure_shimmer(const frame& a, const frame& b, double fov_deg, double turn_rad, int light_level,
                                double change) {
    shimmer_figures s;
    double tan_y = std::tan(0.5 * fov_deg * 3.14159265358979 / 180.0);
    double tan_x = tan_y * double(b.width) / b.height;
    double c = std::cos(turn_rad), sn = std::sin(turn_rad);
    int moved = 0, raw = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            // The pixel's direction in b's camera, then in a's (turned left by the turn).
            double X = (2.0 * (x + 0.5) / b.width - 1.0) * tan_x;
            double Y = (2.0 * (y + 0.5) / b.height - 1.0) * tan_y;
            double depth = c - X * sn;
            // Rotates the direction about the vertical axis, divides by depth and maps back to
            // pixels; the final 0.5 undoes the shift to the pixel centre. With no turn and equal
            // sizes, xa is x again.
            double xa = ((X * c + sn) / depth / tan_x + 1.0) * 0.5 * a.width - 0.5;
            double ya = (Y / depth / tan_y + 1.0) * 0.5 * a.height - 0.5;
            double then = brightest_channel_at(a, xa, ya);
            // Directions that a did not show enter neither figure, so both shares rest on the same
            // pixels.
            if (then < 0.0) continue;
            double now = brightest_channel(b, x, y);
            double here = brightest_channel(a, x, y);
            if (std::max(now, then) < light_level) continue;
            ++s.light_pixels;
            moved += changed_by(now, then, change);
            raw += changed_by(now, here, change);
        }
    if (s.light_pixels > 0) {
        s.changed = double(moved) / s.light_pixels;
        s.changed_raw = double(raw) / s.light_pixels;
    }
    return s;
}

}  // namespace lab

// ---- figures of the ground by day

namespace lab {

// The box is given in fractions of the frame, measured from the top left. Edges are rounded,
// clamped to the frame and half-open: 0.25 to 0.5 of 100 columns is 25 to 49, so boxes that share
// an edge share no pixels. An empty box gives black with a pixel count of 0.
box_colour box_mean(const frame& f, box b) {
    box_colour m;
    int x0 = std::max(0, int(std::lround(b.left * f.width))), x1 = std::min(f.width, int(std::lround(b.right * f.width)));
    int y0 = std::max(0, int(std::lround(b.top * f.height)));
    int y1 = std::min(f.height, int(std::lround(b.bottom * f.height)));
    double sum[3] = {};
    for (int row = y0; row < y1; ++row)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = &f.rgb[(size_t(f.height - 1 - row) * f.width + x) * 3];
            for (int k = 0; k < 3; ++k) sum[k] += p[k];
            ++m.pixels;
        }
    for (int k = 0; k < 3; ++k) m.rgb[k] = m.pixels > 0 ? sum[k] / m.pixels : 0.0;
    return m;
}

// Collects the reddish bright pixels of the lower half, including the middle row of an odd height,
// and measures how many lie close to the brightest. A share near 1 means an almost even patch, a
// small one a gradual rise to the top.
glint_figures glint_top(const frame& f) {
    glint_figures g;
    std::vector<const unsigned char*> glint;
    // The lower half of the image is the first half of the bottom-up rows.
    for (int y = 0; y < f.height / 2 + f.height % 2; ++y)
        for (int x = 0; x < f.width; ++x) {
            const unsigned char* p = &f.rgb[(size_t(y) * f.width + x) * 3];
            if (p[0] > p[2] + 10 && p[0] > 100) glint.push_back(p);
        }
    g.pixels = int(glint.size());
    if (glint.empty()) return g;
    const unsigned char* top = glint[0];
    for (const unsigned char* p : glint)
        if (p[0] + p[1] + p[2] > top[0] + top[1] + top[2]) top = p;
    int near = 0;
    for (const unsigned char* p : glint) {
        bool close = true;
        for (int k = 0; k < 3; ++k) close = close && std::abs(int(p[k]) - int(top[k])) <= 10;
        // The brightest pixel matches itself, so near_top is above 0 whenever a glint was found.
        near += close;
    }
    for (int k = 0; k < 3; ++k) g.brightest[k] = top[k];
    g.near_top = double(near) / g.pixels;
    return g;
}

}  // namespace lab
