#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstddef>
#include <cstdint>

namespace util {

// SHA-256 (FIPS 180-4), fed in pieces. The journal's seals hash every change-log row and every
// record of a long journal: the processor's SHA instructions do it where it has them (see
// fastDigestAvailable), the portable rounds elsewhere, with the same digest.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;
    enum class Rounds { Fastest, Portable };

    explicit Sha256(Rounds rounds = Rounds::Fastest);
    void add(const void *data, std::size_t length);
    void add(QByteArrayView bytes) { add(bytes.data(), std::size_t(bytes.size())); }
    // The digest of everything added; the object is spent afterwards.
    Digest result();

    static Digest of(QByteArrayView bytes);
    static QByteArray hex(const Digest &digest);

private:
    using CompressFn = void (*)(std::uint32_t *, const std::uint8_t *, std::size_t);
    CompressFn m_compress;
    std::uint32_t m_state[8];
    std::uint8_t m_block[64];
    std::size_t m_used = 0;
    std::uint64_t m_length = 0;
};

}  // namespace util
