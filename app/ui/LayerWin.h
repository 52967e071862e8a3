// The layer list window: the rows of the active document window's layers, the
// top layer first, with their eye, mode, opacity and thumbnail, and the menus
// of the layer commands. A tool window, always on top, whose height the user
// may change.
#pragma once

#include "app/core/LayerList.h"
#include "app/core/Localize.h"
#include "app/ui/CanvasWidget.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollBar;
class QStatusBar;
class QTimer;

namespace velmora {

class IClock;
class IMessageBoxes;
class IScreenMetrics;
class TSettingsStore;

class TLayerWindow final : public QWidget, private ILayerListFace {
    Q_OBJECT
public:
    using TKeyDown = std::function<void(const QKeyEvent&)>;

    // Takes its place from the settings, the default one at the bottom of the
    // screen; the destructor writes it back. Everything given must outlive the
    // window.
    TLayerWindow(IPanelHost& host, IMessageBoxes& boxes, TLocalize& texts, const IClock& clock,
                 TSettingsStore& settings, const IScreenMetrics& screen, TKeyDown keyDown,
                 QWidget* parent = nullptr);
    ~TLayerWindow() override;

    TLayerList& List() { return FList; }
    void DrawLayerList(const TPaper* paper) { FList.DrawLayerList(paper); }
    void ClearList() { FList.ClearList(); }
    void SetDefaultPosition();
    // The texts the update loop writes.
    void SetCaption(const std::string& caption);
    void SetStatusText(const std::string& text);

    QAction* Item(TLayerCommand command) const { return FItems[std::size_t(command)]; }

    QMenuBar* MainMenu1 = nullptr;
    QMenu* LayerItem = nullptr;
    QMenu* EditItem = nullptr;
    QMenu* FilterItem = nullptr;
    TCanvasWidget* ListArea = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    IPaintTarget& ListSurface() override { return *ListArea; }
    void ShowScrollBar(const TLayerListBar& bar) override;

    QMenu* AddMenu(const char* name);
    void AddItem(QMenu* menu, TLayerCommand command, const char* name);
    // The menu's items take their enabled state as it opens.
    void EnableItems(TLayerMenu menu);
    void ApplyMenuTexts(const TLocalize& texts);
    void LayOutClient();
    // The timer runs while a row is dragged.
    void FollowDrag();
    bool MouseEvent(QEvent* event);

    TSettingsStore& FSettings;
    const IScreenMetrics& FScreen;
    TKeyDown FKeyDown;
    TLayerList FList;
    QWidget* FClient = nullptr;
    QLabel* FStatusText = nullptr;
    std::array<QAction*, std::size_t(TLayerCommand::Count)> FItems{};
    TLanguageHook FTitleHook;
    TLanguageHook FMenuHook;
};

} // namespace velmora
