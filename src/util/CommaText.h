#pragma once

#include <QString>
#include <QStringList>

namespace util {

// The items of a comma text: separated by commas, an item holding blanks, commas or quotes
// enclosed in double quotes with inner quotes doubled. Blanks around an item are dropped, so
// ",D,E,P" gives "", "D", "E", "P".
QStringList commaTextItems(const QString &text);

}  // namespace util
