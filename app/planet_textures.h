// The four planet textures, on texture units 1 to 4 in this order: the file,
// the internal format it is loaded with, its sampler uniform, and the
// parameters the render pass sets on it every frame.
#pragma once

#include <GL/glew.h>

struct planet_texture {
    const char* file;
    GLint internal_format;
    const char* sampler;
    bool clamp_linear;  // units 2 to 4: plain linear minification, clamped to the edge
};

constexpr planet_texture planet_textures[4] = {
    {"tex/nightearth.jpg", GL_LUMINANCE8, "nightearthtex", false},
    {"tex/aurora.jpg", GL_RGBA8, "auroratex", true},
    {"tex/aurora_distance.jpg", GL_LUMINANCE8, "auroradistance", true},
    {"tex/deposition.bmp", GL_RGBA8, "auroradeposition", true},
};

// Sets the texture's parameters on GL_TEXTURE_2D of the active unit. Unit 1
// keeps the loader's mipmapped filtering with four-fold anisotropy.
inline void set_planet_texture_parameters(const planet_texture& texture) {
    if (texture.clamp_linear) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 4);
    }
}
