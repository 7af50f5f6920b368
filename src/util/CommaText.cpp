#include "util/CommaText.h"

namespace util {

QStringList commaTextItems(const QString &text)
{
    QStringList items;
    if (text.trimmed().isEmpty())
        return items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (true) {
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        QString item;
        if (i < n && text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
            // Anything between the closing quote and the comma is not part of the item.
            while (i < n && text.at(i) != QLatin1Char(','))
                ++i;
        } else {
            while (i < n && text.at(i) != QLatin1Char(','))
                item += text.at(i++);
            item = item.trimmed();
        }
        items << item;
        if (i >= n)
            break;
        ++i;  // the comma; a trailing one gives an empty last item
    }
    return items;
}

}  // namespace util
