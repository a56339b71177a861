// Layout of the surface texture tex/nightearth.jpg (read as one 8-bit channel)
// and the encodings of its planes, shared by the generator and the tests.
// SURFACE.md beside this file describes it in words.
#pragma once

namespace surface_layout {

// The file: 4096 x 2048 greyscale baseline JPEG, three planes of 2048 x 1024.
// Positions below are in image pixels, top row first, as the file is decoded.
constexpr int width = 4096;
constexpr int height = 2048;
constexpr int plane_width = 2048;
constexpr int plane_height = 1024;
constexpr int quality = 95;

struct plane {
    int x, y;  // top-left corner in the image
};
constexpr plane night_plane = {0, 0};                       // city lights
constexpr plane star_plane = {plane_width, 0};              // stars, one texel per cell of the sky
constexpr plane day_plane = {0, plane_height};              // day colour along the palette
// The fourth quarter, {plane_width, plane_height}, is black.

// Every plane but the stars is equirectangular over the planet: column 0 at
// longitude -180, row 0 at latitude +90. The star plane uses the same mapping
// for directions in the planet's frame, so a view ray's direction looks it up
// as a ground point's normal would.

// Day colour: the position along a palette of knots (colours taken from the
// day image itself at the places below, in the order of the polyline through
// them), 0 at the first knot, 255 at the last.
constexpr int palette_knots = 6;
constexpr int water_code = 51;  // positions below a fifth of the palette (open ocean to shallow sea) are water
struct place {
    const char* name;
    double lat, lon, radius_deg;  // the knot is the mean colour of this disc
    double albedo;                // what the planet's surface of this kind reflects
};
constexpr place palette_places[palette_knots] = {
    {"open ocean", -30.0, -130.0, 6.0, 0.035},
    {"shallow sea", 23.5, -77.5, 0.6, 0.08},
    {"rain forest", -4.0, -62.0, 4.0, 0.12},
    {"savanna", 10.0, 25.0, 3.0, 0.2},
    {"desert", 24.0, 10.0, 4.0, 0.35},
    {"ice", -80.0, 60.0, 4.0, 0.8},
};

// Stars: each texel is a cell of the sky; a star is drawn at its cell's centre.
// code = round(star_code_top - star_code_per_magnitude * (m - star_brightest)),
// with m the magnitude of all the cell's stars together; codes below
// star_threshold mean no star (JPEG ringing stays under it).
constexpr double star_brightest = -1.5;
constexpr double star_code_top = 255.0;
constexpr double star_code_per_magnitude = 24.0;  // magnitude 6.5 codes 63
constexpr int star_threshold = 24;
constexpr double star_faintest = 6.5;

}  // namespace surface_layout
