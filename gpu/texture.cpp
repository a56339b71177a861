// Texture loading: the GL side around the pixel work of image_ops.
#include "texture.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image_decode.h"
#include "image_ops.h"
#include "texture_guard.h"

namespace {

GLenum pixel_format(int channels) {
    switch (channels) {
        case 1: return GL_LUMINANCE;
        case 2: return GL_LUMINANCE_ALPHA;
        case 3: return GL_RGB;
        default: return GL_RGBA;
    }
}

}  // namespace

namespace {

// Uploads level 0 (bottom row first, powers of two within the driver's
// limit) and its mip chain into a new texture left bound; 0 if no name or
// chain buffer could be had. The level stays the caller's.
GLuint upload_texture(const unsigned char* level0, int width, int height, int channels, GLint internal_format) {
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name == 0) return 0;

    GLenum format = pixel_format(channels);
    // The buffers hold rows with no padding; the caller's alignment is put back after.
    GLint unpack_alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, format, GL_UNSIGNED_BYTE, level0);

    // Every level is the rounded mean of a 2^L x 2^L block of level 0, all of
    // them made in one pass over level 0. Level 0 is a power of two on both
    // sides here, so the chain's level sizes are the halved-and-rounded-up ones.
    size_t chain_bytes = mip_chain_bytes(width, height, channels);
    unsigned char* chain = static_cast<unsigned char*>(std::malloc(chain_bytes > 0 ? chain_bytes : 1));
    if (!chain) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);
        glDeleteTextures(1, &name);
        return 0;
    }
    build_mip_chain(level0, width, height, channels, chain);
    const unsigned char* level = chain;
    for (int L = 1; L <= mip_level_count(width, height); ++L) {
        int level_width = mip_chain_side(width, L);
        int level_height = mip_chain_side(height, L);
        glTexImage2D(GL_TEXTURE_2D, L, internal_format, level_width, level_height, 0, format,
                     GL_UNSIGNED_BYTE, level);
        level += size_t(level_width) * size_t(level_height) * size_t(channels);
    }
    std::free(chain);

    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);

    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    return name;
}

GLint driver_size_limit() {
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    return max_size;
}

bool is_power_of_two(int n) { return n >= 1 && (n & (n - 1)) == 0; }

}  // namespace

GLuint create_texture(const unsigned char* pixels, int width, int height, int channels,
                      GLint internal_format) {
    // Channel counts without a pixel format would make GL read past the buffer.
    if (channels < 1 || channels > 4) return 0;
    unsigned char* work = make_level_zero(pixels, width, height, channels, driver_size_limit(), &width, &height);
    if (!work) return 0;
    GLuint name = upload_texture(work, width, height, channels, internal_format);
    std::free(work);
    return name;
}

GLuint load_texture_file(const char* path, GLint internal_format) {
    // The file is read once; the guard checks those bytes and the decoder gets
    // the same bytes, so a file swapped after the check never reaches it.
    std::vector<unsigned char> bytes;
    texture_header header;
    if (!read_texture_file(path, bytes)) return 0;
    if (!texture_bytes_are_safe(bytes.data(), bytes.size(), &header)) return 0;
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = decode_image(bytes.data(), bytes.size(), &width, &height, &channels);
    std::vector<unsigned char>().swap(bytes);  // not needed past the decode
    if (!pixels) return 0;
    // The size must be the one the guard checked against its limits.
    if (width != header.width || height != header.height || channels < 1 || channels > 4) {
        free_decoded_image(pixels);
        return 0;
    }
    // The decoded pixels are this function's own: a picture that is level 0
    // as it stands is flipped where it lies; any other is made into level 0
    // and let go before the mip chain and the upload, so that a large
    // picture is never held twice over.
    GLint max_size = driver_size_limit();
    if (is_power_of_two(width) && is_power_of_two(height) && width <= max_size && height <= max_size) {
        flip_rows(pixels, width, height, channels);
        GLuint name = upload_texture(pixels, width, height, channels, internal_format);
        free_decoded_image(pixels);
        return name;
    }
    unsigned char* work = make_level_zero(pixels, width, height, channels, max_size, &width, &height);
    free_decoded_image(pixels);
    if (!work) return 0;
    GLuint name = upload_texture(work, width, height, channels, internal_format);
    std::free(work);
    return name;
}

void load_texture(const char* path, GLint internal_format) {
    std::printf("Reading texture '%s'", path);
    std::fflush(stdout);
    GLuint name = load_texture_file(path, internal_format);
    std::printf(".\n");
    glBindTexture(GL_TEXTURE_2D, name);
}
