// The hourglass while a long operation runs; the previous cursor comes back when
// the operation's scope ends.
#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace velmora {

class THourglass {
public:
    THourglass() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QGuiApplication::restoreOverrideCursor(); }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};

} // namespace velmora
