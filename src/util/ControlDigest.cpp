/*
 * Computes the SHA-1 control digest of a whole message as hex text. controlDigest sends the
 * message's full 64-byte blocks straight to one compress function, then builds one or two tail
 * blocks holding the 0x80 byte and the bit length. The compress function is either the portable
 * rounds or, on x86 builds whose processor reports the SHA extensions, the instruction rounds.
 * fastestCompress makes that choice once, and both functions take the five-word state and a count
 * of consecutive blocks.
 */
#include "util/ControlDigest.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define KOLVAR_SHA_EXTENSIONS 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace util {

namespace {

inline std::uint32_t rotl(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// One round of SHA-1; the four kinds of rounds run as four loops, so no round asks which it is.
template <typename F>
inline void rounds(std::uint32_t &a, std::uint32_t &b, std::uint32_t &c, std::uint32_t &d, std::uint32_t &e,
                   const std::uint32_t *w, std::uint32_t k, F f)
{
    // Twenty rounds share one mixing function f and one constant k. Each shifts the five words
    // down by one and makes the new A from the rotated old A, f of B, C and D, the old E, k and
    // the round's message word.
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t t = rotl(a, 5) + f(b, c, d) + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
}

void compress(std::array<std::uint32_t, 5> &h, const unsigned char *block)
{
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16
               | std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    // The other 64 words are expanded from earlier ones, each the XOR of four words rotated left
    // by one.
    for (int i = 16; i < 80; ++i)
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    rounds(a, b, c, d, e, w, 0x5A827999, [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); });
    rounds(a, b, c, d, e, w + 20, 0x6ED9EBA1, [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; });
    rounds(a, b, c, d, e, w + 40, 0x8F1BBCDC,
           [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (x & z) | (y & z); });
    rounds(a, b, c, d, e, w + 60, 0xCA62C1D6, [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; });
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

void compressPortable(std::array<std::uint32_t, 5> &h, const unsigned char *data, std::size_t blocks)
{
    for (std::size_t i = 0; i < blocks; ++i)
        compress(h, data + 64 * i);
}

#ifdef KOLVAR_SHA_EXTENSIONS
// The processor's SHA instructions do four rounds at a time; a journal audit hashes every record,
// and this is several times the speed of the rounds above.
bool processorHasSha()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Leaf 7 may be queried only when the processor reports it, and an older processor gives
    // false. The shuffle and extract instructions also need SSSE3 and SSE4.1.
    if (__get_cpuid_max(0, nullptr) < 7)
        return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const bool sha = ebx & (1u << 29);
    __cpuid(1, eax, ebx, ecx, edx);
    const bool ssse3 = ecx & (1u << 9), sse41 = ecx & (1u << 19);
    return sha && ssse3 && sse41;
}

// Group G of four rounds. W holds the message words of groups G to G+3, one register each, in
// turn; every group finishes the words of a group ahead while the rounds run.
template <int G>
__attribute__((target("sha,sse4.1,ssse3"))) inline void shaGroup(__m128i &abcd, __m128i &e0, __m128i &e1, __m128i *w)
{
    // G runs from 0 to 19 through the recursion, so there are 80 rounds, and G / 5 picks the round
    // function. A word register is finished over three earlier groups: msg1 at group n-3, an XOR
    // at n-2 and msg2 at n-1. For example, w[0] is rebuilt during groups 1 to 3 for group 4, while
    // groups 0 to 3 use the loaded words.
    __m128i &cur = w[G % 4];
    if constexpr (G == 0)
        e0 = _mm_add_epi32(e0, cur);
    else
        e0 = _mm_sha1nexte_epu32(e0, cur);
    e1 = abcd;
    if constexpr (G >= 3 && G <= 18)
        w[(G + 1) % 4] = _mm_sha1msg2_epu32(w[(G + 1) % 4], cur);
    abcd = _mm_sha1rnds4_epu32(abcd, e0, G / 5);
    if constexpr (G >= 1 && G <= 16)
        w[(G + 3) % 4] = _mm_sha1msg1_epu32(w[(G + 3) % 4], cur);
    if constexpr (G >= 2 && G <= 17)
        w[(G + 2) % 4] = _mm_xor_si128(w[(G + 2) % 4], cur);
    // The E value of the next group is the A of this one: the two registers change roles.
    std::swap(e0, e1);
    if constexpr (G < 19)
        shaGroup<G + 1>(abcd, e0, e1, w);
}

__attribute__((target("sha,sse4.1,ssse3"))) void compressSha(std::array<std::uint32_t, 5> &h, const unsigned char *data,
                                                             std::size_t blocks)
{
    const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    // Reversing the four words puts A in the top lane, where the instructions expect it; E goes
    // into the top lane of its own register.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h.data())), 0x1B);
    __m128i e0 = _mm_set_epi32(int(h[4]), 0, 0, 0);
    for (std::size_t b = 0; b < blocks; ++b, data += 64) {
        const __m128i abcdBefore = abcd, eBefore = e0;
        __m128i w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * i)), byteOrder);
        __m128i e1;
        shaGroup<0>(abcd, e0, e1, w);
        // After group 19, e0 holds the A from before that group. nexte turns it into the final E
        // plus the block's starting E, and abcd gets its starting value added.
        e0 = _mm_sha1nexte_epu32(e0, eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    abcd = _mm_shuffle_epi32(abcd, 0x1B);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(h.data()), abcd);
    h[4] = std::uint32_t(_mm_extract_epi32(e0, 3));
}
#endif

using CompressFn = void (*)(std::array<std::uint32_t, 5> &, const unsigned char *, std::size_t);

CompressFn fastestCompress()
{
#ifdef KOLVAR_SHA_EXTENSIONS
    // A function-local static, so the processor is queried on the first call only and every later
    // call returns the same choice.
    static const CompressFn chosen = processorHasSha() ? compressSha : compressPortable;
    return chosen;
#else
    return compressPortable;
#endif
}

void putLength(unsigned char *block, std::uint64_t bits)
{
    for (int i = 0; i < 8; ++i)
        block[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
}

}  // namespace

bool fastDigestAvailable()
{
    return fastestCompress() != compressPortable;
}

QString controlDigest(const QByteArray &message, DigestRounds rounds)
{
    const CompressFn compress = rounds == DigestRounds::Portable ? compressPortable : fastestCompress();
    std::array<std::uint32_t, 5> h = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const auto *data = reinterpret_cast<const unsigned char *>(message.constData());
    const std::size_t size = std::size_t(message.size());
    // full is the size rounded down to whole blocks: for 130 bytes, 128 go straight from the
    // message and rest is 2.
    std::size_t full = size / 64 * 64;
    compress(h, data, full / 64);

    unsigned char block[64] = {};
    const std::size_t rest = size - full;
    std::memcpy(block, data + full, rest);
    block[rest] = 0x80;
    const std::uint64_t bits = std::uint64_t(size) * 8;
    // If rest is 54, the 0x80 byte goes at byte 54 and the length fits in the same block. If rest
    // is 55, position 56 is not below 56, so the length gets a block of its own.
    if (rest + 1 < 56) {
        putLength(block, bits);
        compress(h, block, 1);
    } else {
        // The length does not go right after a 0x80 that ends at byte 56: one more block.
        compress(h, block, 1);
        std::memset(block, 0, sizeof block);
        putLength(block, bits);
        compress(h, block, 1);
    }

    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(40);
    // Each of the five words gives eight digits, high nibble first, so the text always has 40
    // lower-case digits.
    for (std::uint32_t word : h) {
        for (int shift = 28; shift >= 0; shift -= 4)
            out += QLatin1Char(digits[(word >> shift) & 0xF]);
    }
    return out;
}

}  // namespace util
