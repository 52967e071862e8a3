/*
 * Builds line edits and spin edits whose checks run while the user types. An out-of-range number
 * is let through as unfinished, and fixup later brings it into range.
 */
#include "net/ui/NetControls.h"

#include <algorithm>

namespace velmora {

QValidator::State TTypingLimit::validate(QString& input, int&) const {
    // The length counts UTF-16 units, so a character outside the BMP takes two.
    if (input.size() > FMaxChars) return Invalid;
    if (!FAllowed.isEmpty()) {
        for (const QChar c : input) {
            if (!FAllowed.contains(c)) return Invalid;
        }
    }
    return Acceptable;
}

QLineEdit* NewLimitedEdit(const char* name, int maxChars, const QString& allowed, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setValidator(new TTypingLimit(maxChars, allowed, edit));
    return edit;
}

TSpinEdit::TSpinEdit(const char* name, int minimum, int maximum, int value, QWidget* parent)
    : QSpinBox(parent) {
    setObjectName(QString::fromLatin1(name));
    setRange(minimum, maximum);
    setValue(value);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State TSpinEdit::validate(QString& input, int& pos) const {
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Invalid) return state;
    bool ok = false;
    // With the range 0 to 65535, a typed 70000 becomes Intermediate here, and fixup turns it into
    // 65535.
    input.trimmed().toLongLong(&ok);
    return ok ? QValidator::Intermediate : QValidator::Invalid;
}

void TSpinEdit::fixup(QString& input) const {
    bool ok = false;
    // Parsing in 64 bits lets numbers too big for an int still be clamped.
    const qlonglong typed = input.trimmed().toLongLong(&ok);
    if (!ok) return;
    input = QString::number(std::clamp<qlonglong>(typed, minimum(), maximum()));
}

} // namespace velmora
