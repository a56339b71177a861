// Writes the three aurora textures into the given folder. Placeholder data:
// an empty aurora map, a distance field that is "far" everywhere and a flat
// deposition table.
#include <cstdio>
#include <jpeglib.h>

#include <string>
#include <vector>

static bool write_jpeg(const std::string& path, const unsigned char* pixels, int width, int height,
                       int channels) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels) + size_t(info.next_scanline) * width * channels;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

static void put16(std::vector<unsigned char>& b, unsigned v) { b.push_back(v & 255); b.push_back((v >> 8) & 255); }
static void put32(std::vector<unsigned char>& b, unsigned v) { put16(b, v & 0xffff); put16(b, v >> 16); }

// 24-bit BMP with a 40-byte header; pixels given top row first, RGB.
static bool write_bmp(const std::string& path, const unsigned char* rgb, int width, int height) {
    int row_bytes = (width * 3 + 3) & ~3;
    std::vector<unsigned char> b;
    b.push_back('B'); b.push_back('M');
    put32(b, 54 + row_bytes * height); put32(b, 0); put32(b, 54);
    put32(b, 40); put32(b, width); put32(b, height); put16(b, 1); put16(b, 24);
    put32(b, 0); put32(b, row_bytes * height); put32(b, 2835); put32(b, 2835); put32(b, 0); put32(b, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = rgb + (size_t(y) * width + x) * 3;
            b.push_back(p[2]); b.push_back(p[1]); b.push_back(p[0]);
        }
        for (int k = width * 3; k < row_bytes; ++k) b.push_back(0);
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), file) == b.size();
    return std::fclose(file) == 0 && ok;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: kestrova_texgen <output folder>\n");
        return 2;
    }
    std::string dir = argv[1];
    std::vector<unsigned char> aurora(256 * 256 * 3, 0);
    std::vector<unsigned char> distance(256 * 256, 255);
    std::vector<unsigned char> deposition(64 * 16 * 3, 0);
    bool ok = write_jpeg(dir + "/aurora.jpg", aurora.data(), 256, 256, 3) &&
              write_jpeg(dir + "/aurora_distance.jpg", distance.data(), 256, 256, 1) &&
              write_bmp(dir + "/deposition.bmp", deposition.data(), 64, 16);
    if (!ok) {
        std::printf("kestrova_texgen: cannot write the textures into '%s'\n", dir.c_str());
        return 1;
    }
    return 0;
}
