#pragma once

#include <QByteArray>
#include <QString>

namespace util {

// SHA-1 of a message as 40 lower-case hex digits, with the padding the stored control codes
// were made with: the length is written into the block of the 0x80 byte only when the position
// after that byte is below 56. A message of 55 bytes (modulo 64) therefore gets one more block
// and a digest different from standard SHA-1; every other length gives the standard value.
// Stored codes depend on this, so it must not be "fixed".
// Rounds: the processor's SHA instructions where it has them (the same digest, faster), or the
// portable ones (for comparing the two).
enum class DigestRounds { Fastest, Portable };
QString controlDigest(const QByteArray &message, DigestRounds rounds = DigestRounds::Fastest);
// Whether Fastest uses the processor's SHA instructions on this machine.
bool fastDigestAvailable();

}  // namespace util
