// Every text a window shows: its title, then each named label, button and
// tab, keyed by object name, for comparing a window across languages.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QMap>
#include <QTabBar>
#include <QWidget>

namespace velmora::test {

inline QMap<QString, QString> WidgetTexts(const QWidget& window) {
    QMap<QString, QString> texts;
    texts.insert(QStringLiteral("Caption"), window.windowTitle());
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (!label->objectName().isEmpty()) texts.insert(label->objectName(), label->text());
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (!button->objectName().isEmpty()) texts.insert(button->objectName(), button->text());
    int bar = 0;
    for (const QTabBar* tabs : window.findChildren<QTabBar*>()) {
        for (int i = 0; i < tabs->count(); ++i)
            texts.insert(QStringLiteral("tab%1.%2").arg(bar).arg(i), tabs->tabText(i));
        ++bar;
    }
    return texts;
}

} // namespace velmora::test
