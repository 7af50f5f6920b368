/*
 * Decodes base64 text in one call, or in pieces through Base64Decoder. feed turns each complete
 * group of four characters into three bytes in a buffer grown ahead. Across pieces it carries a
 * partial group and the last two characters seen. finish trims the result for length and padding
 * and then resets the decoder.
 */
#include "util/Base64.h"

#include <array>

namespace util {

namespace {

constexpr std::array<quint8, 256> makeTable()
{
    std::array<quint8, 256> t{};  // outside the alphabet: 0
    for (int i = 0; i < 26; ++i) {
        t[std::size_t('A' + i)] = quint8(i);
        t[std::size_t('a' + i)] = quint8(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        t[std::size_t('0' + i)] = quint8(52 + i);
    t[std::size_t('+')] = 62;
    t[std::size_t('/')] = 63;
    return t;
}

constexpr std::array<quint8, 256> kTable = makeTable();

// The cast through quint8 keeps characters above 127 from indexing below the table.
inline quint32 sextet(char c) { return kTable[quint8(c)]; }

inline void put(char *o, quint32 v)
{
    o[0] = char(v >> 16);
    o[1] = char(v >> 8);
    o[2] = char(v);
}

}  // namespace

QByteArray Base64Decode(QByteArrayView text)
{
    Base64Decoder decoder;
    decoder.feed(text);
    return decoder.finish();
}

void Base64Decoder::reserveFor(qsizetype characters)
{
    // Four characters give three bytes, plus one spare group, e.g. 10 characters reserve (2 + 1) ×
    // 3 = 9 bytes.
    const qsizetype needed = m_used + (characters / 4 + 1) * 3;
    if (needed > m_out.size())
        m_out.resize(std::max(needed, m_out.size() * 2));  // geometric, so appending stays linear
}

void Base64Decoder::feed(QByteArrayView text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return;
    reserveFor(m_groupCount + n);
    m_length += n;
    // A one-character piece takes the character before it from the previous piece, so padding
    // split across pieces is still seen.
    m_beforeLast = n >= 2 ? text[n - 2] : m_last;
    m_last = text[n - 1];

    const char *in = text.data();
    const char *end = in + n;
    char *o = m_out.data() + m_used;
    // Finish a group begun by the previous piece.
    while (m_groupCount > 0 && in < end) {
        m_group = m_group << 6 | sextet(*in++);
        if (++m_groupCount == 4) {
            put(o, m_group);
            o += 3;
            m_group = 0;
            m_groupCount = 0;
        }
    }
    for (; end - in >= 4; in += 4, o += 3)
        put(o, sextet(in[0]) << 18 | sextet(in[1]) << 12 | sextet(in[2]) << 6 | sextet(in[3]));
    while (in < end) {
        m_group = m_group << 6 | sextet(*in++);
        ++m_groupCount;
    }
    m_used = o - m_out.data();
}

QByteArray Base64Decoder::finish()
{
    QByteArray out = std::move(m_out);
    qsizetype size = m_used;
    // Any total length that is not a multiple of 4, leftover group included, gives an empty
    // result.
    if (m_length % 4 != 0)
        size = 0;
    else {
        // A final group ending "==" keeps 1 of its 3 bytes; one "=" keeps 2.
        if (m_length >= 1 && m_last == '=')
            --size;
        if (m_length >= 2 && m_beforeLast == '=')
            --size;
    }
    out.truncate(std::max<qsizetype>(size, 0));
    out.squeeze();
    *this = Base64Decoder();
    return out;
}

}  // namespace util
