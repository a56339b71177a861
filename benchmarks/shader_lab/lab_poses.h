// The shader lab's camera poses: the plain text format of poses.txt (its
// header describes it), read into world-frame cameras, and the choice of
// poses by name. Pure logic, no GL, so the tests can run it.
#pragma once

#include <string>
#include <vector>

namespace lab {

// Double precision: the poses are written with ten digits and must render
// the same pixels as the values they came from.
struct dvec {
    double x, y, z;
};
inline dvec operator+(dvec a, dvec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline dvec operator-(dvec a, dvec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline dvec operator*(double s, dvec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(dvec a, dvec b);
dvec cross(dvec a, dvec b);
double length(dvec a);
dvec normalize(dvec a);

// One camera: eye in world units (planet radius 1), unit forward and a unit
// up perpendicular to it; vertical field of view; the shader's time.
struct pose {
    std::string name;
    std::string title;
    dvec eye;
    dvec forward;
    dvec up;
    double fov_deg;
    double time_s;
};

// Reads a pose file's text. On an error, returns false with "SOURCE:LINE: what"
// in error and leaves poses with what was read before it.
bool parse_poses(const std::string& text, const std::string& source, std::vector<pose>& poses,
                 std::string& error);

// Reads a file (see parse_poses); a file that cannot be read is an error too.
bool read_pose_file(const std::string& path, std::vector<pose>& poses, std::string& error);

// The poses named in a comma-separated list, in the list's order; an empty
// list picks all. An unknown name is an error that lists the known ones.
bool select_poses(const std::vector<pose>& all, const std::string& names, std::vector<pose>& picked,
                  std::string& error);

const pose* find_pose(const std::vector<pose>& all, const std::string& name);

}  // namespace lab
