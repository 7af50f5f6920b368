#pragma once

// Small files for tests that work with attachments.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>
#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#include <unistd.h>
#endif

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// An empty SANE configuration in folder, for the process and the programs it starts: no scanner
// back-end is loaded, so a window with a scan button never probes the machine's devices.
inline void withoutScannerBackends(const QString &folder)
{
    writeFile(folder + QStringLiteral("/dll.conf"), QByteArray());
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder));
}

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The program's own create script, for tests that need the real tables.
inline QString schemaScript(const QString &name = QStringLiteral("sqlite.sql"))
{
    QFile f(QStringLiteral(KOLVAR_SCHEMA_DIR "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    return QString::fromUtf8(f.readAll());
}

// Write protection holds for the super-user too while this lives: files are checked as "nobody".
class AccessAsNobody {
public:
    AccessAsNobody()
    {
#ifdef Q_OS_LINUX
        if (geteuid() == 0)
            m_active = setfsuid(65534) == 0;
#endif
    }
    ~AccessAsNobody()
    {
#ifdef Q_OS_LINUX
        if (m_active)
            setfsuid(0);
#endif
    }
    AccessAsNobody(const AccessAsNobody &) = delete;
    AccessAsNobody &operator=(const AccessAsNobody &) = delete;

private:
    bool m_active = false;
};
