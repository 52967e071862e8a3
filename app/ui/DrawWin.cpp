#include "app/ui/DrawWin.h"

namespace velmora {

TDrawWindow::TDrawWindow(QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setWidget(new QWidget(this));
    resize(320, 240);
}

TDrawWindow::~TDrawWindow() = default;

} // namespace velmora
