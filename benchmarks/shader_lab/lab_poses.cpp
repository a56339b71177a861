// Reading the shader lab's pose file into world-frame cameras. Each pose is a
// block of "key values" lines; the camera's roll is fixed by an up direction,
// by default the local vertical, so a pose needs no roll of its own.
#include "lab_poses.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lab {

double dot(dvec a, dvec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
dvec cross(dvec a, dvec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(dvec a) { return std::sqrt(dot(a, a)); }
// A zero vector would divide by zero, so finish() checks the length of each vector before passing
// it here.
dvec normalize(dvec a) { return (1.0 / length(a)) * a; }

namespace {

const double deg = 3.14159265358979323846 / 180.0;
const double earth_radius_km = 6371.0;

// A unit vector with z towards the north pole and longitude 0 on the x axis: latitude 0, longitude
// 90 gives (0, 1, 0).
dvec from_lat_lon(double lat, double lon) {
    return {std::cos(lat * deg) * std::cos(lon * deg), std::cos(lat * deg) * std::sin(lon * deg), std::sin(lat * deg)};
}

// What one block has said so far; turned into a pose at its end.
struct block {
    pose p{};
    int line = 0;
    bool has_title = false;
    // Counts rather than flags, so that finish() can tell none from several; the same form given
    // twice counts as two and is refused as well.
    int places = 0, views = 0;  // how many position forms and view forms were given
    bool has_geo = false;
    dvec position{};
    double lat = 0, lon = 0, altitude_km = 0;
    // look_at has no flag: once finish() knows that exactly one view was given, a block with
    // neither heading nor forward must hold a look_at.
    bool has_forward = false, has_heading = false, has_up = false;
    dvec forward{}, look_at{}, up{};
    double heading = 0, pitch = 0;
    bool has_fov = false, has_time = false;
};

// One to 48 characters. A comma is not allowed, which is what lets select_poses() split its list
// at commas.
bool name_is_plain(const std::string& name) {
    if (name.empty() || name.size() > 48) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
    return true;
}

// Exactly count finite numbers and nothing else.
bool read_numbers(std::istringstream& in, int count, double* out) {
    std::string word;
    for (int i = 0; i < count; ++i) {
        if (!(in >> word)) return false;
        char* end = nullptr;
        out[i] = std::strtod(word.c_str(), &end);
        // The first test catches a word with no number in it, the second a tail as in "12km", the
        // third "nan", "inf" and values too large for a double.
        if (end == word.c_str() || *end != '\0' || !std::isfinite(out[i])) return false;
    }
    // A further word fails the line, so a remark after the numbers, as in "fov 70 # wide", is an
    // error.
    return !(in >> word);
}

// The camera of a finished block, or false with the reason.
bool finish(block& b, std::string& why) {
    if (b.places != 1) {
        why = b.places ? "give one of position and geo, not both" : "no position (position X Y Z or geo LAT LON ALT_KM)";
        return false;
    }
    if (b.views != 1) {
        why = b.views ? "give one of forward, heading and look_at" : "no view (forward, heading or look_at)";
        return false;
    }
    pose& p = b.p;
    if (!b.has_title) p.title = p.name;
    p.fov_deg = b.has_fov ? p.fov_deg : 70.0;
    p.time_s = b.has_time ? p.time_s : 30.0;
    if (!(p.fov_deg > 0.0 && p.fov_deg < 180.0)) {
        why = "fov must lie between 0 and 180 degrees";
        return false;
    }
    // Altitude becomes a distance from the planet's centre in radii: 637.1 km gives 1 + 0.1 = 1.1.
    p.eye = b.has_geo ? (1.0 + b.altitude_km / earth_radius_km) * from_lat_lon(b.lat, b.lon) : b.position;
    // The shaders clamp nothing: a camera at or under the ground is a mistake in the file.
    if (!(length(p.eye) > 1.0)) {
        why = "the camera is not above the ground";
        return false;
    }
    dvec vertical = normalize(p.eye);
    dvec up = vertical;
    if (b.has_heading) {
        // The polar axis crossed with the vertical points east, with length cos(latitude). It
        // shrinks to nothing at the poles, where no direction is east.
        dvec east = cross({0.0, 0.0, 1.0}, vertical);
        if (length(east) < 1e-9) {
            why = "heading is undefined at a pole; use forward";
            return false;
        }
        east = normalize(east);
        dvec north = cross(vertical, east);
        // Headings turn from north towards east: 0 looks north, 90 east. A positive pitch then
        // lifts the view above the horizon.
        dvec level = std::cos(b.heading * deg) * north + std::sin(b.heading * deg) * east;
        p.forward = std::cos(b.pitch * deg) * level + std::sin(b.pitch * deg) * vertical;
        // Up in the same vertical plane, so looking straight down keeps the heading at the top.
        up = std::cos(b.pitch * deg) * vertical - std::sin(b.pitch * deg) * level;
    } else {
        dvec f = b.has_forward ? b.forward : b.look_at - p.eye;
        if (!(length(f) > 1e-12)) {
            why = b.has_forward ? "forward is zero" : "look_at is the camera's own position";
            return false;
        }
        p.forward = f;
    }
    p.forward = normalize(p.forward);
    // A given up replaces both the local vertical and the one worked out from a heading.
    if (b.has_up) up = b.up;
    // Takes away the part of up that lies along the view, leaving it perpendicular. With up (0, 0,
    // 1) and forward (0.6, 0, -0.8) the dot product is -0.8, the rest is (0.48, 0, 0.36), and
    // normalized it is (0.8, 0, 0.6).
    dvec level_up = up - dot(up, p.forward) * p.forward;
    // Measured against up's own length, so the scale of the numbers in the file does not matter; a
    // zero up fails here too. Looking straight down by forward or look_at ends here unless up is
    // given, while a heading with pitch -90 passes, its up being the level direction.
    if (!(length(level_up) > 1e-6 * length(up))) {
        why = "the up direction is parallel to the view; give another with up X Y Z";
        return false;
    }
    p.up = normalize(level_up);
    return true;
}

}  // namespace

// A block has no end mark: the next pose line or the end of the text closes it. Poses are
// appended, so names already in the vector count as duplicates.
bool parse_poses(const std::string& text, const std::string& source, std::vector<pose>& poses, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    block current;
    bool open = false;
    auto fail = [&](int at, const std::string& what) {
        error = source + ":" + std::to_string(at) + ": " + what;
        return false;
    };
    // Faults of a whole block are reported at its pose line, since no single later line is to
    // blame.
    auto close = [&]() {
        std::string why;
        if (!finish(current, why)) return fail(current.line, "pose " + current.p.name + ": " + why);
        poses.push_back(current.p);
        return true;
    };
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so that the number in an error matches the file.
        ++number;
        // read_pose_file() opens in binary mode, so CRLF files keep their carriage return, which
        // the title's trimming of spaces and tabs would leave in place.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream in(line);
        std::string key;
        if (!(in >> key) || key[0] == '#') continue;
        if (key == "pose") {
            // The previous block must be stored before the duplicate check below, or two
            // neighbouring blocks of the same name would both pass.
            if (open && !close()) return false;
            std::string name, extra;
            if (!(in >> name) || (in >> extra)) return fail(number, "pose takes one name");
            if (!name_is_plain(name)) return fail(number, "pose name '" + name + "': use a-z, 0-9, _ and - only");
            if (find_pose(poses, name)) return fail(number, "pose " + name + " is defined twice");
            // A fresh block clears every flag and count, so nothing carries over from the pose
            // before.
            current = block();
            current.p.name = name;
            current.line = number;
            open = true;
            continue;
        }
        if (!open) return fail(number, "'" + key + "' before the first pose line");
        double v[3];
        if (key == "title") {
            std::string rest;
            std::getline(in, rest);
            size_t first = rest.find_first_not_of(" \t");
            rest = first == std::string::npos ? "" : rest.substr(first);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
            // The title becomes a cell of a markdown table.
            if (rest.empty() || rest.find('|') != std::string::npos) return fail(number, "title needs text without '|'");
            current.p.title = rest;
            current.has_title = true;
        } else if (key == "position" || key == "forward" || key == "look_at" || key == "up") {
            if (!read_numbers(in, 3, v)) return fail(number, key + " takes three numbers");
            dvec d{v[0], v[1], v[2]};
            if (key == "position") {
                current.position = d;
                ++current.places;
            } else if (key == "forward") {
                current.forward = d;
                current.has_forward = true;
                ++current.views;
            } else if (key == "look_at") {
                current.look_at = d;
                ++current.views;
            } else {
                current.up = d;
                current.has_up = true;
            }
        } else if (key == "geo") {
            if (!read_numbers(in, 3, v)) return fail(number, "geo takes latitude, longitude (degrees) and altitude (km)");
            // Longitude needs no limit, as sine and cosine wrap it; the same goes for a heading.
            if (std::fabs(v[0]) > 90.0) return fail(number, "latitude beyond 90 degrees");
            current.lat = v[0];
            current.lon = v[1];
            current.altitude_km = v[2];
            current.has_geo = true;
            ++current.places;
        } else if (key == "heading") {
            if (!read_numbers(in, 2, v)) return fail(number, "heading takes a heading and a pitch in degrees");
            if (std::fabs(v[1]) > 90.0) return fail(number, "pitch beyond 90 degrees");
            current.heading = v[0];
            current.pitch = v[1];
            current.has_heading = true;
            ++current.views;
        } else if (key == "fov" || key == "time") {
            if (!read_numbers(in, 1, v)) return fail(number, key + " takes one number");
            if (key == "fov") {
                // The range is checked in finish(). A repeated fov, time, title or up is no error:
                // the last one counts.
                current.p.fov_deg = v[0];
                current.has_fov = true;
            } else {
                current.p.time_s = v[0];
                current.has_time = true;
            }
        } else {
            return fail(number, "unknown key '" + key + "'");
        }
    }
    // The last block has no pose line after it to close it.
    if (open && !close()) return false;
    if (poses.empty()) return fail(number, "no poses");
    return true;
}

bool read_pose_file(const std::string& path, std::vector<pose>& poses, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the pose file " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parse_poses(text.str(), path, poses, error);
}

// The pointer leads into the vector and is good only until that vector changes; null means no such
// name.
const pose* find_pose(const std::vector<pose>& all, const std::string& name) {
    for (const pose& p : all)
        if (p.name == name) return &p;
    return nullptr;
}

bool select_poses(const std::vector<pose>& all, const std::string& names, std::vector<pose>& picked,
                  std::string& error) {
    // Cleared before all is read, so picked must not be the same vector as all.
    picked.clear();
    if (names.empty()) {
        picked = all;
        return true;
    }
    std::istringstream in(names);
    std::string name;
    while (std::getline(in, name, ',')) {
        // Empty entries are skipped, so "a,,b" picks two poses. Spaces are kept as part of a name,
        // and a name listed twice is picked twice.
        if (name.empty()) continue;
        const pose* p = find_pose(all, name);
        if (!p) {
            error = "no pose named '" + name + "'; the poses are:";
            for (const pose& q : all) error += " " + q.name;
            return false;
        }
        picked.push_back(*p);
    }
    // Reached with a list of nothing but commas, which is not taken as a request for all poses.
    if (picked.empty()) {
        error = "no pose names in '" + names + "'";
        return false;
    }
    return true;
}

}  // namespace lab
