#pragma once

#include <QString>
#include <memory>

namespace util {

struct IniStore;

// A read-only INI file with Windows semantics: sections and keys without case, values kept
// exactly as written (commas, quotes and ";" inside a value belong to it).
class IniFile {
public:
    IniFile();
    ~IniFile();
    // False when the file does not exist or cannot be read; every read then gives its default.
    bool load(const QString &path);
    bool isLoaded() const { return m_loaded; }

    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // A value that is not a whole number gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // True when the value begins with "1"; other non-empty values are false; empty or missing gives the default.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;

private:
    std::unique_ptr<IniStore> m_ini;
    bool m_loaded = false;
};

}  // namespace util
