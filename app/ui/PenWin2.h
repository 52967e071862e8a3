// The brush window: a small tool window on top whose whole face is one paint
// box drawn by the brush window's rules; its caption is the status line.
#pragma once

#include "app/core/PenWin2.h"
#include "app/ui/PaintBox.h"

#include <QWidget>

#include <functional>
#include <memory>

class QTimer;

class QKeyEvent;

namespace velmora {

class TSettingsStore;

class TPenWindow2 : public QWidget {
    Q_OBJECT

public:
    // Edits current; places itself from PenX / PenY. Every reference must
    // outlive the window.
    TPenWindow2(TStroke& current, TSettingsStore& settings, TLocalize& texts,
                const IActiveDocument& active, const IClock& clock, QWidget* parent = nullptr);
    // Writes PenX / PenY.
    ~TPenWindow2() override;

    TPenWindowCore& Core() { return *FCore; }
    // Bottom-right corner of the primary screen's work area.
    void SetDefaultPosition();

    // The main window's shortcut handler, given the key of every key-down.
    std::function<void(const QKeyEvent& key)> OnShortcutKey;

    TPaintBox* PaintBox1 = nullptr;
    QTimer* IncTimer = nullptr;
    QTimer* AlphaTimer = nullptr;

    static constexpr int ClientWidth = PenFaceWidth;
    static constexpr int ClientHeight = PenFaceHeight;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TSettingsStore& FSettings;
    TPenWindowArt FArt;
    std::unique_ptr<TPenWindowCore> FCore;
};

} // namespace velmora
