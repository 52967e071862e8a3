/*
 * Gives the dialogs their common parts: captions looked up by object name, an OK and Cancel row,
 * and centring. The names set by NamedLabel and AddOkCancel are the keys by which
 * ApplyWidgetCaptions finds its widgets, so renaming a widget cuts it off from its caption rows.
 */
#include "app/ui/DialogSupport.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace velmora {

// A row that matches no label or button is skipped silently. The search covers nested children,
// and a label wins over a button of the same name.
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

TLanguageHook HookWidgetCaptions(QWidget& window, TLocalize& texts, TTextSection section) {
    ApplyWidgetCaptions(window, SectionRows(section), texts.Language());
    // The callback holds a reference to the window, so the returned hook must not outlive it.
    // Dropping the hook at once would end the updates.
    return texts.AddHook(section, [&window](const TLocalize& t, auto rows) {
        ApplyWidgetCaptions(window, rows, t.Language());
    });
}

QLabel* NamedLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Only Cancel is connected here; the caller must connect OK to its own action. The dialog is the
// parent of both buttons and deletes them.
void AddOkCancel(QDialog& dialog, QBoxLayout& layout, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    // The stretch takes the spare width and so pushes both buttons to the right.
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout.addLayout(row);
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size();
    // On an area of 1920 x 1040 at the origin, a 400 x 300 frame goes to 760, 370. The area's own
    // origin is added for screens where a panel takes the top or left edge.
    window.move(area.x() + area.width() / 2 - frame.width() / 2,
                area.y() + area.height() / 2 - frame.height() / 2);
}

} // namespace velmora
