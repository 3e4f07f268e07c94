#pragma once
// The most memory this process has held, for tests that bound what a reading or an import holds.

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

namespace qvtest {

// The most memory this process has held (its peak) since the last mark, in bytes; a mark
// starts the count again at what it holds now.
inline qint64 peakSinceMark(bool mark = false)
{
    if (mark) {
        QFile clear("/proc/self/clear_refs");
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace qvtest
