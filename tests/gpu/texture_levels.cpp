// Uploads test images through create_texture and load_texture in a real GL
// context and reads every level back: sizes, texels, formats, parameters and
// the binding left behind. Exit 0 when all checks hold, 1 if one fails, 77 if
// no display or GL context can be had.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_ops.h"
#include "texture.h"

namespace {

using bytes = std::vector<unsigned char>;
// Counts failed checks. A failure does not end the run, so later checks still report; main turns a
// nonzero count into exit code 1.
int failures = 0;

void check(bool condition, const std::string& what) {
    if (!condition) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    }
}

// Serves as freeglut's error handler, which must not return: exit ends the process with the skip
// code before main goes on without a window.
void no_display(const char* format, va_list arguments) {
    std::printf("SKIP: ");
    std::vprintf(format, arguments);
    std::printf("\n");
    std::exit(77);
}

// Asks about the texture bound on the active unit. A query that GL rejects writes nothing, so
// value stays -1 and matches no real size; a level that was never defined has width 0.
GLint level_parameter(int level, GLenum name) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

GLint texture_parameter(GLenum name) {
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

GLint bound_texture() {
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

// The buffer takes its size from the level GL really holds, so a level of the wrong size gives a
// vector of another length and the comparison fails.
bytes read_level(int level, GLenum format, int channels) {
    int width = level_parameter(level, GL_TEXTURE_WIDTH), height = level_parameter(level, GL_TEXTURE_HEIGHT);
    bytes texels(size_t(width) * size_t(height) * size_t(channels));
    // Rows must be read tightly packed. With GL's default alignment of 4, a 2-texel RGB row of 6
    // bytes would be padded to 8 and glGetTexImage would write past the end of texels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// Repeatable test bytes: seed 1 starts 1, 132, 7 (263 & 255). The i / 97 term matters: i * 131
// alone repeats after 256 bytes, so all rows of a 512-byte wide image would be equal and a missing
// flip would go unseen.
bytes pattern(int count, int seed) {
    bytes b(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) b[size_t(i)] = (unsigned char)((i * 131 + seed + i / 97) & 255);
    return b;
}

// The levels expected from a level 0: each averaged from level 0 over 2^L blocks.
void check_levels(const char* what, const bytes& level0, int width, int height, int channels, GLenum format) {
    std::string label(what);
    check(level_parameter(0, GL_TEXTURE_WIDTH) == width && level_parameter(0, GL_TEXTURE_HEIGHT) == height,
          label + ": level 0 size");
    check(read_level(0, format, channels) == level0, label + ": level 0 texels");
    int levels = mip_level_count(width, height);
    for (int L = 1; L <= levels; ++L) {
        int w = mip_level_side(width, L), h = mip_level_side(height, L);
        std::string at = label + ": level " + std::to_string(L);
        check(level_parameter(L, GL_TEXTURE_WIDTH) == w && level_parameter(L, GL_TEXTURE_HEIGHT) == h,
              at + " size");
        bytes expected(size_t(w) * size_t(h) * size_t(channels));
        // For 512 x 256 at L = 9 the block is 512 x 512, taller than the image, so the last levels
        // of an oblong image rest on average_blocks coping with such a block.
        average_blocks(level0.data(), width, height, channels, expected.data(), 1 << L, 1 << L);
        check(read_level(L, format, channels) == expected, at + " texels");
    }
    // GL gives width 0 for a level without an image, so this catches a chain that runs on too
    // long.
    check(level_parameter(levels + 1, GL_TEXTURE_WIDTH) == 0, label + ": no level after the 1x1 one");
}

// Output of fn on stdout, through a file in the current directory.
template <typename function>
std::string console_of(function fn) {
    // Text still buffered from earlier prints would otherwise end up in the capture file.
    std::fflush(stdout);
    int saved = dup(1);
    FILE* capture = std::fopen("console.txt", "w+");
    dup2(fileno(capture), 1);
    fn();
    // Has to come before descriptor 1 is restored, or buffered output of fn would go to the real
    // stdout and be lacking in the returned text.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    // Descriptor 1 was a duplicate of the file's own and shared its offset, which now stands after
    // fn's output; without the rewind nothing would be read.
    std::rewind(capture);
    std::string text;
    int c;
    while ((c = std::fgetc(capture)) != EOF) text += char(c);
    std::fclose(capture);
    return text;
}

// A 24-bit BMP of 2 x 2 texels, rows stored bottom first and padded to 4 bytes.
// A 2x2 24-bit BMP with a 40-byte header, or the OS/2 12-byte one.
void write_bmp(const char* path, const unsigned char top[2][3], const unsigned char bottom[2][3],
               bool os2 = false) {
    // Bytes not set below stay 0; in the 40-byte header that includes the compression field, where
    // 0 means uncompressed.
    unsigned char header[54] = {'B', 'M'};
    auto put32 = [&](int at, unsigned value) {
        for (int i = 0; i < 4; ++i) header[at + i] = (unsigned char)(value >> (8 * i));
    };
    size_t header_bytes = os2 ? 26 : 54;
    // The file size: 16 is the texel data, two rows of 2 * 3 = 6 bytes plus 2 of padding.
    put32(2, unsigned(header_bytes) + 16);
    put32(10, unsigned(header_bytes));
    if (os2) {
        put32(14, 12);
        header[18] = 2;  // 16-bit width, height, planes, bits
        header[20] = 2;
        header[22] = 1;
        header[24] = 24;
    } else {
        put32(14, 40);
        put32(18, 2);
        put32(22, 2);
        header[26] = 1;
        header[28] = 24;
        put32(34, 16);
    }
    FILE* f = std::fopen(path, "wb");
    std::fwrite(header, 1, header_bytes, f);
    // A positive height in the header means rows run upwards in the file, so bottom is written
    // first.
    for (const unsigned char(*row)[3] : {bottom, top}) {
        for (int x = 0; x < 2; ++x) {
            unsigned char bgr[3] = {row[x][2], row[x][1], row[x][0]};
            std::fwrite(bgr, 1, 3, f);
        }
        unsigned char pad[2] = {0, 0};
        std::fwrite(pad, 1, 2, f);
    }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede glutInit, which is where freeglut finds that there is no display; its default
    // handler would exit with another code than 77.
    glutInitErrorFunc(no_display);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(64, 48);
    glutCreateWindow("texture levels");
    // GLEW loads its entry points from the current context, so the window has to exist first.
    glewInit();

    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (max_size < 512) {
        std::printf("SKIP: GL_MAX_TEXTURE_SIZE is %d\n", max_size);
        return 77;
    }

    {  // 300 x 200 RGB: resampled to 512 x 256, levels 0 to 9, into an RGBA texture.
        bytes pixels = pattern(300 * 200 * 3, 1);
        const bytes original = pixels;
        // 8 differs from GL's default of 4, so a loader that merely resets the default is caught
        // as well as one that leaves its own value.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        GLuint name = create_texture(pixels.data(), 300, 200, 3, GL_RGBA8);
        check(name != 0 && bound_texture() == GLint(name), "300x200: a new name, left bound");
        check(pixels == original, "300x200: the caller's pixels are unchanged");
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        check(alignment == 8, "the caller's unpack alignment is put back");

        // The expected level 0 is built from the untouched copy: flip first, then stretch 300 to
        // 512 and 200 to 256. The comparison is byte for byte, so rounding has to agree too.
        bytes flipped = original;
        flip_rows(flipped.data(), 300, 200, 3);
        bytes level0(512 * 256 * 3);
        scale_image_bilinear(flipped.data(), 300, 200, 3, level0.data(), 512, 256);
        check_levels("300x200", level0, 512, 256, 3, GL_RGB);
        check(mip_level_count(512, 256) == 9, "300x200: nine levels below level 0");
        check(level_parameter(0, GL_TEXTURE_INTERNAL_FORMAT) == GL_RGBA8, "300x200: internal format RGBA8");
        bytes rgba = read_level(0, GL_RGBA, 4);
        check(rgba[3] == 255 && rgba[rgba.size() - 1] == 255, "300x200: RGB data gets opaque alpha");

        check(texture_parameter(GL_TEXTURE_MAG_FILTER) == GL_LINEAR, "magnification filter linear");
        check(texture_parameter(GL_TEXTURE_MIN_FILTER) == GL_LINEAR_MIPMAP_LINEAR, "minification mipmapped");
        check(texture_parameter(GL_TEXTURE_WRAP_S) == GL_CLAMP && texture_parameter(GL_TEXTURE_WRAP_T) == GL_CLAMP,
              "wrapping GL_CLAMP");
        GLuint second = create_texture(pixels.data(), 300, 200, 3, GL_RGBA8);
        check(second != 0 && second != name, "every load makes a new name");
    }
    {  // 512 x 512 grey: not resampled, the first decoded row is level 0's last.
        bytes pixels = pattern(512 * 512, 2);
        create_texture(pixels.data(), 512, 512, 1, GL_LUMINANCE8);
        bytes flipped = pixels;
        flip_rows(flipped.data(), 512, 512, 1);
        check_levels("512x512", flipped, 512, 512, 1, GL_LUMINANCE);
        // Level 0 starts at t = 0, the picture's bottom, so its last 512 bytes are the top row and
        // must equal the first 512 decoded.
        bytes level0 = read_level(0, GL_LUMINANCE, 1);
        check(bytes(level0.end() - 512, level0.end()) == bytes(pixels.begin(), pixels.begin() + 512),
              "512x512: first decoded row on top");
    }
    {  // Rows of 6 bytes: the upload must not assume 4-byte row alignment.
        bytes pixels = pattern(2 * 4 * 3, 3);
        create_texture(pixels.data(), 2, 4, 3, GL_RGBA8);
        bytes flipped = pixels;
        flip_rows(flipped.data(), 2, 4, 3);
        check_levels("2x4 RGB", flipped, 2, 4, 3, GL_RGB);
    }
    {  // Colour data into a luminance texture, grey data into an RGBA texture.
        bytes colour = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
        create_texture(colour.data(), 2, 2, 3, GL_LUMINANCE8);
        check(level_parameter(0, GL_TEXTURE_INTERNAL_FORMAT) == GL_LUMINANCE8, "RGB into LUMINANCE8: format");
        // The flip puts the second row first, so its red bytes 70 and 100 lead; green and blue are
        // dropped, not mixed into a grey.
        check(read_level(0, GL_LUMINANCE, 1) == (bytes{70, 100, 10, 40}), "RGB into LUMINANCE8: red kept");

        bytes grey = {5, 250};
        create_texture(grey.data(), 2, 1, 1, GL_RGBA8);
        check(level_parameter(0, GL_TEXTURE_INTERNAL_FORMAT) == GL_RGBA8, "grey into RGBA8: format");
        check(read_level(0, GL_RGBA, 4) == (bytes{5, 5, 5, 255, 250, 250, 250, 255}), "grey into RGBA8: texels");
        // 2 x 1: one more level, 1 x 1, the rounded mean.
        check(level_parameter(1, GL_TEXTURE_WIDTH) == 1 && level_parameter(1, GL_TEXTURE_HEIGHT) == 1,
              "2x1: level 1 is 1x1");
        // (5 + 250) / 2 = 127.5 goes up to 128; truncation would give 127.
        check(read_level(1, GL_LUMINANCE, 1) == bytes{128}, "2x1: level 1 the rounded mean");
        check(level_parameter(2, GL_TEXTURE_WIDTH) == 0, "2x1: two levels only");
    }
    {  // 1 x 1: level 0 only. 3 x 1: nearest texels, four wide.
        bytes one = {77, 1, 2, 3};
        create_texture(one.data(), 1, 1, 4, GL_RGBA8);
        check(read_level(0, GL_RGBA, 4) == one, "1x1: level 0");
        check(level_parameter(1, GL_TEXTURE_WIDTH) == 0, "1x1: level 0 only");
        bytes line = {10, 20, 30};
        create_texture(line.data(), 3, 1, 1, GL_LUMINANCE8);
        // The four new texel centres fall at 0.375, 1.125, 1.875 and 2.625 in the old row, inside
        // texels 0, 1, 1 and 2, hence 10, 20, 20, 30. Level 1 is then 15, 25 and level 2 is 20.
        check_levels("3x1", bytes{10, 20, 20, 30}, 4, 1, 1, GL_LUMINANCE);
    }
    {  // Unusable input makes no texture.
        bytes five(5, 1);
        check(create_texture(five.data(), 1, 1, 5, GL_RGBA8) == 0, "five channels: no texture");
        check(create_texture(nullptr, 4, 4, 1, GL_RGBA8) == 0, "no pixels: no texture");
    }
    {  // From a file: decoded top row first, so the picture's bottom row is t = 0.
        const unsigned char top[2][3] = {{255, 0, 0}, {0, 255, 0}};
        const unsigned char bottom[2][3] = {{0, 0, 255}, {255, 255, 255}};
        write_bmp("picture.bmp", top, bottom);
        GLuint placeholder = 0;
        glGenTextures(1, &placeholder);
        // Unit 3 already holds a texture, so a loader that binds on unit 0, or does not bind at
        // all, leaves placeholder in place and fails the check below.
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, placeholder);
        std::string console = console_of([] { load_texture("picture.bmp", GL_RGBA8); });
        check(console == "Reading texture 'picture.bmp'.\n", "file: console line was '" + console + "'");
        check(bound_texture() != 0 && bound_texture() != GLint(placeholder), "file: new texture bound on unit 3");
        check(read_level(0, GL_RGB, 3) == (bytes{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}),
              "file: bottom row first");

        // The same picture with an OS/2 header loads to the same texels.
        write_bmp("picture_os2.bmp", top, bottom, true);
        console_of([] { load_texture("picture_os2.bmp", GL_RGBA8); });
        check(bound_texture() != 0, "OS/2 file: a texture bound");
        check(read_level(0, GL_RGB, 3) == (bytes{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}),
              "OS/2 file: same texels as the common header");

        console = console_of([] { load_texture("tex/none.jpg", GL_LUMINANCE8); });
        check(console == "Reading texture 'tex/none.jpg'.\n", "missing file: console line was '" + console + "'");
        // The OS/2 picture was bound just before; if a failed load left it there, the unit would
        // go on showing the wrong image.
        check(bound_texture() == 0, "missing file: texture 0 bound");
        check(load_texture_file("tex/none.jpg", GL_RGBA8) == 0, "missing file: name 0");
        glActiveTexture(GL_TEXTURE0);
    }

    // GL keeps an error until glGetError reads it, so one query at the end can cover earlier
    // calls. The refused inputs above must not leave one either.
    GLenum error = glGetError();
    check(error == GL_NO_ERROR, "GL error " + std::to_string(error));
    if (failures == 0) std::printf("ok\n");
    return failures == 0 ? 0 : 1;
}
