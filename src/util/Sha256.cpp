/*
 * Computes SHA-256 in pieces. add collects bytes in a 64-byte buffer and hands each complete
 * block, or runs of whole blocks taken straight from the input, to the compress function chosen at
 * construction. result pads what is left and returns the digest bytes. Both compress functions
 * take the eight-word state and a count of consecutive blocks.
 */
#include "util/Sha256.h"

#include "util/ControlDigest.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define KOLVAR_SHA256_EXTENSIONS 1
#include <immintrin.h>
#endif

namespace util {

namespace {

// The standard's 64 round constants, one per round, aligned to 16 bytes so the instruction path
// can load four at a time with an aligned load.
alignas(16) constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01,
    0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
    0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08,
    0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

inline std::uint32_t rotr(std::uint32_t x, int n)
{
    // n must lie between 1 and 31, since a shift by 32 is undefined; the callers use 2 to 25.
    return (x >> n) | (x << (32 - n));
}

void compressPortable(std::uint32_t *h, const std::uint8_t *data, std::size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t(data[4 * i]) << 24 | std::uint32_t(data[4 * i + 1]) << 16 | std::uint32_t(data[4 * i + 2]) << 8
                   | std::uint32_t(data[4 * i + 3]);
        // Each of the other 48 words is the sum of the word 16 back, the word 7 back and the two
        // sigma mixes of the words 15 and 2 back.
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
            const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
}

#ifdef KOLVAR_SHA256_EXTENSIONS
// Four rounds a group; groups 4 and on make their message words from the four before.
__attribute__((target("sha,sse4.1,ssse3"))) void compressSha(std::uint32_t *h, const std::uint8_t *data, std::size_t blocks)
{
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions keep the state in two registers, A B E F and C D G H, so the words are
    // rearranged on entry and back on exit.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h)), 0xB1);      // CDAB
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h + 4)), 0x1B);  // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                                                    // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                                         // CDGH
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = state0, cdghBefore = state1;
        __m128i w[16];
        for (int g = 0; g < 16; ++g) {
            if (g < 4) {
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * g)), byteOrder);
            } else {
                // Groups 4 to 15 build their four words from the groups before. msg1 combines
                // groups g-4 and g-3, alignr adds the words seven back taken across g-2 and g-1,
                // and msg2 finishes with g-1.
                const __m128i t = _mm_add_epi32(_mm_sha256msg1_epu32(w[g - 4], w[g - 3]), _mm_alignr_epi8(w[g - 1], w[g - 2], 4));
                w[g] = _mm_sha256msg2_epu32(t, w[g - 1]);
            }
            __m128i msg = _mm_add_epi32(w[g], _mm_load_si128(reinterpret_cast<const __m128i *>(K + 4 * g)));
            // Each rnds2 call does two rounds using the low two words of msg. The shuffle brings
            // the high two down for the next pair, so a group is four rounds and 16 groups make
            // 64.
            state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
            msg = _mm_shuffle_epi32(msg, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
        }
        state0 = _mm_add_epi32(state0, abefBefore);
        state1 = _mm_add_epi32(state1, cdghBefore);
    }
    tmp = _mm_shuffle_epi32(state0, 0x1B);     // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);  // DCHG
    _mm_storeu_si128(reinterpret_cast<__m128i *>(h), _mm_blend_epi16(tmp, state1, 0xF0));     // DCBA
    _mm_storeu_si128(reinterpret_cast<__m128i *>(h + 4), _mm_alignr_epi8(state1, tmp, 8));  // HGFE
}
#endif

}  // namespace

Sha256::Sha256(Rounds rounds)
    : m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
{
    // Portable is the default; the instruction path is used only when Fastest is asked for and
    // fastDigestAvailable reports the processor's SHA extensions.
    m_compress = compressPortable;
#ifdef KOLVAR_SHA256_EXTENSIONS
    // The same processor instructions as the control code's digest.
    if (rounds == Rounds::Fastest && fastDigestAvailable())
        m_compress = compressSha;
#else
    (void)rounds;
#endif
}

void Sha256::add(const void *data, std::size_t length)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    m_length += length;
    // m_used is always below 64 between calls, and a partly filled block is topped up first. With
    // 60 bytes held and 10 added, 4 complete the block, it is compressed, and the other 6 are
    // kept.
    if (m_used) {
        const std::size_t take = std::min(length, 64 - m_used);
        std::memcpy(m_block + m_used, p, take);
        m_used += take;
        p += take;
        length -= take;
        if (m_used < 64)
            return;
        m_compress(m_state, m_block, 1);
        m_used = 0;
    }
    // Whole blocks are compressed straight from the input without being copied.
    if (length >= 64) {
        m_compress(m_state, p, length / 64);
        p += length / 64 * 64;
        length %= 64;
    }
    std::memcpy(m_block, p, length);
    m_used = length;
}

Sha256::Digest Sha256::result()
{
    const std::uint64_t bits = m_length * 8;
    // Because m_used is below 64, the 0x80 byte always fits. More than 56 used bytes leaves no
    // room for the length: 56 bytes added gives 57 used and a second block, while 55 gives 56 and
    // a single block.
    m_block[m_used++] = 0x80;
    if (m_used > 56) {
        std::memset(m_block + m_used, 0, 64 - m_used);
        m_compress(m_state, m_block, 1);
        m_used = 0;
    }
    std::memset(m_block + m_used, 0, 56 - m_used);
    for (int i = 0; i < 8; ++i)
        m_block[56 + i] = std::uint8_t(bits >> (56 - 8 * i));
    m_compress(m_state, m_block, 1);
    Digest digest;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[std::size_t(4 * i + j)] = std::uint8_t(m_state[i] >> (24 - 8 * j));
    return digest;
}

Sha256::Digest Sha256::of(QByteArrayView bytes)
{
    Sha256 hash;
    hash.add(bytes);
    return hash.result();
}

QByteArray Sha256::hex(const Digest &digest)
{
    // toHex gives 64 lower-case hex characters.
    return QByteArray(reinterpret_cast<const char *>(digest.data()), qsizetype(digest.size())).toHex();
}

}  // namespace util
