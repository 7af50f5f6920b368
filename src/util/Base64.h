#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace util {

// Strict-length base64 (RFC 4648 alphabet, "=" padding) as the e-mail reader needs it:
// a text whose length is not a multiple of 4 gives nothing; any character outside the
// alphabet, padding included, counts as 0 and nothing is skipped, so callers join lines first.
// The result is 3 bytes per 4 characters, one less when the last character is "=" and one
// less again when the one before it is "=".
QByteArray Base64Decode(QByteArrayView text);

// The same decoding fed in pieces (the lines of a message body), so a large body is never
// held twice: finish() gives what Base64Decode of all pieces joined would give.
class Base64Decoder {
public:
    void feed(QByteArrayView text);
    QByteArray finish();

private:
    void reserveFor(qsizetype characters);

    QByteArray m_out;
    qsizetype m_used = 0;  // bytes of m_out written
    quint32 m_group = 0;   // the characters of an unfinished group
    int m_groupCount = 0;
    qint64 m_length = 0;   // characters fed
    char m_last = 0;
    char m_beforeLast = 0;
};

}  // namespace util
