#pragma once

#include <QString>

namespace util {

// The word of each of the three Slovak number forms: 1, 2 to 4, and the rest (0 and 5 up).
inline QString numberForm(qlonglong count, const char *one, const char *few, const char *many)
{
    return QString::fromUtf8(count == 1 ? one : (count >= 2 && count <= 4 ? few : many));
}

}  // namespace util
