// The tool palette: a small tool window, always on top, with the twelve tool
// cells. It owns the program's one tool state.
#pragma once

#include "app/core/SettingsSchema.h"
#include "app/core/ToolMode.h"
#include "app/core/ToolPalette.h"
#include "app/ui/CanvasWidget.h"
#include "platform/CursorPos.h"
#include "platform/KeyState.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

class QKeyEvent;

namespace velmora {

class TToolsWindow final : public QWidget {
    Q_OBJECT
public:
    // The preview window's frame, which the palette sits just below by default.
    using TPreviewFrame = std::function<QRect()>;
    // Where the key-downs go: the program's shortcut dispatcher.
    using TKeyDown = std::function<void(const QKeyEvent&)>;

    // Reads ToolX and ToolY from the settings; the destructor writes them.
    TToolsWindow(const IKeyState& keys, const ICursorPos& cursor, TSettingsStore& settings,
                 TPreviewFrame previewFrame, TKeyDown keyDown, QWidget* parent = nullptr);
    ~TToolsWindow() override;

    TToolMode& ToolMode() { return *FToolMode; }
    const TCanvasWidget& Face() const { return *FFace; }

    // Composes the palette and shows it; after every tool shortcut.
    void DrawPalette() { FPalette->Paint(); }
    // Left edge with the preview window's, top just below it.
    void SetDefaultPosition();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TSettingsStore& FSettings;
    TPreviewFrame FPreviewFrame;
    TKeyDown FKeyDown;
    TCanvasWidget* FFace; // the client area, owned as a child
    std::unique_ptr<TToolMode> FToolMode;
    std::unique_ptr<TToolPalette> FPalette;
};

} // namespace velmora
