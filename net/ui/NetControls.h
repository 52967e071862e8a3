// Edits and spin edits with the limits of the network and chat windows:
// limits hold for typing, while a text the program sets stays whole.
#pragma once

#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <QValidator>

namespace velmora {

// Refuses typing past a number of characters, or of a character outside a set.
class TTypingLimit final : public QValidator {
public:
    explicit TTypingLimit(int maxChars, QString allowed = {}, QObject* parent = nullptr)
        : QValidator(parent), FMaxChars(maxChars), FAllowed(std::move(allowed)) {}

    State validate(QString& input, int& pos) const override;

private:
    int FMaxChars;
    QString FAllowed; // empty: any character
};

// A line edit that takes at most maxChars typed characters of the allowed set.
QLineEdit* NewLimitedEdit(const char* name, int maxChars, const QString& allowed = {},
                          QWidget* parent = nullptr);

// A spin edit that clamps a value set to its range and a value typed out of
// range when the edit loses the focus.
class TSpinEdit final : public QSpinBox {
public:
    TSpinEdit(const char* name, int minimum, int maximum, int value, QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

} // namespace velmora
