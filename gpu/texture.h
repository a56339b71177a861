// Texture loading: reads an image file once, checks it with the header guard,
// decodes it and turns it into a mipmapped 2D texture of the caller's internal
// format, left bound on the active texture unit. A file that cannot be loaded
// gives texture 0.
#pragma once

#include <GL/glew.h>

void load_texture(const char* path, GLint internal_format);
GLuint load_texture_file(const char* path, GLint internal_format);
GLuint create_texture(const unsigned char* pixels, int width, int height, int channels,
                      GLint internal_format);
