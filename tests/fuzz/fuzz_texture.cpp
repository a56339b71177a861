// Fuzz target: a texture file's bytes through the header guard, the SOIL
// decoder and the CPU side of texture creation (level 0: flip, power-of-two
// resampling, reduction to the size limit; then the mip chain, checked level
// by level against plain block averages), in the order create_texture runs
// them, without a GL context.
#include <SOIL/SOIL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    texture_header header;
    if (!texture_bytes_are_safe(data, size, &header)) return 0;
    if ((long long)header.width * header.height > fuzz_pixel_limit) return 0;
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels =
        SOIL_load_image_from_memory(data, int(size), &width, &height, &channels, SOIL_LOAD_AUTO);
    if (!pixels) return 0;
    // The guard's reading of the header must match the decoder's.
    if (width != header.width || height != header.height) __builtin_trap();
    if (channels >= 1 && channels <= 4) {
        // A small driver limit makes the reduction step run too.
        int max_size = 1 << (3 + data[size - 1] % 8);
        texture_cpu_side(pixels, width, height, channels, max_size, (data[size - 1] & 0x80) == 0);
    }
    SOIL_free_image_data(pixels);
    return 0;
}
