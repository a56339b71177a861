// The frame-rate window and the text of every report: title line, camera
// preset line, benchmark log row, and the exit status after the last row.
// Plain functions on plain data, so they run without a window.
#pragma once

#include <cstddef>
#include <cstdio>

#include "vec3.h"

extern int frame_count;     // frames presented since start
extern int report_frames;   // frame_count at the last report
extern double report_time;  // seconds on the toolkit clock at the last report

// Counts one presented frame at time now (seconds). Once more than half a
// second has passed since the last report, starts a new window, stores the
// mean frame time of the one just closed in *frame_seconds and returns true.
bool count_frame(double now, double* frame_seconds);

// Height above the unit-radius planet in km, one unit being 6371 km.
float altitude_km(float radius);

// Each formats into buffer (never past size bytes, always terminated) and
// returns what snprintf returns: the full length, even when cut short.
int format_title_line(char* buffer, std::size_t size, double frame_seconds, float altitude);
int format_camera_preset(char* buffer, std::size_t size, const vec3& position, const vec3& back);
int format_bench_row(char* buffer, std::size_t size, int row, int width, int height,
                     double frame_seconds);

// The process exit status to pass on from what system() returned: the
// command's own exit code, 128 + signal if it was killed, 1 if it never ran.
int command_exit_status(int system_result);

// Copies the file at path to out as it is, byte for byte: how the benchmark
// log is shown where there is no cat. The exit status of showing it: 0 when
// all of it was written, 1 when it could not be read or written.
int print_file(const char* path, std::FILE* out);
