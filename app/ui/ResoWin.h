// The resolution dialog: the active document resampled to a size given in
// pixels or in percent, the aspect ratio kept on request.
#pragma once

#include "app/ui/CanvasChangeDialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace velmora {

class TResoWindow : public TCanvasChangeDialog {
    Q_OBJECT

public:
    // texts and host must outlive the window.
    TResoWindow(TLocalize& texts, ICanvasDialogHost& host, QWidget* parent = nullptr);
    ~TResoWindow() override;

    // Activation: the caption, the pixel fields from the active document,
    // both percent fields 100.
    void FormActivate() override;
    // Entering a field, or clicking its up-down, says which side was edited.
    void EditPixelXEnter();
    void EditPixelYEnter();
    void EditPerXEnter();
    void EditPerYEnter();
    void UpDownPixelXClick();
    void UpDownPixelYClick();
    void UpDownPerXClick();
    void UpDownPerYClick();
    // After a key release (the number-field rule has run) or an up-down click.
    void KeepAspect();
    // OK: the new size of the page shown, recorded and applied.
    void BitBtn1Click();
    const TResolutionChoice& Choice() const { return FChoice; }

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr; // [pixel]
    QWidget* TabSheet2 = nullptr; // [%]
    TNumberField* EditPixelX = nullptr;
    TNumberField* EditPixelY = nullptr;
    TNumberField* EditPerX = nullptr;
    TNumberField* EditPerY = nullptr;
    QLabel* LabelWidth = nullptr;
    QLabel* LabelHeight = nullptr;
    QLabel* LabelWidth2 = nullptr;
    QLabel* LabelHeight2 = nullptr;
    QCheckBox* CheckFixed = nullptr;
    QLabel* LabelCaution = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    void ReadFields();
    void ShowFields();

    TResolutionChoice FChoice;
    TLanguageHook FHook;
};

} // namespace velmora
