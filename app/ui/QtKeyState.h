// Which keys are held, learnt from every key event of the application. Keys are
// Qt key codes (Qt::Key); auto-repeats change nothing, and everything counts as
// released when the application loses the focus.
#pragma once

#include "platform/KeyState.h"

#include <QObject>
#include <set>

namespace velmora {

class TQtKeyState final : public QObject, public IKeyState {
    Q_OBJECT
public:
    // Needs the QApplication; watches it while this object lives.
    TQtKeyState();
    ~TQtKeyState() override;

    bool IsKeyDown(int key) const override { return FDown.count(key) != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::set<int> FDown;
};

} // namespace velmora
