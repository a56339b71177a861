// Captured frame files: their names and the P6 writer. Pixels are stored
// as given (bottom row first for a frame read back from OpenGL).
#pragma once

#include <cstddef>

// "image%05d.ppm" for the given number, into a buffer of size bytes.
void capture_file_name(char* buffer, std::size_t size, int index);

// Writes a P6 file of width x height RGB pixels (3 bytes each, rows packed).
// Returns false when the file could not be created or written completely, or
// when the path names something other than a regular file (a device, a pipe).
bool write_ppm(const char* path, int width, int height, const unsigned char* pixels);
