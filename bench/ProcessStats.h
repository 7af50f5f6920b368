#pragma once

// Memory figures of the running benchmark, read from the kernel.
#include <QByteArray>
#include <QFile>
#include <QString>

// A "VmRSS:"/"VmHWM:" style line of /proc/self/status, in kB; 0 when unknown.
inline long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

// Resets the peak resident size, so the next peak belongs to what runs after it.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
