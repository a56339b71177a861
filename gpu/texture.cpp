// Texture loading: the GL side around the pixel work of image_ops.
#include "texture.h"

#include <SOIL/SOIL.h>

#include <cstdio>
#include <cstdlib>

#include "image_ops.h"

namespace {

GLenum pixel_format(int channels) {
    switch (channels) {
        case 1: return GL_LUMINANCE;
        case 2: return GL_LUMINANCE_ALPHA;
        case 3: return GL_RGB;
        default: return GL_RGBA;
    }
}

unsigned char* allocate(int width, int height, int channels) {
    return static_cast<unsigned char*>(std::malloc(size_t(width) * size_t(height) * size_t(channels)));
}

}  // namespace

GLuint create_texture(const unsigned char* pixels, int width, int height, int channels,
                      GLint internal_format) {
    // Channel counts without a pixel format would make GL read past the buffer.
    if (channels < 1 || channels > 4) return 0;
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    unsigned char* work = make_level_zero(pixels, width, height, channels, max_size, &width, &height);
    if (!work) return 0;

    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) {
        std::free(work);
        return 0;
    }

    GLenum format = pixel_format(channels);
    // The buffers hold rows with no padding; the caller's alignment is put back after.
    GLint unpack_alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, format, GL_UNSIGNED_BYTE, work);

    int level_width = mip_level_side(width, 1);
    int level_height = mip_level_side(height, 1);
    unsigned char* level = allocate(level_width, level_height, channels);
    if (!level) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);
        glDeleteTextures(1, &name);
        std::free(work);
        return 0;
    }
    // Each level is averaged straight from level 0 over 2^L x 2^L blocks.
    for (int L = 1; (1LL << L) <= width || (1LL << L) <= height; ++L) {
        average_blocks(work, width, height, channels, level, 1 << L, 1 << L);
        glTexImage2D(GL_TEXTURE_2D, L, internal_format, level_width, level_height, 0, format,
                     GL_UNSIGNED_BYTE, level);
        level_width = (level_width + 1) / 2;
        level_height = (level_height + 1) / 2;
    }
    std::free(level);

    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);

    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    std::free(work);
    return name;
}

GLuint load_texture_file(const char* path, GLint internal_format) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = SOIL_load_image(path, &width, &height, &channels, SOIL_LOAD_AUTO);
    if (!pixels) return 0;
    GLuint name = 0;
    if (width >= 1 && height >= 1 && channels >= 1 && channels <= 4)
        name = create_texture(pixels, width, height, channels, internal_format);
    SOIL_free_image_data(pixels);
    return name;
}

void load_texture(const char* path, GLint internal_format) {
    std::printf("Reading texture '%s'", path);
    std::fflush(stdout);
    GLuint name = load_texture_file(path, internal_format);
    std::printf(".\n");
    glBindTexture(GL_TEXTURE_2D, name);
}
