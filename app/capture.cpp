// Frame capture: reads the back buffer and writes it as the next image file.
// The schedule lives in capture_schedule, the file format in ppm_file.
#include "capture.h"

#include <GL/glew.h>

#include <cstdio>

#include "capture_schedule.h"
#include "display.h"
#include "input.h"
#include "ppm_file.h"

int capture_index = 0;
std::vector<unsigned char> capture_buffer;

void capture_step() {
    if (advance_capture_schedule(key_down, frame_time)) capture_frame();
}

void capture_frame() {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    int width = viewport[2], height = viewport[3];
    // Resizing keeps the allocation, so a recording does not allocate per image.
    capture_buffer.resize(std::size_t(width) * std::size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(viewport[0], viewport[1], width, height, GL_RGB, GL_UNSIGNED_BYTE,
                 capture_buffer.data());

    char name[32];
    capture_file_name(name, sizeof name, capture_index);
    ++capture_index;
    if (!write_ppm(name, width, height, capture_buffer.data()))
        std::printf("Could not write '%s'.\n", name);
}
