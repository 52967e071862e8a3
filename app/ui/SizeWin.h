// The canvas-size dialog: a new width and height for the active document,
// the old picture placed at one of nine anchors.
#pragma once

#include "app/ui/CanvasChangeDialog.h"

#include <array>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velmora {

class TSizeWindow : public TCanvasChangeDialog {
    Q_OBJECT

public:
    // texts and host must outlive the window.
    TSizeWindow(TLocalize& texts, ICanvasDialogHost& host, QWidget* parent = nullptr);
    ~TSizeWindow() override;

    // Activation: the caption and the fields from the active document.
    void FormActivate() override;
    // OK: the new size recorded and applied to the active document.
    void BitBtn1Click();

    TNumberField* EditWidth = nullptr;
    TNumberField* EditHeight = nullptr;
    QLabel* LabelWidth = nullptr;
    QLabel* LabelHeight = nullptr;
    // RadioButton1 .. RadioButton9, top-left to bottom-right, row by row; the
    // group's ids are the anchors 0..8.
    std::array<QRadioButton*, 9> RadioButtons{};
    QButtonGroup* Anchors = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    TLanguageHook FHook;
};

} // namespace velmora
