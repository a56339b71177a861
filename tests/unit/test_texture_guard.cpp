// The texture header guard: hand-made files showing each way the decoder
// fails on bad input are refused; real and well-formed small files pass and
// decode.
#include <gtest/gtest.h>

#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_decode.h"
#include "temp_folder.h"
#include "texture_guard.h"

namespace {

using bytes = std::vector<unsigned char>;

void put16be(bytes& b, unsigned v) {
    b.push_back((unsigned char)(v >> 8));
    b.push_back((unsigned char)v);
}
void put16le(bytes& b, unsigned v) {
    b.push_back((unsigned char)v);
    b.push_back((unsigned char)(v >> 8));
}
void put32le(bytes& b, unsigned long v) {
    for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i)));
}
void segment(bytes& b, unsigned marker, const bytes& body) {
    b.push_back(0xFF);
    b.push_back((unsigned char)marker);
    put16be(b, unsigned(body.size() + 2));
    b.insert(b.end(), body.begin(), body.end());
}

// Pieces of a JPEG, each replaceable to make one fault.
struct jpeg_parts {
    unsigned frame_marker = 0xC0;
    int precision = 8;
    int width = 8, height = 8, components = 1;
    int sampling = 0x11;         // of the first component
    int sampling_rest = 0x11;    // of the others
    int dc_codes_of_length_1 = 1;  // the DC table's count for code length 1
    bool with_quant = true;
    bool with_eoi = true;
    long long scan_bytes = -1;   // -1: the fewest the blocks need
};

// Blocks an interleaved scan of the parts codes: whole MCUs of every
// component's h x v blocks, or the plane of a single component.
long long scan_blocks(const jpeg_parts& p) {
    int h_max = std::max(p.sampling >> 4, p.components > 1 ? p.sampling_rest >> 4 : 1);
    int v_max = std::max(p.sampling & 15, p.components > 1 ? p.sampling_rest & 15 : 1);
    if (p.components == 1) return ((p.width + 7) / 8LL) * ((p.height + 7) / 8);
    long long mcus = ((p.width + 8 * h_max - 1) / (8 * h_max)) * (long long)((p.height + 8 * v_max - 1) / (8 * v_max));
    int per_mcu = (p.sampling >> 4) * (p.sampling & 15) +
                  (p.components - 1) * (p.sampling_rest >> 4) * (p.sampling_rest & 15);
    return mcus * per_mcu;
}

// A valid 8x8 grey (or colour) baseline JPEG whose every block is flat mid-grey:
// one-code DC and AC tables, each block "DC diff 0, end of block".
bytes make_jpeg(const jpeg_parts& p = jpeg_parts()) {
    bytes b = {0xFF, 0xD8};
    if (p.with_quant) {
        bytes dqt = {0x00};
        dqt.insert(dqt.end(), 64, 1);
        segment(b, 0xDB, dqt);
    }
    bytes sof = {(unsigned char)p.precision};
    put16be(sof, unsigned(p.height));
    put16be(sof, unsigned(p.width));
    sof.push_back((unsigned char)p.components);
    for (int c = 0; c < p.components; ++c) {
        sof.push_back((unsigned char)(c + 1));
        sof.push_back((unsigned char)(c == 0 ? p.sampling : p.sampling_rest));
        sof.push_back(0);
    }
    segment(b, p.frame_marker, sof);
    for (int table_class = 0; table_class < 2; ++table_class) {
        bytes dht = {(unsigned char)(table_class << 4)};
        bytes counts(16, 0);
        counts[0] = (unsigned char)(table_class == 0 ? p.dc_codes_of_length_1 : 1);
        int total = 0;
        for (unsigned char c : counts) total += c;
        dht.insert(dht.end(), counts.begin(), counts.end());
        dht.insert(dht.end(), size_t(total), 0);
        segment(b, 0xC4, dht);
    }
    bytes sos = {(unsigned char)p.components};
    for (int c = 0; c < p.components; ++c) {
        sos.push_back((unsigned char)(c + 1));
        sos.push_back(0x00);
    }
    sos.insert(sos.end(), {0, 63, 0});
    segment(b, 0xDA, sos);
    // Two zero bits per block (DC code, end-of-block code), then a stuffed
    // zero byte: the shortest scan that can hold the picture, and one more.
    long long data = p.scan_bytes >= 0 ? p.scan_bytes : (scan_blocks(p) * 2 + 7) / 8;
    b.insert(b.end(), size_t(data), 0x00);
    b.push_back(0xFF);
    b.push_back(0x00);
    if (p.with_eoi) b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

struct bmp_parts {
    unsigned long header_size = 40;
    long width = 2, height = 2;
    unsigned bits = 24;
    unsigned long compression = 0;
    long long pixel_bytes = -1;  // -1: exactly what the rows need
    bool zero_masks = false;
};

// The same pixels and palette colours whatever the header size; a 12-byte
// (OS/2) header has 16-bit sides and 3-byte palette entries, a 40-byte one
// with bit fields has its masks after it, 56- and 108-byte ones inside it.
bytes make_bmp(const bmp_parts& p = bmp_parts()) {
    bool os2 = p.header_size == 12;
    unsigned long entry = os2 ? 3 : 4;
    unsigned long palette = p.bits <= 8 ? entry << p.bits : 0;
    unsigned long masks = p.header_size == 40 && p.compression == 3 ? 12 : 0;
    unsigned long offset = 14 + p.header_size + masks + palette;
    long long rows = p.height < 0 ? -(long long)p.height : p.height;
    long long needed = ((long long)p.width * p.bits + 31) / 32 * 4 * rows;
    long long data = p.pixel_bytes < 0 ? needed : p.pixel_bytes;
    bytes b = {'B', 'M'};
    put32le(b, (unsigned long)(offset + data));
    put32le(b, 0);
    put32le(b, offset);
    put32le(b, p.header_size);
    if (os2) {
        put16le(b, unsigned(p.width));
        put16le(b, unsigned(p.height));
        put16le(b, 1);
        put16le(b, p.bits);
    } else {
        put32le(b, (unsigned long)p.width);
        put32le(b, (unsigned long)p.height);
        put16le(b, 1);
        put16le(b, p.bits);
        put32le(b, p.compression);
        while (b.size() < 14 + 40) b.push_back(0);
    }
    const unsigned long rgba[4] = {0x00FF0000UL, 0x0000FF00UL, 0x000000FFUL, 0xFF000000UL};
    const unsigned long rgb565[4] = {0xF800UL, 0x07E0UL, 0x001FUL, 0};
    const unsigned long* mask = p.bits == 16 ? rgb565 : rgba;
    if (p.header_size >= 56)  // channel masks inside the header
        for (int i = 0; i < 4; ++i) put32le(b, p.zero_masks ? 0 : mask[i]);
    while (b.size() < 14 + p.header_size) b.push_back(0);
    if (masks)
        for (int i = 0; i < 3; ++i) put32le(b, p.zero_masks ? 0 : mask[i]);
    for (unsigned long i = 0; i < palette; ++i)
        b.push_back((unsigned char)(i / entry * 4 + i % entry));
    for (long long i = 0; i < data; ++i) b.push_back((unsigned char)(i * 37));
    return b;
}

bool safe(const bytes& b) { return texture_bytes_are_safe(b.data(), b.size()); }

std::string build_dir() {
    char exe[4096];
#ifdef _WIN32
    DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n == 0 || n >= sizeof exe) return ".";
    const char* separators = "\\/";
#else
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return ".";
    const char* separators = "/";
#endif
    std::string path(exe, size_t(n));
    path = path.substr(0, path.find_last_of(separators));  // .../build/tests
    return path.substr(0, path.find_last_of(separators));
}

// Each call writes a new file into one scratch folder made for the process.
std::string write_temp(const bytes& b) {
    static const std::string folder = make_temp_folder("kestrova-guard");
    static int count = 0;
    if (folder.empty()) return "";
    std::string name = folder + "/" + std::to_string(count++);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return "";
    bool ok = b.empty() || std::fwrite(b.data(), 1, b.size(), file) == b.size();
    if (std::fclose(file) != 0 || !ok) return "";
    return name;
}

}  // namespace

TEST(texture_guard, well_formed_small_files_pass_and_decode) {
    struct sample {
        const char* what;
        bytes file;
        int channels;
    };
    jpeg_parts colour;
    colour.components = 3;
    jpeg_parts wide;
    wide.width = 20;
    wide.height = 3;
    jpeg_parts extended;
    extended.frame_marker = 0xC1;
    bmp_parts top_down;
    top_down.height = -3;
    bmp_parts grey8;
    grey8.bits = 8;
    bmp_parts rgba;
    rgba.bits = 32;
    rgba.header_size = 108;
    bmp_parts odd;
    odd.width = 3;
    odd.height = 5;
    // Sampling factors that are whole ratios of the largest, in either order.
    jpeg_parts subsampled;
    subsampled.components = 3;
    subsampled.sampling = 0x22;
    subsampled.width = 40;
    subsampled.height = 24;
    jpeg_parts four_to_one;
    four_to_one = subsampled;
    four_to_one.sampling = 0x12;
    four_to_one.sampling_rest = 0x41;
    jpeg_parts budget;  // as large as a surface texture of 8192 x 4096
    budget.width = 8192;
    budget.height = 4096;
    budget.components = 3;
    const sample samples[] = {
        {"grey jpeg", make_jpeg(), 1},          {"colour jpeg", make_jpeg(colour), 3},
        {"20x3 jpeg", make_jpeg(wide), 1},
        {"extended sequential jpeg", make_jpeg(extended), 1},
        {"4:2:0 jpeg", make_jpeg(subsampled), 3},
        {"jpeg sampled 1x2, 4x1, 4x1", make_jpeg(four_to_one), 3},
        {"8192x4096 colour jpeg", make_jpeg(budget), 3},
        {"24-bit bmp", make_bmp(), 3},          {"top-down bmp", make_bmp(top_down), 3},
        {"palette bmp", make_bmp(grey8), 3},    {"32-bit bmp, 108-byte header", make_bmp(rgba), 4},
        {"3x5 bmp with row padding", make_bmp(odd), 3},
    };
    for (const sample& s : samples) {
        texture_header header;
        EXPECT_TRUE(texture_bytes_are_safe(s.file.data(), s.file.size(), &header)) << s.what;
        int w = 0, h = 0, c = 0;
        unsigned char* pixels = decode_image(s.file.data(), s.file.size(), &w, &h, &c);
        EXPECT_NE(pixels, nullptr) << s.what;
        EXPECT_EQ(w, header.width) << s.what;
        EXPECT_EQ(h, header.height) << s.what;
        EXPECT_EQ(c, s.channels) << s.what;
        if (pixels) free_decoded_image(pixels);
    }
    // A flat mid-grey block decodes as such: the fixture itself is a real JPEG.
    bytes grey = make_jpeg();
    int w, h, c;
    unsigned char* pixels = decode_image(grey.data(), grey.size(), &w, &h, &c);
    ASSERT_NE(pixels, nullptr);
    EXPECT_NEAR(pixels[0], 128, 2);
    EXPECT_NEAR(pixels[63], 128, 2);
    free_decoded_image(pixels);
}

// Real pictures of the sizes public maps come in, whose files hold their
// pixels, pass whatever their sides come to once resampled to powers of two
// (they used to be refused past 8192 x 4096, leaving the planet black): the
// loader reduces them to the driver's limit. Only the pixel cap bounds them.
TEST(texture_guard, large_pictures_whose_files_hold_their_pixels_pass) {
    struct size_case {
        int width, height;
    } sizes[] = {{8192, 8192}, {5000, 5000}, {16384, 8192}, {13500, 6750}, {8193, 4096}, {16384, 16384}};
    for (const size_case& size : sizes) {
        for (int components : {1, 3}) {
            jpeg_parts p;
            p.width = size.width;
            p.height = size.height;
            p.components = components;
            p.sampling = components == 3 ? 0x22 : 0x11;
            bytes file = make_jpeg(p);
            texture_header header;
            EXPECT_TRUE(texture_bytes_are_safe(file.data(), file.size(), &header))
                << size.width << "x" << size.height << " with " << components << " components";
            EXPECT_EQ(header.width, size.width);
            EXPECT_EQ(header.height, size.height);
        }
        if ((long long)size.width * size.height > 8192LL * 8192) continue;  // files of more than 64 MB
        bmp_parts b;
        b.width = size.width;
        b.height = size.height;
        b.bits = 8;
        bytes file = make_bmp(b);
        EXPECT_TRUE(texture_bytes_are_safe(file.data(), file.size())) << size.width << "x" << size.height << " bmp";
    }
}

// The OS/2 (12-byte) and 56-byte headers the decoder reads correctly pass,
// and give exactly the pixels of the same picture with a 40-byte header.
TEST(texture_guard, other_bmp_headers_decode_like_the_common_one) {
    struct form {
        unsigned long header_size;
        unsigned bits;
    };
    const form forms[] = {{12, 24}, {56, 24}, {56, 32}, {56, 16}, {56, 8}, {56, 4}};
    for (const form& f : forms) {
        for (long height : {2L, -3L}) {
            if (f.header_size == 12 && height < 0) continue;  // OS/2 sides are unsigned
            bmp_parts parts;
            parts.width = 3;
            parts.height = height;
            parts.bits = f.bits;
            bmp_parts common = parts;
            parts.header_size = f.header_size;
            bytes file = make_bmp(parts), reference = make_bmp(common);
            std::string what = std::to_string(f.header_size) + "-byte header, " +
                               std::to_string(f.bits) + " bits, height " + std::to_string(height);
            texture_header header;
            ASSERT_TRUE(texture_bytes_are_safe(file.data(), file.size(), &header)) << what;
            int w = 0, h = 0, c = 0, rw = 0, rh = 0, rc = 0;
            unsigned char* got = decode_image(file.data(), file.size(), &w, &h, &c);
            unsigned char* want = decode_image(reference.data(), reference.size(), &rw, &rh, &rc);
            ASSERT_NE(got, nullptr) << what;
            ASSERT_NE(want, nullptr) << what;
            EXPECT_EQ(w, header.width) << what;
            EXPECT_EQ(h, header.height) << what;
#ifdef _WIN32
            // Debian's newer stb_image takes the alpha mask of a 56-byte
            // header, which SOIL's copy ignores: 4 channels where SOIL gives
            // 3. The viewer goes by the decoder's count.
            if (f.header_size == 56 && f.bits == 32) {
                EXPECT_EQ(c, 4) << what;
                free_decoded_image(got);
                free_decoded_image(want);
                continue;
            }
#endif
            EXPECT_EQ(c, header.channels) << what;
            ASSERT_TRUE(w == rw && h == rh && c == rc) << what;
            EXPECT_EQ(bytes(got, got + w * h * c), bytes(want, want + w * h * c)) << what;
            free_decoded_image(got);
            free_decoded_image(want);
        }
    }
}

// Each file here crashes, aborts, stalls or floods memory in the decoder, or
// is a kind it cannot read; none of them may reach it.
TEST(texture_guard, refuses_what_the_decoder_cannot_take) {
    std::vector<std::pair<const char*, bytes>> cases;

    bmp_parts huge;  // 78 bytes: 65536 x 65536 x 4 wraps to 0 in 32 bits
    huge.width = huge.height = 65536;
    huge.bits = 32;
    huge.pixel_bytes = 24;
    cases.push_back({"78-byte 65536x65536 32-bit bmp", make_bmp(huge)});
    bmp_parts truncated;  // 20000 x 20000, a few bytes of pixels
    truncated.width = truncated.height = 20000;
    truncated.pixel_bytes = 16;
    cases.push_back({"truncated 20000x20000 bmp", make_bmp(truncated)});
    bmp_parts short_by_one;
    short_by_one.width = short_by_one.height = 4;
    short_by_one.pixel_bytes = 4 * 12 - 1;
    cases.push_back({"bmp one byte short of its rows", make_bmp(short_by_one)});
    bmp_parts v5;
    v5.header_size = 124;
    cases.push_back({"bmp with a 124-byte header", make_bmp(v5)});
    // The decoder counts an OS/2 palette four entries short (index 15 of a
    // 16-colour file comes out black), and reads a 56-byte header's masks
    // from the bytes after it.
    for (unsigned bits : {4u, 8u}) {
        bmp_parts core;
        core.header_size = 12;
        core.bits = bits;
        cases.push_back({"palette bmp with a 12-byte header", make_bmp(core)});
    }
    bmp_parts core_short;
    core_short.header_size = 12;
    core_short.width = core_short.height = 40;
    core_short.pixel_bytes = 40 * 120 - 1;
    cases.push_back({"12-byte header bmp one byte short of its rows", make_bmp(core_short)});
    for (unsigned bits : {16u, 32u}) {
        bmp_parts v3_fields;
        v3_fields.header_size = 56;
        v3_fields.bits = bits;
        v3_fields.compression = 3;
        cases.push_back({"bit-field bmp with a 56-byte header", make_bmp(v3_fields)});
    }
    bmp_parts v3_large;
    v3_large.header_size = 56;
    v3_large.width = v3_large.height = 20000;
    v3_large.pixel_bytes = 16;
    cases.push_back({"truncated 20000x20000 bmp with a 56-byte header", make_bmp(v3_large)});
    bmp_parts one_bit;
    one_bit.bits = 1;
    cases.push_back({"1-bit bmp", make_bmp(one_bit)});
    bmp_parts no_masks;  // the decoder leaks the picture it allocated
    no_masks.header_size = 108;
    no_masks.bits = 16;
    no_masks.zero_masks = true;
    cases.push_back({"16-bit bmp with zero channel masks", make_bmp(no_masks)});
    bmp_parts rle;
    rle.bits = 8;
    rle.compression = 1;
    cases.push_back({"run-length bmp", make_bmp(rle)});
    bmp_parts over_cap;
    over_cap.width = 16385;
    over_cap.height = 16384;
    over_cap.pixel_bytes = 16;
    cases.push_back({"16385x16384 bmp", make_bmp(over_cap)});
    bmp_parts negative_width;
    negative_width.width = -4;
    cases.push_back({"bmp of negative width", make_bmp(negative_width)});
    bmp_parts min_height;
    min_height.height = INT_MIN;
    min_height.pixel_bytes = 16;
    cases.push_back({"bmp of height INT_MIN", make_bmp(min_height)});

    // Huffman tables of more than 256 codes overrun the decoder's arrays;
    // this one (AC table 3, 1275 codes of lengths 12 to 16) crashes it.
    auto with_table = [](int table, std::vector<std::pair<int, int>> counts) {
        bytes dht = {(unsigned char)table};
        bytes lengths(16, 0);
        int total = 0;
        for (auto [length, count] : counts) {
            lengths[size_t(length - 1)] = (unsigned char)count;
            total += count;
        }
        dht.insert(dht.end(), lengths.begin(), lengths.end());
        dht.insert(dht.end(), size_t(total), 7);
        bytes b = {0xFF, 0xD8};
        segment(b, 0xC4, dht);
        bytes rest = make_jpeg();
        b.insert(b.end(), rest.begin() + 2, rest.end());
        return b;
    };
    cases.push_back({"jpeg with a 1275-code huffman table",
                     with_table(0x13, {{12, 255}, {13, 255}, {14, 255}, {15, 255}, {16, 255}})});
    cases.push_back({"jpeg with a 257-code huffman table", with_table(0x00, {{9, 255}, {10, 2}})});
    EXPECT_TRUE(safe(with_table(0x00, {{9, 255}, {10, 1}}))) << "256 codes fit";


    jpeg_parts giant;  // 28 bytes of header declaring 32768 x 32768 grey
    giant.width = giant.height = 32768;
    giant.scan_bytes = 16;
    cases.push_back({"32768x32768 grey jpeg", make_jpeg(giant)});
    jpeg_parts just_over;
    just_over.width = 16384;
    just_over.height = 16385;
    just_over.scan_bytes = 16;
    cases.push_back({"jpeg one row over the pixel cap", make_jpeg(just_over)});
    // Large sizes whose scan is too short for their blocks: the size alone
    // is no reason to refuse, a file that cannot hold it is.
    const std::pair<int, const char*> short_of_blocks[] = {{5000, "5000x5000 jpeg a byte short of its blocks"},
                                                           {8192, "8192x8192 jpeg a byte short of its blocks"},
                                                           {16384, "16384x16384 jpeg a byte short of its blocks"}};
    for (const auto& side : short_of_blocks) {
        jpeg_parts claimed;
        claimed.width = claimed.height = side.first;
        claimed.scan_bytes = (scan_blocks(claimed) * 2 + 7) / 8 - 3;
        cases.push_back({side.second, make_jpeg(claimed)});
    }

    // Sampling factors that are no whole ratio of the largest make the
    // decoder read past its planes (2, 3, 2 across crashed the viewer).
    jpeg_parts thirds;
    thirds.components = 3;
    thirds.sampling = 0x21;
    thirds.sampling_rest = 0x31;
    cases.push_back({"jpeg sampled 2, 3, 3 across", make_jpeg(thirds)});
    jpeg_parts down;
    down.components = 3;
    down.sampling = 0x13;
    down.sampling_rest = 0x12;
    cases.push_back({"jpeg sampled 3, 2, 2 down", make_jpeg(down)});
    jpeg_parts grey_sampled;
    grey_sampled.sampling = 0x43;
    EXPECT_TRUE(safe(make_jpeg(grey_sampled))) << "one component is its own largest factor";

    // A scan shorter than two bits a block is cut short, wherever it ends.
    jpeg_parts short_scan;
    short_scan.components = 3;
    short_scan.width = short_scan.height = 4096;
    short_scan.scan_bytes = 16;
    cases.push_back({"4096x4096 jpeg with a 16-byte scan", make_jpeg(short_scan)});
    // The fixture adds a stuffed zero pair after the zeros, which counts.
    short_scan.scan_bytes = (scan_blocks(short_scan) * 2 + 7) / 8 - 3;
    cases.push_back({"4096x4096 jpeg a byte short of its blocks", make_jpeg(short_scan)});
    short_scan.scan_bytes += 1;
    EXPECT_TRUE(safe(make_jpeg(short_scan))) << "just long enough";
    jpeg_parts progressive;
    progressive.frame_marker = 0xC2;
    cases.push_back({"progressive jpeg", make_jpeg(progressive)});
    jpeg_parts lossless;
    lossless.frame_marker = 0xC3;
    cases.push_back({"lossless jpeg", make_jpeg(lossless)});
    jpeg_parts arithmetic;
    arithmetic.frame_marker = 0xC9;
    cases.push_back({"arithmetic-coded jpeg", make_jpeg(arithmetic)});
    jpeg_parts twelve_bit;
    twelve_bit.precision = 12;
    cases.push_back({"12-bit jpeg", make_jpeg(twelve_bit)});
    jpeg_parts two_components;
    two_components.components = 2;
    cases.push_back({"2-component jpeg", make_jpeg(two_components)});
    jpeg_parts zero_height;
    zero_height.height = 0;
    cases.push_back({"jpeg of height 0 (size given later)", make_jpeg(zero_height)});
    jpeg_parts bad_sampling;
    bad_sampling.sampling = 0x05;
    cases.push_back({"jpeg with sampling factor 0", make_jpeg(bad_sampling)});
    jpeg_parts no_quant;
    no_quant.with_quant = false;
    cases.push_back({"jpeg without its quantisation table", make_jpeg(no_quant)});

    jpeg_parts no_end;  // the decoder rejects it, after decoding the whole scan
    no_end.with_eoi = false;
    no_end.width = no_end.height = 4000;
    cases.push_back({"4000x4000 jpeg cut inside its scan", make_jpeg(no_end)});
    bytes cut = make_jpeg();
    cut.resize(30);  // inside a table segment
    cases.push_back({"jpeg cut inside its headers", cut});
    cases.push_back({"empty", bytes()});
    cases.push_back({"jpeg start marker only", bytes{0xFF, 0xD8}});
    cases.push_back({"png signature", bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0}});
    cases.push_back({"text", bytes{'h', 'e', 'l', 'l', 'o', '\n'}});

    for (const auto& c : cases) EXPECT_FALSE(safe(c.second)) << c.first;
    EXPECT_EQ(make_bmp(huge).size(), 78u);
}

TEST(texture_guard, real_textures_pass) {
    std::vector<std::string> files;
#ifndef _WIN32
    files.push_back("/usr/share/xplanet/images/night.jpg");  // tex/nightearth.jpg is a copy on Windows
#endif
    for (const char* name : {"aurora.jpg", "aurora_distance.jpg", "deposition.bmp", "nightearth.jpg"})
        files.push_back(build_dir() + "/run/tex/" + name);
    for (const std::string& file : files) {
        texture_header header;
        EXPECT_TRUE(texture_file_is_safe(file.c_str(), &header)) << file;
        EXPECT_GE(header.width, 1) << file;
    }
}

TEST(texture_guard, files_that_are_not_readable_images) {
    EXPECT_FALSE(texture_file_is_safe("/nonexistent/tex/none.jpg"));
    std::string folder = make_temp_folder("kestrova-guard-folder");
    ASSERT_NE(folder, "");
    EXPECT_FALSE(texture_file_is_safe(folder.c_str()));  // a directory
    remove_tree(folder);
    std::string empty = write_temp(bytes());
    ASSERT_NE(empty, "");
    EXPECT_FALSE(texture_file_is_safe(empty.c_str()));
    std::remove(empty.c_str());
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no named pipes among file paths, and no way here to make a file"
                    " its owner cannot read";
#else

    // A named pipe with no writer: refused at once instead of waiting forever.
    char fifo[] = "/tmp/kestrova-guard-fifo-XXXXXX";
    ASSERT_NE(mkdtemp(fifo), nullptr);
    std::string pipe_path = std::string(fifo) + "/pipe.jpg";
    ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
    EXPECT_FALSE(texture_file_is_safe(pipe_path.c_str()));
    unlink(pipe_path.c_str());
    rmdir(fifo);

    // Unreadable: root reads any file whatever its mode, so the check runs
    // in a child that has given up root.
    std::string good = write_temp(make_jpeg());
    ASSERT_TRUE(texture_file_is_safe(good.c_str()));
    chmod(good.c_str(), 0);
    pid_t child = fork();
    if (child == 0) {
        if (getuid() == 0 && setuid(65534) != 0) _exit(2);
        _exit(texture_file_is_safe(good.c_str()) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    unlink(good.c_str());
#endif
}
