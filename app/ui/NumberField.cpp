#include "app/ui/NumberField.h"

#include "app/core/CanvasDialogs.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace velmora {

TNumberField::TNumberField(int max, QWidget* parent) : QSpinBox(parent) {
    setRange(1, max);
    setAccelerated(false);
}

void TNumberField::ApplyRule() {
    const int value = valueFromText(lineEdit()->text());
    setValue(value);
    const QString text = QString::number(value);
    if (lineEdit()->text() != text) lineEdit()->setText(text);
}

QValidator::State TNumberField::validate(QString& input, int&) const {
    for (const QChar c : input)
        if (!c.isDigit()) return QValidator::Invalid;
    return QValidator::Acceptable;
}

int TNumberField::valueFromText(const QString& text) const {
    return NumberFieldValue(text.toStdString(), maximum());
}

void TNumberField::fixup(QString& input) const {
    input = QString::number(valueFromText(input));
}

void TNumberField::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() == 1 && text[0].isPrint() && !NumberFieldKeepsChar(text[0].unicode())) {
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void TNumberField::keyReleaseEvent(QKeyEvent* event) {
    QSpinBox::keyReleaseEvent(event);
    ApplyRule();
    emit KeyReleased();
}

void TNumberField::focusInEvent(QFocusEvent* event) {
    QSpinBox::focusInEvent(event);
    emit Entered();
}

void TNumberField::stepBy(int steps) {
    QSpinBox::stepBy(steps);
    emit UpDownClicked();
}

} // namespace velmora
