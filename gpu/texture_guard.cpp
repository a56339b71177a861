// Texture header guard: JPEG marker walk and BMP header check.
#include "texture_guard.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <vector>

#include "regular_file.h"

namespace {

unsigned read16be(const unsigned char* p) { return unsigned(p[0]) << 8 | p[1]; }
unsigned read16le(const unsigned char* p) { return unsigned(p[1]) << 8 | p[0]; }
unsigned long read32le(const unsigned char* p) {
    return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 |
           (unsigned long)p[3] << 24;
}

// Pixel and byte counts in 64 bits: the decoder multiplies in 32.
bool size_is_acceptable(long long width, long long height, int channels) {
    if (width < 1 || height < 1 || channels < 1 || channels > 4) return false;
    if (width * height > max_texture_pixels) return false;
    return width * height * channels <= 0x7fffffffLL;
}

long long ceil_div(long long a, long long b) { return (a + b - 1) / b; }

bool jpeg_is_safe(const unsigned char* data, size_t size, texture_header* header) {
    bool frame_seen = false, scan_seen = false;
    int components = 0;
    int component_id[3] = {0, 0, 0};
    int component_table[3] = {0, 0, 0};
    int component_h[3] = {1, 1, 1}, component_v[3] = {1, 1, 1};
    int h_max = 1, v_max = 1;
    bool quant_defined[4] = {false, false, false, false};
    bool huffman_defined[2][4] = {{false, false, false, false}, {false, false, false, false}};
    int width = 0, height = 0;

    size_t pos = 2;  // after the start-of-image marker
    for (;;) {
        if (pos >= size || data[pos] != 0xFF) return false;
        while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= size) return false;
        unsigned marker = data[pos++];
        if (marker == 0xD9) break;                                 // end of image
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length

        if (pos + 2 > size) return false;
        size_t length = read16be(data + pos);
        if (length < 2 || pos + length > size) return false;
        const unsigned char* seg = data + pos + 2;
        size_t seg_size = length - 2;
        pos += length;

        if (marker == 0xC0 || marker == 0xC1) {
            // Baseline or extended sequential Huffman frame, 8-bit samples only.
            if (frame_seen || seg_size < 6) return false;
            frame_seen = true;
            if (seg[0] != 8) return false;
            height = int(read16be(seg + 1));
            width = int(read16be(seg + 3));
            components = seg[5];
            if (components != 1 && components != 3) return false;
            if (seg_size != 6 + 3 * size_t(components)) return false;
            for (int c = 0; c < components; ++c) {
                const unsigned char* comp = seg + 6 + 3 * c;
                int h = comp[1] >> 4, v = comp[1] & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4 || comp[2] > 3) return false;
                component_id[c] = comp[0];
                component_table[c] = comp[2];
                component_h[c] = h;
                component_v[c] = v;
                if (h > h_max) h_max = h;
                if (v > v_max) v_max = v;
            }
            // The decoder upsamples by whole ratios of the largest factors:
            // 2, 3, 2 across makes it read a third of a row past each of
            // the smaller planes.
            for (int c = 0; c < components; ++c)
                if (h_max % component_h[c] != 0 || v_max % component_v[c] != 0) return false;
            if (!size_is_acceptable(width, height, components)) return false;
        } else if (marker == 0xC4) {
            // Huffman tables: the decoder's arrays hold 256 codes.
            size_t at = 0;
            while (at < seg_size) {
                if (at + 17 > seg_size) return false;
                int table_class = seg[at] >> 4, table_id = seg[at] & 15;
                if (table_class > 1 || table_id > 3) return false;
                size_t codes = 0;
                for (int i = 1; i <= 16; ++i) codes += seg[at + i];
                if (codes > 256 || at + 17 + codes > seg_size) return false;
                huffman_defined[table_class][table_id] = true;
                at += 17 + codes;
            }
        } else if (marker == 0xDB) {
            // Quantisation tables, 8-bit entries only.
            size_t at = 0;
            while (at < seg_size) {
                if (at + 65 > seg_size) return false;
                if ((seg[at] >> 4) != 0 || (seg[at] & 15) > 3) return false;
                quant_defined[seg[at] & 15] = true;
                at += 65;
            }
        } else if (marker == 0xDD) {
            if (seg_size != 2) return false;
        } else if (marker == 0xDA) {
            if (!frame_seen || seg_size < 1) return false;
            int count = seg[0];
            if (count < 1 || count > components || seg_size != 4 + 2 * size_t(count)) return false;
            for (int c = 0; c < components; ++c)
                if (!quant_defined[component_table[c]]) return false;
            // Blocks the scan must code. Interleaved: whole MCUs of every
            // component's h x v blocks; one component: its own plane.
            long long mcus = ceil_div(width, 8LL * h_max) * ceil_div(height, 8LL * v_max);
            long long blocks = 0;
            for (int i = 0; i < count; ++i) {
                int id = seg[1 + 2 * i];
                int dc = seg[2 + 2 * i] >> 4, ac = seg[2 + 2 * i] & 15;
                int known = -1;
                for (int c = 0; c < components; ++c)
                    if (component_id[c] == id) known = c;
                if (known < 0 || dc > 3 || ac > 3) return false;
                if (!huffman_defined[0][dc] || !huffman_defined[1][ac]) return false;
                int h = component_h[known], v = component_v[known];
                if (count > 1)
                    blocks += mcus * h * v;
                else
                    blocks += ceil_div(ceil_div(width * h, h_max), 8) * ceil_div(ceil_div(height * v, v_max), 8);
            }
            scan_seen = true;
            // Skip the entropy-coded data up to the next marker that is not a
            // stuffed zero or a restart.
            size_t scan_start = pos;
            while (pos + 1 < size &&
                   !(data[pos] == 0xFF && data[pos + 1] != 0 && !(data[pos + 1] >= 0xD0 && data[pos + 1] <= 0xD7)))
                ++pos;
            // Cut short: the decoder would decode the whole picture from
            // zeros before rejecting it.
            if (pos + 1 >= size) return false;
            // Every block takes at least two bits (a DC code and an AC code,
            // each at least one bit long); a shorter scan is cut as surely as
            // one without an end, and would be decoded from zeros just the same.
            if ((long long)(pos - scan_start) * 8 < 2 * blocks) return false;
        } else if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) {
            // Application data and comments are skipped.
        } else {
            // Progressive, lossless, hierarchical and arithmetic-coded frames,
            // height-later frames and unknown markers.
            return false;
        }
    }
    if (!frame_seen || !scan_seen) return false;
    if (header) *header = texture_header{width, height, components};
    return true;
}

bool bmp_is_safe(const unsigned char* data, size_t size, texture_header* header) {
    if (size < 14 + 12) return false;
    unsigned long offset = read32le(data + 10);
    unsigned long header_size = read32le(data + 14);
    if (header_size != 12 && header_size != 40 && header_size != 56 && header_size != 108) return false;
    if (size < 14 + header_size) return false;
    const unsigned char* info = data + 14;
    long long width, height;
    unsigned planes, bits;
    unsigned long compression = 0;
    if (header_size == 12) {
        // OS/2 header: 16-bit sides, no compression field. The decoder counts
        // a palette of 3-byte entries four entries short, so only 24-bit
        // pixels come out right.
        width = read16le(info + 4);
        height = read16le(info + 6);
        planes = read16le(info + 8);
        bits = read16le(info + 10);
        if (bits != 24) return false;
    } else {
        width = (int)read32le(info + 4);
        height = (int)read32le(info + 8);
        planes = read16le(info + 12);
        bits = read16le(info + 14);
        compression = read32le(info + 16);
    }
    if (height < 0) height = -height;  // top-down rows
    if (planes != 1) return false;
    if (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // Only uncompressed rows, or bit-field masks on 16- and 32-bit pixels.
    // With a 56-byte header the decoder reads the masks from past the
    // header, not from it, so those files must be uncompressed.
    if (!(compression == 0 || (compression == 3 && (bits == 16 || bits == 32) && header_size != 56)))
        return false;

    size_t header_end = 14 + header_size + (header_size == 40 && compression == 3 ? 12 : 0);
    if (offset < header_end || offset > size) return false;
    if (bits <= 8 && (offset - (14 + header_size)) / 4 > 256) return false;  // palette size
    if (bits <= 8 && offset - (14 + header_size) < 4) return false;       // no palette at all

    // Channel masks read from the file: one of them zero makes the decoder
    // fail after it has allocated the picture, which it then leaks.
    int channels = 3;
    if ((bits == 16 || bits == 32) && (header_size == 108 || compression == 3)) {
        const unsigned char* masks = header_size == 108 ? info + 40 : data + 14 + 40;
        unsigned long red = read32le(masks), green = read32le(masks + 4), blue = read32le(masks + 8);
        if (red == 0 || green == 0 || blue == 0) return false;
        if (header_size == 108 && read32le(masks + 12) != 0) channels = 4;
    }
    if (!size_is_acceptable(width, height, 4)) return false;
    // Every row is padded to four bytes; all of them must be in the file.
    long long row_bytes = (width * bits + 31) / 32 * 4;
    if ((long long)offset + row_bytes * height > (long long)size) return false;
    if (header) *header = texture_header{int(width), int(height), channels};
    return true;
}

}  // namespace

bool texture_bytes_are_safe(const unsigned char* data, size_t size, texture_header* header) {
    if (!data || size < 4) return false;
    if (data[0] == 0xFF && data[1] == 0xD8) return jpeg_is_safe(data, size, header);
    if (data[0] == 'B' && data[1] == 'M') return bmp_is_safe(data, size, header);
    return false;
}

bool read_texture_file(const char* path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    struct stat info;
    int fd = open_regular_file(path, info);
    if (fd < 0) return false;
    bool ok = info.st_size > 0 && info.st_size <= max_texture_file_bytes;
    if (ok) {
        bytes.resize(size_t(info.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        ok = got == bytes.size();
    }
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool texture_file_is_safe(const char* path, texture_header* header) {
    std::vector<unsigned char> bytes;
    return read_texture_file(path, bytes) && texture_bytes_are_safe(bytes.data(), bytes.size(), header);
}
