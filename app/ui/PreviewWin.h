// The preview window: the whole picture of the active document window, reduced,
// with the red frame of the part the document window shows; a drag moves the
// view there. A sizeable tool window, always on top.
#pragma once

#include "app/core/Localize.h"
#include "app/core/Preview.h"
#include "app/ui/CanvasWidget.h"
#include "app/ui/PaintBox.h"

#include <QWidget>

#include <functional>

class QKeyEvent;

namespace velmora {

class TSettingsStore;

class TPreviewWindow final : public QWidget, private IPreviewFace {
    Q_OBJECT
public:
    // Where the key-downs go: the program's shortcut dispatcher.
    using TKeyDown = std::function<void(const QKeyEvent&)>;

    // Takes its place from the settings; the destructor writes it back. texts
    // and settings must outlive the window.
    TPreviewWindow(IPanelHost& host, const IScreenMetrics& screen, TSettingsStore& settings,
                   TLocalize& texts, TKeyDown keyDown, QWidget* parent = nullptr);
    ~TPreviewWindow() override;

    TPreviewPane& Pane() { return FPane; }

    void UpdatePreview() { FPane.UpdatePreview(); }
    void TrackDrag() { FPane.TrackDrag(); }
    void ClearBackground() { FPane.ClearBackground(); }
    void SetNeedRebuild() { FPane.SetNeedRebuild(); }
    // The update loop's window change; true when the active window was new.
    bool ShowActiveWindow() { return FPane.ShowActiveWindow(); }
    void SetDefaultPosition();

    // The client area and the paint box the picture is shown in.
    TCanvasWidget* FormCanvas = nullptr;
    TPaintBox* PaintBox1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    IPaintTarget& Client() override { return *FormCanvas; }
    IPaintTarget& PaintBox() override { return *PaintBox1; }
    void PlacePaintBox(const TPaintRect& rect) override;

    IPanelHost& FHost;
    TSettingsStore& FSettings;
    TKeyDown FKeyDown;
    TPreviewPane FPane;
    TLanguageHook FTitleHook;
};

} // namespace velmora
