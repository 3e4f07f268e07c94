#pragma once
// The hourglass pointer over every window while a piece of work runs; the default
// pointer comes back when it ends, also when it ends in an error.

#include <QGuiApplication>

namespace qv {

class Hourglass {
public:
    Hourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QGuiApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

} // namespace qv
