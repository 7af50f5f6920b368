#include "util/ControlDigest.h"

#include <array>
#include <cstdint>
#include <cstring>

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

void putLength(unsigned char *block, std::uint64_t bits)
{
    for (int i = 0; i < 8; ++i)
        block[56 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
}

}  // namespace

QString controlDigest(const QByteArray &message)
{
    std::array<std::uint32_t, 5> h = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const auto *data = reinterpret_cast<const unsigned char *>(message.constData());
    const std::size_t size = std::size_t(message.size());
    std::size_t full = size / 64 * 64;
    for (std::size_t off = 0; off < full; off += 64)
        compress(h, data + off);

    unsigned char block[64] = {};
    const std::size_t rest = size - full;
    std::memcpy(block, data + full, rest);
    block[rest] = 0x80;
    const std::uint64_t bits = std::uint64_t(size) * 8;
    if (rest + 1 < 56) {
        putLength(block, bits);
        compress(h, block);
    } else {
        // The length does not go right after a 0x80 that ends at byte 56: one more block.
        compress(h, block);
        std::memset(block, 0, sizeof block);
        putLength(block, bits);
        compress(h, block);
    }

    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(40);
    for (std::uint32_t word : h) {
        for (int shift = 28; shift >= 0; shift -= 4)
            out += QLatin1Char(digits[(word >> shift) & 0xF]);
    }
    return out;
}

}  // namespace util
