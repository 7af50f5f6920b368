/*
 * Reads an INI file whole into a SimpleIni store and answers typed lookups from it; each lookup
 * gives its default unless the last load succeeded.
 */
#include "util/IniFile.h"

#include <QFile>
// Values are UTF-8 bytes passed through unchanged; no conversion library is needed.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace util {

struct IniStore : CSimpleIniA {
    // The store treats the data as UTF-8, keeps one value per key and allows no multi-line values.
    IniStore() : CSimpleIniA(/*isUtf8*/ true, /*multiKey*/ false, /*multiLine*/ false) {}
};

IniFile::IniFile() : m_ini(std::make_unique<IniStore>()) {}

IniFile::~IniFile() = default;

bool IniFile::load(const QString &path)
{
    // The old contents are cleared first, so a failed load leaves nothing from an earlier file
    // readable.
    m_ini->Reset();
    m_loaded = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // LoadData reports failure with a negative code.
    m_loaded = m_ini->LoadData(data.constData(), std::size_t(data.size())) >= 0;
    return m_loaded;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return m_loaded
           && m_ini->GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr) != nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    if (!m_loaded)
        return defaultValue;
    // A nullptr default tells a missing key apart from an empty value.
    const char *value = m_ini->GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    return value ? QString::fromUtf8(value) : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString text = readString(section, key, QString()).trimmed();
    bool ok = false;
    // After trimming, toInt fails on empty text or anything not wholly a number, such as "12abc",
    // and the default is returned.
    const int value = text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString text = readString(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    // Only the first character counts: "1" and "10" are true, while "0", "yes" and "true" are
    // false.
    return text.startsWith(QLatin1Char('1'));
}

}  // namespace util
