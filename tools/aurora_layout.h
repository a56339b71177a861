// The meaning of the generated aurora textures: sizes, projections and byte
// encodings shared by the generator and the checks that read its files back.
// tools/TEXTURES.md describes the same layout in prose.
#pragma once

namespace aurora_layout {

constexpr double earth_radius_km = 6371.0;

// Fixed sun (world frame, unit length): sub-solar point 18 S, 95.6 E, which
// puts the start pose over the Gulf of Alaska at about 19:20 local solar time,
// the sun 26 degrees below its horizon, the terminator some 2,800 km west.
constexpr double sun_direction[3] = {-0.0928069, 0.9465175, -0.3090170};
// Geomagnetic north pole (IGRF, 2020s): 80.7 N, 72.7 W.
constexpr double pole_lat_deg = 80.7;
constexpr double pole_lon_deg = -72.7;

// aurora.jpg and aurora_distance.jpg: one square map seen from above the
// geomagnetic pole, orthographic: a unit direction n maps to the plane point
// q = (n . mag_x, n . mag_y), and q = (+-map_half_extent, ...) are the map's
// edges. mag_x points to magnetic midnight (away from the sun).
constexpr int map_size = 4096;
constexpr double map_half_extent = 0.6427876;  // sin(40 degrees)
// Map-plane distance per texel in km (a lower bound of the true distance).
constexpr double map_km_per_texel = 2.0 * map_half_extent * earth_radius_km / map_size;

// aurora.jpg: R = brightness of the nearest sheet (0..255), B = its electron
// energy code (0..255, log-spaced energy), both spread smoothly around each
// sheet; G = the signed distance to the nearest sheet's centre line, coded
// finely near zero (below). Every sheet is a closed curve, and the sign
// flips across each one (even-odd), so the field is continuous everywhere:
// bilinear filtering and JPEG keep its zeros where the sheets are.
// G = round(127.5 + x) with distance_km(x) = x * (code_linear + code_quintic * x^4):
// 0.06 km a level near a sheet, about 5 % of the distance far out.
constexpr double code_linear = 0.06;
constexpr double code_quintic = 1.16e-8;
inline double distance_of_code(double x) { return x * (code_linear + code_quintic * x * x * x * x); }
// Decoded R below this many levels counts as no emission anywhere.
constexpr int emission_threshold = 4;

// aurora_distance.jpg: floor(|distance_km| / km_per_level) saturated at 255,
// the unsigned distance from the texel centre to the nearest sheet.
constexpr double km_per_level = 2.0;

// The dipole's field lines: a point at radius r (planet radii) lies on the
// field line through the map point q * sqrt(map_radius / r), where q is its
// own direction's map point. The map is drawn at 110 km.
constexpr double map_altitude_km = 110.0;

// deposition.bmp: x = altitude from deposition_min_km to deposition_max_km,
// y = energy code 0..1 (log-spaced energy) from the bottom row up; channels
// R = 630.0 nm, G = 557.7 nm, B = 427.8 nm (plus the N2 bands of a low border),
// each stored as sqrt(emission / table peak) * 255.
constexpr int deposition_width = 512;
constexpr int deposition_height = 64;
constexpr double deposition_min_km = 80.0;
constexpr double deposition_max_km = 400.0;
constexpr double energy_min_kev = 0.3;
constexpr double energy_max_kev = 30.0;

}  // namespace aurora_layout
