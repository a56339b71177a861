// The mip chain from level 0: sizes of its levels, and the block means of every
// level from one pass over level 0, with SSSE3 and AVX2 kernels where the
// processor has them and a plain form that gives the same bytes.
#include "mip_chain.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KESTROVA_X86_SIMD 1
#endif

int mip_level_count(int width, int height) {
    int levels = 0;
    for (long long block = 2; block <= width || block <= height; block *= 2) ++levels;
    return levels;
}

int mip_level_side(int side, int level) {
    for (int i = 0; i < level; ++i) side = (side + 1) / 2;
    return side;
}

bool mip_chain_vector_code = true;

int mip_chain_side(int side, int level) {
    int reduced = level < 31 ? side >> level : 0;
    return reduced < 1 ? 1 : reduced;
}

size_t mip_chain_bytes(int width, int height, int channels) {
    if (width < 1 || height < 1 || channels < 1) return 0;
    size_t bytes = 0;
    int levels = mip_level_count(width, height);
    for (int L = 1; L <= levels; ++L)
        bytes += size_t(mip_chain_side(width, L)) * size_t(mip_chain_side(height, L)) * size_t(channels);
    return bytes;
}

namespace {

// Sums of one mip level, two rows at a time. Sums cover every block of the
// level, including the blocks cut at the right and bottom edges, because a
// cut block feeds the single texel of a later level that is wider than the
// image. The written level holds only the texels average_blocks gives.
// Sums are as narrow as the level allows: 16 bits up to 256 texels a block,
// 32 bits up to about 2^24, 64 bits above.
struct sum_level {
    int sum_width, sum_height;  // blocks, cut ones included: ceil(side / 2^L)
    int out_width, out_height;  // written texels: side >> L, at least 1
    uint64_t area;              // texels under each written texel
    int shift;                  // log2(area) when area is a power of two, else -1
    int bits;                   // 16, 32 or 64
    std::vector<uint16_t> rows16[2];
    std::vector<uint32_t> rows32[2];
    std::vector<uint64_t> rows64[2];
    unsigned char* out;
};

template <typename Sum>
Sum* row_of(sum_level& level, int slot);
template <>
uint16_t* row_of<uint16_t>(sum_level& level, int slot) { return level.rows16[slot].data(); }
template <>
uint32_t* row_of<uint32_t>(sum_level& level, int slot) { return level.rows32[slot].data(); }
template <>
uint64_t* row_of<uint64_t>(sum_level& level, int slot) { return level.rows64[slot].data(); }

// Adds 2 x 2 texel groups of rows a and b (b absent at an odd bottom edge)
// into one row of sums half as wide, the last column alone if the width is
// odd. Done as a contiguous add of each element and its right neighbour
// texel, then a copy of every other texel: both loops vectorize, where the
// strided form of the same sums does not.
template <int C, typename In, typename Sum>
void sum_pairs(const In* a, const In* b, int width, Sum* sums, Sum* scratch) {
    const int pairs = width / 2;
    const size_t span = pairs > 0 ? size_t(2 * pairs - 1) * C : 0;  // last element with a right neighbour + 1
    if (b) {
        for (size_t i = 0; i < span; ++i) scratch[i] = Sum(Sum(a[i]) + Sum(a[i + C]) + Sum(b[i]) + Sum(b[i + C]));
    } else {
        for (size_t i = 0; i < span; ++i) scratch[i] = Sum(Sum(a[i]) + Sum(a[i + C]));
    }
    // Three channels are copied as four: one wide move instead of two narrow
    // ones; the element beyond lands in the next texel or the row's padding.
    constexpr int copied = C == 3 ? 4 : C;
    for (int x = 0; x < pairs; ++x)
        std::memcpy(sums + size_t(x) * C, scratch + size_t(2 * x) * C, sizeof(Sum) * copied);
    if (width & 1) {
        const size_t last = size_t(2 * pairs) * C;
        for (int k = 0; k < C; ++k)
            sums[size_t(pairs) * C + k] = b ? Sum(Sum(a[last + k]) + Sum(b[last + k])) : Sum(a[last + k]);
    }
}

// Rounded means, halves up: (sum + area / 2) / area, as average_blocks does it.
template <typename Sum>
void write_means(const Sum* sums, size_t count, const sum_level& level, unsigned char* out) {
    const Sum half = Sum(level.area / 2);
    if (level.shift >= 0) {
        // Kept in the sum's own width (the level's sums leave room for half):
        // narrow lanes vectorize twice as wide.
        const int shift = level.shift;
        for (size_t i = 0; i < count; ++i) out[i] = (unsigned char)(Sum(sums[i] + half) >> shift);
    } else {
        const Sum area = Sum(level.area);
        for (size_t i = 0; i < count; ++i) out[i] = (unsigned char)((sums[i] + half) / area);
    }
}

struct chain_state {
    std::vector<sum_level> levels;
    std::vector<uint64_t> scratch;  // room for one row of any level's widest sums
    std::vector<unsigned char> staging;  // one row of level 1's texels on their way to the chain
};

template <int C>
void finish_row(chain_state& chain, size_t l, int y, size_t written);

template <int C>
int sum_pairs_fast(const uint16_t* a, const uint16_t* b, int width, uint16_t* sums, unsigned char* out,
                   int shift, int limit);

template <int C, typename From, typename To>
void sum_next_row_as(chain_state& chain, size_t l, int y) {
    sum_level& from = chain.levels[l];
    sum_level& to = chain.levels[l + 1];
    const bool both = 2 * y + 1 < from.sum_height;
    const From* a = row_of<From>(from, 0);
    const From* b = both ? row_of<From>(from, 1) : nullptr;
    To* sums = row_of<To>(to, y & 1);
    int done = 0;
    if constexpr (std::is_same<From, uint16_t>::value && std::is_same<To, uint16_t>::value) {
        if (b && to.shift >= 0) {
            unsigned char* out = y < to.out_height ? to.out + size_t(y) * to.out_width * C : nullptr;
            int pairs = from.sum_width / 2;
            done = sum_pairs_fast<C>(a, b, from.sum_width, sums, out, to.shift,
                                     out && to.out_width < pairs ? to.out_width : pairs);
        }
    }
    sum_pairs<C>(a + size_t(2 * done) * C, b ? b + size_t(2 * done) * C : nullptr, from.sum_width - 2 * done,
                 sums + size_t(done) * C, reinterpret_cast<To*>(chain.scratch.data()));
    finish_row<C>(chain, l + 1, y, size_t(done) * C);
}

// Row y of level l + 1 from rows 2y and 2y + 1 of level l (2y alone at the edge).
template <int C>
void sum_next_row(chain_state& chain, size_t l, int y) {
    const int from = chain.levels[l].bits, to = chain.levels[l + 1].bits;
    if (from == 16 && to == 16)
        sum_next_row_as<C, uint16_t, uint16_t>(chain, l, y);
    else if (from == 16)
        sum_next_row_as<C, uint16_t, uint32_t>(chain, l, y);
    else if (from == 32 && to == 32)
        sum_next_row_as<C, uint32_t, uint32_t>(chain, l, y);
    else if (from == 32)
        sum_next_row_as<C, uint32_t, uint64_t>(chain, l, y);
    else
        sum_next_row_as<C, uint64_t, uint64_t>(chain, l, y);
}

// Row y of level l's sums is complete: write its texels from element
// `written` on (the ones before are already there) and pass it upwards.
template <int C>
void finish_row(chain_state& chain, size_t l, int y, size_t written) {
    sum_level& level = chain.levels[l];
    const int slot = y & 1;
    if (y < level.out_height) {
        const size_t count = size_t(level.out_width) * C;
        unsigned char* out = level.out + size_t(y) * count;
        if (written < count) {
            if (level.bits == 16)
                write_means(row_of<uint16_t>(level, slot) + written, count - written, level, out + written);
            else if (level.bits == 32)
                write_means(row_of<uint32_t>(level, slot) + written, count - written, level, out + written);
            else
                write_means(row_of<uint64_t>(level, slot) + written, count - written, level, out + written);
        }
    }
    if (l + 1 < chain.levels.size() && (slot == 1 || y == level.sum_height - 1)) sum_next_row<C>(chain, l, y / 2);
}

#if KESTROVA_X86_SIMD
// Level 1 from two full rows of level 0 with byte shuffles: one 16-byte load
// per row holds whole texel pairs (two for three channels, else 16 / (2C));
// the shuffle puts each pair's two bytes of a channel side by side and a
// multiply-add with ones adds them into 16 bits. Returns the texel pairs done;
// the caller finishes the row. Loads and stores stay inside the rows.
template <int C>
__attribute__((target("ssse3"))) int sum_first_pairs_ssse3(const unsigned char* a, const unsigned char* b,
                                                           int width, uint16_t* sums, unsigned char* out,
                                                           int shift) {
    constexpr int pairs_per_load = C == 3 ? 2 : 8 / C;
    alignas(16) signed char order[16];
    for (int j = 0; j < 8; ++j) {
        int p = j / C, k = j % C;
        bool used = p < pairs_per_load;
        order[2 * j] = used ? (signed char)(2 * p * C + k) : (signed char)-128;
        order[2 * j + 1] = used ? (signed char)(2 * p * C + C + k) : (signed char)-128;
    }
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
    const __m128i ones = _mm_set1_epi8(1);
    const __m128i half = _mm_set1_epi16(short((1 << shift) / 2));
    const __m128i count = _mm_cvtsi32_si128(shift);
    const size_t row = size_t(width) * C;
    const int pairs = width / 2;
    int x = 0;
    // The store writes 8 lanes; with three channels only 6 are this step's.
    for (; x + pairs_per_load <= pairs && size_t(x) * 2 * C + 16 <= row && size_t(x) * C + 8 <= size_t(pairs) * C;
         x += pairs_per_load) {
        const size_t i = size_t(x) * 2 * C;
        __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(_mm_shuffle_epi8(top, shuffle), ones),
                                    _mm_maddubs_epi16(_mm_shuffle_epi8(bottom, shuffle), ones));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + size_t(x) * C), sum);
        if (out) {
            __m128i mean = _mm_srl_epi16(_mm_add_epi16(sum, half), count);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(x) * C), _mm_packus_epi16(mean, mean));
        }
    }
    return x;
}

// Byte shuffles that pick, for each of the first lanes_out 16-bit lanes, the
// left and the right texel of a pair of channel C texels; unused lanes read 0.
template <int C>
void pair_shuffle_orders(int lanes_out, signed char left_order[16], signed char right_order[16]) {
    for (int j = 0; j < 8; ++j) {
        int p = j / C, k = j % C;
        bool used = j < lanes_out;
        int left = 2 * p * C + k, right = left + C;
        left_order[2 * j] = used ? (signed char)(2 * left) : (signed char)-128;
        left_order[2 * j + 1] = used ? (signed char)(2 * left + 1) : (signed char)-128;
        right_order[2 * j] = used ? (signed char)(2 * right) : (signed char)-128;
        right_order[2 * j + 1] = used ? (signed char)(2 * right + 1) : (signed char)-128;
    }
}

// Levels whose sums fit in 16 bits from the rows of the level below, the same
// way: add the two rows, then two shuffles pick each pair's left and right
// texel of a channel. Two loads per step give 8 sums (6 for three channels).
// Writes at most `limit` texels; returns the texels done.
template <int C>
__attribute__((target("ssse3"))) int sum_pairs16_ssse3(const uint16_t* a, const uint16_t* b, int width,
                                                       uint16_t* sums, unsigned char* out, int shift,
                                                       int limit) {
    constexpr int pairs_per_load = C == 3 ? 1 : 4 / C;
    constexpr int lanes_in = 2 * pairs_per_load * C;  // lanes of a load that hold whole pairs
    constexpr int lanes_out = pairs_per_load * C;
    alignas(16) signed char left_order[16], right_order[16];
    pair_shuffle_orders<C>(lanes_out, left_order, right_order);
    const __m128i left = _mm_load_si128(reinterpret_cast<const __m128i*>(left_order));
    const __m128i right = _mm_load_si128(reinterpret_cast<const __m128i*>(right_order));
    const __m128i half = _mm_set1_epi16(short((1 << shift) / 2));
    const __m128i count = _mm_cvtsi32_si128(shift);
    const size_t row = size_t(width) * C;
    int x = 0;
    for (; x + 2 * pairs_per_load <= limit && size_t(x) * 2 * C + lanes_in + 8 <= row && size_t(x) * C + 8 <= size_t(limit) * C;
         x += 2 * pairs_per_load) {
        const size_t i = size_t(x) * 2 * C;
        __m128i v0 = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        __m128i v1 = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + lanes_in)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + lanes_in)));
        __m128i s0 = _mm_add_epi16(_mm_shuffle_epi8(v0, left), _mm_shuffle_epi8(v0, right));
        __m128i s1 = _mm_add_epi16(_mm_shuffle_epi8(v1, left), _mm_shuffle_epi8(v1, right));
        __m128i sum = C == 3 ? _mm_or_si128(s0, _mm_slli_si128(s1, 6)) : _mm_unpacklo_epi64(s0, s1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + size_t(x) * C), sum);
        if (out) {
            __m128i mean = _mm_srl_epi16(_mm_add_epi16(sum, half), count);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t(x) * C), _mm_packus_epi16(mean, mean));
        }
    }
    return x;
}

bool have_ssse3() {
    static const bool present = __builtin_cpu_supports("ssse3");
    return present && mip_chain_vector_code;
}

// Level 1 as above, twice as wide: each 128-bit half of a step holds the
// same whole pairs as one load of the 16-byte form (for three channels the
// upper half starts 12 bytes on, and the six sums of each half are closed up).
// Rounds sixteen 16-bit block sums to their means (sum + half) >> count and
// stores them as sixteen bytes.
__attribute__((target("avx2"))) inline void store_means_avx2(__m256i sum, __m256i half, __m128i count,
                                                             unsigned char* out) {
    __m256i mean = _mm256_srl_epi16(_mm256_add_epi16(sum, half), count);
    __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(mean, mean), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
}

template <int C>
__attribute__((target("avx2"))) int sum_first_pairs_avx2(const unsigned char* a, const unsigned char* b,
                                                         int width, uint16_t* sums, unsigned char* out,
                                                         int shift) {
    constexpr int pairs_per_half = C == 3 ? 2 : 8 / C;
    constexpr int half_step = pairs_per_half * 2 * C;  // bytes of a row per half
    alignas(16) signed char order[16];
    for (int j = 0; j < 8; ++j) {
        int p = j / C, k = j % C;
        bool used = p < pairs_per_half;
        order[2 * j] = used ? (signed char)(2 * p * C + k) : (signed char)-128;
        order[2 * j + 1] = used ? (signed char)(2 * p * C + C + k) : (signed char)-128;
    }
    const __m256i shuffle = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(order)));
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i half = _mm256_set1_epi16(short((1 << shift) / 2));
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i close_up = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const size_t row = size_t(width) * C;
    const int pairs = width / 2;
    int x = 0;
    for (; x + 2 * pairs_per_half <= pairs && size_t(x) * 2 * C + half_step + 16 <= row &&
           size_t(x) * C + 16 <= size_t(pairs) * C;
         x += 2 * pairs_per_half) {
        const size_t i = size_t(x) * 2 * C;
        __m256i top = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + half_step)), 1);
        __m256i bottom = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + half_step)), 1);
        __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(top, shuffle), ones),
                                       _mm256_maddubs_epi16(_mm256_shuffle_epi8(bottom, shuffle), ones));
        if (C == 3) sum = _mm256_permutevar8x32_epi32(sum, close_up);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + size_t(x) * C), sum);
        if (out) store_means_avx2(sum, half, count, out + size_t(x) * C);
    }
    return x;
}

bool have_avx2() {
    static const bool present = __builtin_cpu_supports("avx2");
    return present && mip_chain_vector_code;
}

// Copies a row of finished level-1 texels from the cache into the chain with
// stores that bypass the cache: the chain is written once and read only by the
// upload, so reading its lines in before writing them would waste a third of
// the memory traffic. Ragged ends go the ordinary way.
void stream_row(unsigned char* to, const unsigned char* from, size_t bytes) {
    size_t head = (16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15;
    if (head > bytes) head = bytes;
    std::memcpy(to, from, head);
    size_t i = head;
    for (; i + 16 <= bytes; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    std::memcpy(to + i, from + i, bytes - i);
}

// Eight lanes at p in the lower half, eight at p + apart in the upper.
__attribute__((target("avx2"))) inline __m256i two_groups(const uint16_t* p, size_t apart) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + apart)), 1);
}

// The 16-bit levels as in the 16-byte form, four groups of whole pairs a step:
// groups 0 and 2 share one register, 1 and 3 the other, so that joining the
// two puts the sums in order.
template <int C>
__attribute__((target("avx2"))) int sum_pairs16_avx2(const uint16_t* a, const uint16_t* b, int width,
                                                     uint16_t* sums, unsigned char* out, int shift, int limit) {
    constexpr int pairs_per_group = C == 3 ? 1 : 4 / C;
    constexpr int lanes_in = 2 * pairs_per_group * C;  // lanes of a group
    constexpr int lanes_out = pairs_per_group * C;
    alignas(16) signed char left_order[16], right_order[16];
    pair_shuffle_orders<C>(lanes_out, left_order, right_order);
    const __m256i left = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(left_order)));
    const __m256i right = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(right_order)));
    const __m256i half = _mm256_set1_epi16(short((1 << shift) / 2));
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i close_up = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const size_t row = size_t(width) * C;
    int x = 0;
    for (; x + 4 * pairs_per_group <= limit && size_t(x) * 2 * C + 3 * lanes_in + 8 <= row &&
           size_t(x) * C + 16 <= size_t(limit) * C;
         x += 4 * pairs_per_group) {
        const size_t i = size_t(x) * 2 * C;
        __m256i v0 = _mm256_add_epi16(two_groups(a + i, 2 * lanes_in), two_groups(b + i, 2 * lanes_in));
        __m256i v1 = _mm256_add_epi16(two_groups(a + i + lanes_in, 2 * lanes_in),
                                      two_groups(b + i + lanes_in, 2 * lanes_in));
        __m256i s0 = _mm256_add_epi16(_mm256_shuffle_epi8(v0, left), _mm256_shuffle_epi8(v0, right));
        __m256i s1 = _mm256_add_epi16(_mm256_shuffle_epi8(v1, left), _mm256_shuffle_epi8(v1, right));
        __m256i sum;
        if (C == 3)
            sum = _mm256_permutevar8x32_epi32(_mm256_or_si256(s0, _mm256_slli_si256(s1, 6)), close_up);
        else
            sum = _mm256_unpacklo_epi64(s0, s1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + size_t(x) * C), sum);
        if (out) store_means_avx2(sum, half, count, out + size_t(x) * C);
    }
    return x;
}
#endif

template <int C>
int sum_pairs_fast(const uint16_t* a, const uint16_t* b, int width, uint16_t* sums, unsigned char* out,
                   int shift, int limit) {
#if KESTROVA_X86_SIMD
    int done = have_avx2() ? sum_pairs16_avx2<C>(a, b, width, sums, out, shift, limit) : 0;
    if (have_ssse3())
        done += sum_pairs16_ssse3<C>(a + size_t(2 * done) * C, b + size_t(2 * done) * C, width - 2 * done,
                                     sums + size_t(done) * C, out ? out + size_t(done) * C : nullptr, shift,
                                     limit - done);
    return done;
#endif
    (void)a, (void)b, (void)width, (void)sums, (void)out, (void)shift, (void)limit;
    return 0;
}

template <int C>
void build_chain(const unsigned char* level0, int width, int height, chain_state& chain) {
    const size_t row = size_t(width) * C;
    sum_level& first = chain.levels[0];
    for (int y = 0; y < first.sum_height; ++y) {
        const unsigned char* a = level0 + size_t(2 * y) * row;
        const unsigned char* b = 2 * y + 1 < height ? a + row : nullptr;
        uint16_t* sums = row_of<uint16_t>(first, y & 1);
        int done = 0;
#if KESTROVA_X86_SIMD
        if (b && first.shift >= 0) {
            unsigned char* row_out = y < first.out_height ? first.out + size_t(y) * first.out_width * C : nullptr;
            unsigned char* out = row_out ? chain.staging.data() : nullptr;
            if (have_avx2()) done = sum_first_pairs_avx2<C>(a, b, width, sums, out, first.shift);
            if (have_ssse3())
                done += sum_first_pairs_ssse3<C>(a + size_t(2 * done) * C, b + size_t(2 * done) * C, width - 2 * done,
                                                 sums + size_t(done) * C, out ? out + size_t(done) * C : nullptr,
                                                 first.shift);
            if (row_out) stream_row(row_out, out, size_t(done) * C);
        }
#endif
        // The rest of the row: texels from column 2 * done on.
        sum_pairs<C>(a + size_t(2 * done) * C, b ? b + size_t(2 * done) * C : nullptr, width - 2 * done,
                     sums + size_t(done) * C, reinterpret_cast<uint16_t*>(chain.scratch.data()));
        finish_row<C>(chain, 0, y, size_t(done) * C);
    }
}

}  // namespace

int build_mip_chain(const unsigned char* level0, int width, int height, int channels,
                    unsigned char* chain) {
    if (width < 1 || height < 1 || channels < 1 || channels > 4 || !level0 || !chain) return 0;
    const int count = mip_level_count(width, height);
    if (count == 0) return 1;
    chain_state state;
    state.levels.resize(static_cast<size_t>(count));
    state.scratch.resize(size_t(width) * size_t(channels) + 1);
    state.staging.resize(size_t(width) * size_t(channels) + 16);
    unsigned char* out = chain;
    for (int L = 1; L <= count; ++L) {
        sum_level& level = state.levels[size_t(L - 1)];
        const long long block = 1LL << L;
        level.sum_width = int((width + block - 1) / block);
        level.sum_height = int((height + block - 1) / block);
        level.out_width = mip_chain_side(width, L);
        level.out_height = mip_chain_side(height, L);
        // A written texel covers a whole block, or the whole side when the side
        // is shorter than the block; the cut blocks are never written.
        level.area = uint64_t(block < width ? block : width) * uint64_t(block < height ? block : height);
        level.shift = -1;
        for (int s = 0; s < 64; ++s)
            if (level.area == uint64_t(1) << s) level.shift = s;
        const uint64_t largest = level.area * 255 + level.area / 2;  // the rounding adds half an area
        level.bits = largest <= UINT16_MAX ? 16 : largest <= UINT32_MAX ? 32 : 64;
        const size_t sums = size_t(level.sum_width) * size_t(channels) + 1;  // + padding for the wide copy
        for (int r = 0; r < 2; ++r) {
            if (level.bits == 16)
                level.rows16[r].resize(sums);
            else if (level.bits == 32)
                level.rows32[r].resize(sums);
            else
                level.rows64[r].resize(sums);
        }
        level.out = out;
        out += size_t(level.out_width) * size_t(level.out_height) * size_t(channels);
    }
    switch (channels) {
        case 1: build_chain<1>(level0, width, height, state); break;
        case 2: build_chain<2>(level0, width, height, state); break;
        case 3: build_chain<3>(level0, width, height, state); break;
        default: build_chain<4>(level0, width, height, state); break;
    }
#if KESTROVA_X86_SIMD
    _mm_sfence();  // the streamed rows are visible before the chain is used
#endif
    return 1;
}
