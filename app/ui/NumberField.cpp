/*
 * Keeps a spin box's text and value in step while the user types. A key press filters the
 * characters, and the key release runs ApplyRule, which turns the text into a value through
 * valueFromText and writes it back. Validation is kept loose, since the range comes from that
 * conversion.
 */
#include "app/ui/NumberField.h"

#include "app/core/CanvasDialogs.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace velmora {

TNumberField::TNumberField(int max, QWidget* parent) : QSpinBox(parent) {
    setRange(1, max);
    setAccelerated(false);
    setMinimumWidth(64);
}

TNumberField::TNumberField(const char* name, int max, QWidget* parent) : TNumberField(max, parent) {
    setObjectName(QString::fromLatin1(name));
}

void TNumberField::ApplyRule() {
    // Taken before setValue, which can rewrite the text. For an empty field the rule gives 1, so
    // "1" is written and selected, and typing 5 then gives 5 and not 15.
    const QString typed = lineEdit()->text();
    const int value = valueFromText(typed);
    const QString text = QString::number(value);
    setValue(value);
    // Text that already matches is left alone, which keeps the cursor and selection where the user
    // put them.
    if (typed == text) return;
    // setValue may leave the text as it was when the value has not changed, so it is written here.
    if (lineEdit()->text() != text) lineEdit()->setText(text);
    // A 1 that stands for an empty or zero text is selected, so that the next
    // digit replaces it; otherwise typing goes on at the end.
    if (value == 1)
        lineEdit()->selectAll();
    else
        lineEdit()->end(false);
}

QValidator::State TNumberField::validate(QString& input, int&) const {
    // An empty text passes, so the field can be cleared while typing, and so do digits beyond the
    // maximum.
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
    // Only a single printable character can be refused. Keys without such a text, such as the
    // arrows, go on to the spin box; a refused one is accepted so that it does not reach the
    // parent.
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
    // QSpinBox also steps through here for the Up and Down keys and the wheel, so the signal
    // follows those as well.
    QSpinBox::stepBy(steps);
    emit UpDownClicked();
}

void AddFieldRow(QGridLayout& grid, int row, QLabel* label, TNumberField* field,
                 const QString& unit) {
    // The grid's widget when it is installed, else the label's.
    QWidget* owner = grid.parentWidget();
    if (owner != nullptr) {
        label->setParent(owner);
        field->setParent(owner);
    } else {
        owner = label->parentWidget();
    }
    grid.addWidget(label, row, 0);
    grid.addWidget(field, row, 1);
    if (!unit.isEmpty()) grid.addWidget(new QLabel(unit, owner), row, 2);
    grid.setColumnStretch(3, 1);
}

} // namespace velmora
