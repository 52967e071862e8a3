// What the dialogs share: their captions from caption rows, and centring.
#pragma once

#include "app/core/Localize.h"

#include <span>

class QBoxLayout;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace velmora {

// Puts each row's text in the given language on the window: "Caption" is the
// window title, any other component the child widget of that object name
// (labels, buttons, check boxes, radio buttons).
void ApplyWidgetCaptions(QWidget& window, std::span<const TCaptionRow> rows, uint8_t language);

// Puts the section's captions on the window now and at every change of
// language, for as long as the hook lives.
[[nodiscard]] TLanguageHook HookWidgetCaptions(QWidget& window, TLocalize& texts,
                                               TTextSection section);

// An empty label of that object name.
QLabel* NamedLabel(const char* name, QWidget* parent);

// The dialog's OK (BitBtn1, the default button) and Cancel (BitBtn2, which
// rejects the dialog), right-aligned in a row appended to the layout.
void AddOkCancel(QDialog& dialog, QBoxLayout& layout, QPushButton*& ok, QPushButton*& cancel);

// Moves the window so that its frame is centred on the primary screen's
// available area.
void CentreOnScreen(QWidget& window);

} // namespace velmora
