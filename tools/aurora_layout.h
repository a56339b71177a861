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

// aurora.jpg: R = brightness (0..255); G = the distance level of
// aurora_distance.jpg, so one lookup serves both emission and skipping;
// B = R * energy code, so it vanishes where R does and bilinear filtering
// weights it by R.
// Decoded R below this many levels counts as no emission anywhere.
constexpr int emission_threshold = 4;
// Texels that the distance field treats as curtain: decoded R at or above this.
constexpr int curtain_mask_threshold = 3;

// aurora_distance.jpg: floor(distance_km / km_per_level) saturated at 255,
// the map-plane distance from the texel centre to the nearest curtain texel.
constexpr double km_per_level = 2.0;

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
