// Build-time generator of tex/nightearth.jpg: the city lights, the day side's
// luminance and colour, and the star field, as four planes of one greyscale
// JPEG (layout in surface_layout.h and SURFACE.md), plus surface_generated.txt.
#include <cstdio>


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "aurora_layout.h"
#include "jpeg_file.h"
#include "surface_layout.h"

namespace {

using namespace surface_layout;

const double pi = 3.14159265358979323846;
const double deg = pi / 180.0;

struct picture {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
    const unsigned char* at(int x, int y) const { return &pixels[(size_t(y) * width + x) * channels]; }
};

bool read_jpeg(const std::string& path, picture& p) {
    return ::read_jpeg(path, p.pixels, p.width, p.height, p.channels);
}

unsigned char to_byte(double v) { return (unsigned char)std::lround(std::min(255.0, std::max(0.0, v))); }

double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

struct rgb {
    double r, g, b;
};
rgb linear_at(const picture& p, int x, int y) {
    const unsigned char* q = p.at(x, y);
    if (p.channels < 3) {
        double v = srgb_to_linear(q[0] / 255.0);
        return {v, v, v};
    }
    return {srgb_to_linear(q[0] / 255.0), srgb_to_linear(q[1] / 255.0), srgb_to_linear(q[2] / 255.0)};
}
double luminance(rgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// Chromaticity: the colour over r + g + b, so brightness drops out.
rgb chroma(rgb c) {
    double s = c.r + c.g + c.b;
    if (s < 1e-5) return {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
    return {c.r / s, c.g / s, c.b / s};
}

// Mean colour over a disc of the day image around a place.
rgb mean_colour(const picture& day, const place& at) {
    rgb sum = {0, 0, 0};
    double n = 0;
    for (int y = 0; y < day.height; ++y) {
        double lat = 90.0 - (y + 0.5) * 180.0 / day.height;
        if (std::fabs(lat - at.lat) > at.radius_deg) continue;
        for (int x = 0; x < day.width; ++x) {
            double lon = -180.0 + (x + 0.5) * 360.0 / day.width;
            double dlon = (lon - at.lon) * std::cos(lat * deg);
            if (dlon * dlon + (lat - at.lat) * (lat - at.lat) > at.radius_deg * at.radius_deg) continue;
            rgb c = linear_at(day, x, y);
            sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
            n += 1;
        }
    }
    return {sum.r / n, sum.g / n, sum.b / n};
}

// Position 0..1 along the polyline through the knots nearest to c.
double palette_position(const std::vector<rgb>& knots, rgb c) {
    double best = 1e30, best_t = 0.0;
    for (size_t i = 0; i + 1 < knots.size(); ++i) {
        rgb a = knots[i], b = knots[i + 1];
        rgb d = {b.r - a.r, b.g - a.g, b.b - a.b};
        double dd = d.r * d.r + d.g * d.g + d.b * d.b;
        double s = dd > 0 ? ((c.r - a.r) * d.r + (c.g - a.g) * d.g + (c.b - a.b) * d.b) / dd : 0.0;
        s = std::min(1.0, std::max(0.0, s));
        rgb e = {a.r + s * d.r - c.r, a.g + s * d.g - c.g, a.b + s * d.b - c.b};
        double err = e.r * e.r + e.g * e.g + e.b * e.b;
        if (err < best) {
            best = err;
            best_t = (double(i) + s) / double(knots.size() - 1);
        }
    }
    return best_t;
}

// The source image resampled to a plane's size (bilinear, wrapping in longitude).
rgb sample_plane(const picture& p, double u, double v) {
    double x = u * p.width - 0.5, y = v * p.height - 0.5;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    rgb out = {0, 0, 0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            int xi = ((x0 + i) % p.width + p.width) % p.width;
            int yi = std::min(p.height - 1, std::max(0, y0 + j));
            double w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            rgb c = linear_at(p, xi, yi);
            out = {out.r + w * c.r, out.g + w * c.g, out.b + w * c.b};
        }
    return out;
}

struct star {
    double dec, ra, mag;
};

bool read_stars(const std::string& path, std::vector<star>& stars) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        star s;
        if (line[0] == '#') continue;
        if (std::sscanf(line, "%lf %lf %lf", &s.dec, &s.ra, &s.mag) == 3) stars.push_back(s);
    }
    std::fclose(file);
    return !stars.empty();
}

// Right ascension minus planet-frame longitude, in radians, for the fixed sun:
// the sun's declination fixes its place on the ecliptic (the autumn branch,
// early November), hence its right ascension; its planet-frame longitude is
// the sub-solar point's.
double sidereal_offset() {
    const double* s = aurora_layout::sun_direction;
    double dec = std::asin(s[2]);
    double lon = std::atan2(s[1], s[0]);
    const double obliquity = 23.439 * deg;
    double lambda = pi - std::asin(std::sin(dec) / std::sin(obliquity));  // 180..270 degrees
    double ra = std::atan2(std::cos(obliquity) * std::sin(lambda), std::cos(lambda));
    return ra - lon;
}

const double drawn_muting = 0.3;
// Open-ocean reflectance at 680, 550 and 440 nm (clear deep water off the
// glint: what comes back out of the water, almost nothing in red, plus the
// skylight the surface reflects), and
// that of the snow on the ice sheets: bright and a little bluer, as snow
// absorbs a little more red. Both are drawn as they are.
const rgb open_ocean_reflectance = {0.004, 0.012, 0.042};
const rgb snow_reflectance = {0.75, 0.82, 0.94};
// Where along the water's stretch of the palette the shallow sea begins.
const double shallow_start = 0.35;

int code_of_magnitude(double m) {
    return int(std::lround(star_code_top - star_code_per_magnitude * (std::max(m, star_brightest) - star_brightest)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::printf("usage: kestrova_surfacegen <night.jpg> <day.jpg> <BSC> <out nightearth.jpg> <out include>\n");
        return 2;
    }
    picture night, day;
    std::vector<star> stars;
    if (!read_jpeg(argv[1], night) || !read_jpeg(argv[2], day)) {
        std::printf("kestrova_surfacegen: cannot read '%s' or '%s'\n", argv[1], argv[2]);
        return 1;
    }
    if (!read_stars(argv[3], stars)) {
        std::printf("kestrova_surfacegen: cannot read the star catalogue '%s'\n", argv[3]);
        return 1;
    }

    std::vector<unsigned char> image(size_t(width) * height, 0);
    auto put = [&](const plane& p, int x, int y, unsigned char v) { image[size_t(p.y + y) * width + p.x + x] = v; };

    // The knots are the image's own mean colours at the palette's places;
    // each texel codes the nearest point of the polyline through them,
    // measured on square roots of linear RGB (so dark colours count as much
    // as bright ones). The colours drawn at the knots are albedos: the
    // knot's chromaticity muted
    // toward grey (the image is more saturated than the planet seen from
    // orbit). Their luminance is the albedo of that kind of surface. Open
    // ocean and ice take the measured reflectance of deep sea water and of
    // snow instead.
    std::vector<rgb> knots, coded_knots, albedo_knots;
    for (const place& at : palette_places) knots.push_back(mean_colour(day, at));
    for (const rgb& k : knots) coded_knots.push_back({std::sqrt(k.r), std::sqrt(k.g), std::sqrt(k.b)});
    for (size_t i = 0; i < knots.size(); ++i) {
        if (i == 0 || i + 1 == knots.size()) {
            albedo_knots.push_back(i == 0 ? open_ocean_reflectance : snow_reflectance);
            continue;
        }
        rgb c = chroma(knots[i]);
        c = {c.r + drawn_muting * (1.0 / 3.0 - c.r), c.g + drawn_muting * (1.0 / 3.0 - c.g),
             c.b + drawn_muting * (1.0 / 3.0 - c.b)};
        double albedo = palette_places[i].albedo;
        double y = luminance(c);
        albedo_knots.push_back({c.r * albedo / y, c.g * albedo / y, c.b * albedo / y});
    }

    for (int y = 0; y < plane_height; ++y) {
        double v = (y + 0.5) / plane_height;
        for (int x = 0; x < plane_width; ++x) {
            double u = (x + 0.5) / plane_width;
            // The lights as the viewer had them: the red channel, unchanged.
            int nx = std::min(night.width - 1, int(u * night.width));
            int ny = std::min(night.height - 1, int(v * night.height));
            put(night_plane, x, y, night.at(nx, ny)[0]);
            rgb c = sample_plane(day, u, v);
            rgb root = {std::sqrt(std::max(c.r, 0.0)), std::sqrt(std::max(c.g, 0.0)), std::sqrt(std::max(c.b, 0.0))};
            int code = to_byte(255.0 * palette_position(coded_knots, root));
            // The image's open ocean is not one colour: its bathymetric shading
            // and its JPEG blocks put most of the deep sea a tenth to a half of
            // the way to the shallow sea's colour, which the far darker open
            // ocean drawn now would show as blocks a few texels wide. Only
            // the upper part of the water's stretch is shallow sea.
            if (code < water_code) {
                double s = double(code) / water_code;
                double t = std::min(std::max((s - shallow_start) / (1.0 - shallow_start), 0.0), 1.0);
                code = std::min(water_code - 1, int(std::lround(water_code * t * t * (3.0 - 2.0 * t))));
            }
            put(day_plane, x, y, (unsigned char)code);
        }
    }
    // A land texel on the coast is a mix of land and sea in the image, whose
    // nearest palette point is a green between them: a fringe along every
    // coast. Such a texel takes the colour of the nearest land texel inland
    // (within two texels) that touches no water.
    {
        auto day_at = [&](int x, int y) -> unsigned char& {
            x = (x % plane_width + plane_width) % plane_width;
            y = std::min(plane_height - 1, std::max(0, y));
            return image[size_t(day_plane.y + y) * width + day_plane.x + x];
        };
        auto wet = [&](int x, int y) { return day_at(x, y) < water_code; };
        auto coastal = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (wet(x + dx, y + dy)) return true;
            return false;
        };
        std::vector<unsigned char> inland(size_t(plane_width) * plane_height);
        for (int y = 0; y < plane_height; ++y)
            for (int x = 0; x < plane_width; ++x) {
                unsigned char v = day_at(x, y);
                if (v >= water_code && coastal(x, y)) {
                    int best = 99;
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx) {
                            int d = dx * dx + dy * dy;
                            if (d < best && !wet(x + dx, y + dy) && !coastal(x + dx, y + dy)) {
                                best = d;
                                v = day_at(x + dx, y + dy);
                            }
                        }
                }
                inland[size_t(y) * plane_width + x] = v;
            }
        for (int y = 0; y < plane_height; ++y)
            for (int x = 0; x < plane_width; ++x) put(day_plane, x, y, inland[size_t(y) * plane_width + x]);
    }

    // Stars: flux summed per cell, in the planet's frame.
    std::vector<double> flux(size_t(plane_width) * plane_height, 0.0);
    double offset = sidereal_offset();
    int drawn = 0;
    for (const star& s : stars) {
        if (s.mag > star_faintest) continue;
        double lon = s.ra * 15.0 * deg - offset;
        lon = std::remainder(lon, 2.0 * pi);
        int x = std::min(plane_width - 1, int((0.5 + lon / (2.0 * pi)) * plane_width));
        int y = std::min(plane_height - 1, int((0.5 - s.dec / 180.0) * plane_height));
        flux[size_t(y) * plane_width + x] += std::pow(10.0, -0.4 * s.mag);
        ++drawn;
    }
    std::vector<int> codes(flux.size(), 0);
    for (size_t i = 0; i < flux.size(); ++i)
        if (flux[i] > 0) {
            codes[i] = code_of_magnitude(-2.5 * std::log10(flux[i]));
            put(star_plane, int(i % plane_width), int(i / plane_width), (unsigned char)codes[i]);
        }

    if (!write_jpeg(argv[4], image.data(), width, height, 1, quality)) {
        std::printf("kestrova_surfacegen: cannot write '%s'\n", argv[4]);
        return 1;
    }
    // The stars must survive the JPEG: no ghost above the threshold, every star above it.
    picture decoded;
    if (!read_jpeg(argv[4], decoded) || decoded.width != width || decoded.height != height || decoded.channels != 1) {
        std::printf("kestrova_surfacegen: cannot decode '%s'\n", argv[4]);
        return 1;
    }
    int worst_ghost = 0, worst_error = 0, lost = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        int got = decoded.at(star_plane.x + int(i % plane_width), star_plane.y + int(i / plane_width))[0];
        if (codes[i] == 0) worst_ghost = std::max(worst_ghost, got);
        else {
            worst_error = std::max(worst_error, std::abs(got - codes[i]));
            if (got < star_threshold) ++lost;
        }
    }
    std::printf("kestrova_surfacegen: %d stars, worst star error %d levels, brightest ghost %d, lost %d\n", drawn,
                worst_error, worst_ghost, lost);
    if (worst_ghost >= star_threshold || lost > 0) {
        std::printf("kestrova_surfacegen: the JPEG breaks the star plane\n");
        return 1;
    }

    FILE* out = std::fopen(argv[5], "w");
    if (!out) return 1;
    std::fprintf(out,
                 "// Written by kestrova_surfacegen with tex/nightearth.jpg; do not edit.\n"
                 "// The day palette: albedo (linear RGB) at each knot, from the day image.\n"
                 "const int day_palette_knots = %d;\n",
                 palette_knots);
    for (int i = 0; i < palette_knots; ++i)
        std::fprintf(out, "const vec3 day_knot%d = vec3(%.5f, %.5f, %.5f);  // %s\n", i, albedo_knots[i].r,
                     albedo_knots[i].g, albedo_knots[i].b, palette_places[i].name);
    std::fprintf(out,
                 "const int water_code = %d;  // day codes below it are water\n"
                 "const float star_threshold = %.1f;\n"
                 "const float star_code_top = %.1f;\n"
                 "const float star_code_per_magnitude = %.1f;\n"
                 "const float star_brightest = %.2f;\n",
                 water_code, double(star_threshold), star_code_top, star_code_per_magnitude, star_brightest);
    return std::fclose(out) == 0 ? 0 : 1;
}
