#pragma once

#include <QString>

namespace util {

// The word of each of the three Slovak number forms: 1, 2 to 4, and the rest (0 and 5 up).
inline QString numberForm(qlonglong count, const char *one, const char *few, const char *many)
{
    return QString::fromUtf8(count == 1 ? one : (count >= 2 && count <= 4 ? few : many));
}

// Writes value as exactly `digits` decimal digits, with leading zeros: a date's digits without a
// format string, where a whole journal is read.
template <typename Char> void putDigits(Char *out, int value, int digits)
{
    for (int i = digits - 1; i >= 0; --i, value /= 10)
        out[i] = Char('0' + value % 10);
}

}  // namespace util
