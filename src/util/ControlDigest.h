#pragma once

#include <QByteArray>
#include <QString>

namespace util {

// SHA-1 of a message as 40 lower-case hex digits, with the padding the stored control codes
// were made with: the length is written into the block of the 0x80 byte only when the position
// after that byte is below 56. A message of 55 bytes (modulo 64) therefore gets one more block
// and a digest different from standard SHA-1; every other length gives the standard value.
// Stored codes depend on this, so it must not be "fixed".
QString controlDigest(const QByteArray &message);

}  // namespace util
