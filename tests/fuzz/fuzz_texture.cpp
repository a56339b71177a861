// Fuzz target: a texture file's bytes through the header guard, the image
// decoder and the CPU side of texture creation (level 0: flip, power-of-two
// resampling, reduction to the size limit; then the mip chain, checked level
// by level against plain block averages), in the order create_texture runs
// them, without a GL context. The file's last bytes can rewrite its JPEG
// frame (sampling factors, claimed size), so that layouts and sizes the
// header walk would rarely reach are tried as often as any other byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image_decode.h"
#include "image_ops.h"
#include "texture_guard.h"

namespace {

// Decoding cost grows with the declared size, not the file's: keep each run short.
constexpr long long fuzz_pixel_limit = 1 << 18;

unsigned char* allocate(int width, int height, int channels) {
    return static_cast<unsigned char*>(std::malloc(size_t(width) * size_t(height) * size_t(channels)));
}

void texture_cpu_side(const unsigned char* pixels, int width, int height, int channels, int max_size,
                      bool vector_code) {
    unsigned char* work = make_level_zero(pixels, width, height, channels, max_size, &width, &height);
    if (!work) return;
    if (width < 1 || height < 1 || width > max_size || height > max_size ||
        width != next_power_of_two(width) || height != next_power_of_two(height))
        __builtin_trap();

    // The one-pass chain, in the vector or the plain form, must hold exactly
    // what averaging each level straight from level 0 gives.
    size_t chain_bytes = mip_chain_bytes(width, height, channels);
    unsigned char* chain = static_cast<unsigned char*>(std::malloc(chain_bytes > 0 ? chain_bytes : 1));
    mip_chain_vector_code = vector_code;
    int levels = mip_level_count(width, height);
    if (levels > 0 && !build_mip_chain(work, width, height, channels, chain)) __builtin_trap();
    unsigned char* level = allocate(mip_level_side(width, 1), mip_level_side(height, 1), channels);
    size_t offset = 0;
    for (int L = 1; L <= levels; ++L) {
        int level_width = mip_chain_side(width, L), level_height = mip_chain_side(height, L);
        size_t bytes = size_t(level_width) * size_t(level_height) * size_t(channels);
        if (level_width != mip_level_side(width, L) || level_height != mip_level_side(height, L)) __builtin_trap();
        if (offset + bytes > chain_bytes) __builtin_trap();
        if (!average_blocks(work, width, height, channels, level, 1 << L, 1 << L)) __builtin_trap();
        if (std::memcmp(level, chain + offset, bytes) != 0) __builtin_trap();
        offset += bytes;
    }
    if (offset != chain_bytes) __builtin_trap();
    std::free(level);
    std::free(chain);
    std::free(work);
}

// With bit 7 of the second-last byte set, the frame of a JPEG takes the
// sampling factors of its components from the bytes before it (one per
// component, high nibble horizontal) and its height and width from the four
// bytes before those.
void rewrite_frame(std::vector<uint8_t>& file) {
    size_t size = file.size();
    if (size < 16 || (file[size - 2] & 0x80) == 0 || file[0] != 0xFF || file[1] != 0xD8) return;
    const uint8_t* steer = file.data() + size - 2;
    size_t pos = 2;
    while (pos + 4 <= size && file[pos] == 0xFF) {
        unsigned marker = file[pos + 1];
        size_t length = size_t(file[pos + 2]) << 8 | file[pos + 3];
        if (marker == 0xC0 || marker == 0xC1) {
            if (length < 8 || pos + 2 + length > size) return;
            uint8_t* frame = file.data() + pos + 4;
            size_t components = frame[5];
            if (6 + 3 * components > length - 2 || 3 + components + 4 > size - 2) return;
            for (size_t c = 0; c < components; ++c) frame[6 + 3 * c + 1] = steer[-1 - int(c)];
            const uint8_t* dims = steer - 1 - components - 3;
            std::memcpy(frame + 1, dims, 4);
            return;
        }
        if (marker == 0xDA || length < 2) return;
        pos += 2 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size) {
    std::vector<uint8_t> file(input, input + input_size);
    rewrite_frame(file);
    const uint8_t* data = file.data();
    size_t size = file.size();
    texture_header header;
    if (!texture_bytes_are_safe(data, size, &header)) return 0;
    if ((long long)header.width * header.height > fuzz_pixel_limit) return 0;
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels =
        decode_image(data, size, &width, &height, &channels);
    if (!pixels) return 0;
    // The guard's reading of the header must match the decoder's.
    if (width != header.width || height != header.height) __builtin_trap();
    if (channels >= 1 && channels <= 4) {
        // A small driver limit makes the reduction step run too.
        int max_size = 1 << (3 + data[size - 1] % 8);
        texture_cpu_side(pixels, width, height, channels, max_size, (data[size - 1] & 0x80) == 0);
    }
    free_decoded_image(pixels);
    return 0;
}
