// PPM file names and writer.
#include "ppm_file.h"

#include <cstdio>

#include "regular_file.h"

void capture_file_name(char* buffer, std::size_t size, int index) {
    std::snprintf(buffer, size, "image%05d.ppm", index);
}

bool write_ppm(const char* path, int width, int height, const unsigned char* pixels) {
    // Only a regular file: a named pipe would block the frame loop, a link
    // to a device swallow the frame.
    bool not_regular = false;
    std::FILE* file = open_regular_output(path, false, false, not_regular);
    if (!file) return false;
    std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    bool ok = std::fprintf(file, "P6\n%d %d\n255\n", width, height) > 0;
    if (ok && bytes > 0) ok = std::fwrite(pixels, 1, bytes, file) == bytes;
    // A full disk may show only when the buffered tail is flushed.
    if (std::fclose(file) != 0) ok = false;
    return ok;
}
