// The canvas-size dialog: a new width and height for the active document,
// the old picture placed at one of nine anchors.
#pragma once

#include "app/core/CanvasDialogs.h"
#include "app/core/Localize.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velmora {

class TNumberField;

class TSizeWindow : public QDialog {
    Q_OBJECT

public:
    // texts and host must outlive the window.
    TSizeWindow(TLocalize& texts, ICanvasDialogHost& host, QWidget* parent = nullptr);
    ~TSizeWindow() override;

    // Edit > canvas size: shows the dialog modally when the active document
    // may change its canvas; true when its OK changed the canvas.
    bool Execute();

    // Activation: the caption and the fields from the active document.
    void FormActivate();
    // OK: the new size recorded and applied to the active document.
    void BitBtn1Click();
    // The last OK changed the canvas.
    bool Changed() const { return FChanged; }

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

protected:
    void showEvent(QShowEvent* event) override;

private:
    TLocalize& FTexts;
    ICanvasDialogHost& FHost;
    bool FChanged = false;
    bool FCentred = false;
    TLanguageHook FHook;
};

} // namespace velmora
