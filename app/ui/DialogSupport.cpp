#include "app/ui/DialogSupport.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace velmora {

void ApplyWidgetCaptions(QWidget& window, std::span<const TCaptionRow> rows, uint8_t language) {
    for (const TCaptionRow& row : rows) {
        const QString text = QString::fromUtf8(row.Text(language));
        const QString component = QString::fromUtf8(row.Component);
        if (component == QLatin1String("Caption")) {
            window.setWindowTitle(text);
        } else if (auto* label = window.findChild<QLabel*>(component)) {
            label->setText(text);
        } else if (auto* button = window.findChild<QAbstractButton*>(component)) {
            button->setText(text);
        }
    }
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size();
    window.move(area.x() + area.width() / 2 - frame.width() / 2,
                area.y() + area.height() / 2 - frame.height() / 2);
}

} // namespace velmora
