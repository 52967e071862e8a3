// A number field of the canvas dialogs: an edit with its up-down. It takes
// digits and Backspace from the keyboard, and after every key release shows
// the value the number-field rule gives its text.
#pragma once

#include <QSpinBox>

class QGridLayout;
class QLabel;

namespace velmora {

class TNumberField : public QSpinBox {
    Q_OBJECT

public:
    // A field of 1..max.
    TNumberField(int max, QWidget* parent = nullptr);
    // The same with an object name.
    TNumberField(const char* name, int max, QWidget* parent);

    // The rule on the current text, as after a key release: the value in
    // range, written back as text when the text was another.
    void ApplyRule();
    // The up-down moved the value by steps.
    void stepBy(int steps) override;

signals:
    // The field got the focus.
    void Entered();
    // A key was released in the field; the rule has run.
    void KeyReleased();
    // The up-down moved the value.
    void UpDownClicked();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

// A row of a dialog's field grid: the label, the field, and the unit when
// one is given; the column after them takes the spare width.
void AddFieldRow(QGridLayout& grid, int row, QLabel* label, TNumberField* field,
                 const QString& unit = {});

} // namespace velmora
