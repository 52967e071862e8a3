// The colour window: a small tool window on top with the stock colours, the
// swatch, the square and the hue strip, each a paint box drawn by the colour
// window's rules.
#pragma once

#include "app/core/ColorWin.h"
#include "app/core/Localize.h"
#include "app/ui/PaintBox.h"

#include <QWidget>

#include <functional>
#include <memory>

class QKeyEvent;

namespace velmora {

class TSettingsStore;

class TColorWindow : public QWidget {
    Q_OBJECT

public:
    // Sets current's colour; places itself from ColorX / ColorY, by default
    // above brushWindow (none: above a window of the brush window's height).
    // Every reference must outlive the window.
    TColorWindow(TStroke& current, TSettingsStore& settings, TLocalize& texts,
                 const IActiveDocument& active, const QWidget* brushWindow,
                 QWidget* parent = nullptr);
    // Writes ColorX / ColorY and the sixteen stock colours.
    ~TColorWindow() override;

    TColorWindowCore& Core() { return *FCore; }
    // At the right edge of the primary screen's work area, above the brush window.
    void SetDefaultPosition();

    // The main window's shortcut handler, given the key of every key-down.
    std::function<void(const QKeyEvent& key)> OnShortcutKey;

    TPaintBox* PaintBox1 = nullptr; // square
    TPaintBox* PaintBox2 = nullptr; // hue strip
    TPaintBox* PaintBox3 = nullptr; // stock colours
    TPaintBox* PaintBox4 = nullptr; // swatch

    static constexpr int ClientWidth = 202;
    static constexpr int ClientHeight = 129;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TSettingsStore& FSettings;
    const QWidget* FBrushWindow;
    TColorWindowArt FArt;
    std::unique_ptr<TColorWindowCore> FCore;
    TLanguageHook FLanguageHook;
};

} // namespace velmora
