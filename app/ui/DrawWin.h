// A document window: one open picture in the main window's MDI area. It holds
// no document yet; the main window creates, counts, activates and closes it.
#pragma once

#include <QMdiSubWindow>

namespace velmora {

class TDrawWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TDrawWindow(QWidget* parent = nullptr);
    ~TDrawWindow() override;
};

} // namespace velmora
