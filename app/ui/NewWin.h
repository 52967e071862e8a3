// The new-canvas dialog: a size from one of five stored presets or from the
// clipboard picture, for a new document window.
#pragma once

#include "app/core/CanvasDialogs.h"
#include "app/core/Localize.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTabBar;

namespace velmora {

class TDocSession;
class TNumberField;
class TSettingsStore;

class TNewWindow : public QDialog {
    Q_OBJECT

public:
    // texts, settings and host must outlive the window.
    TNewWindow(TLocalize& texts, TSettingsStore& settings, ICanvasDialogHost& host,
               QWidget* parent = nullptr);
    ~TNewWindow() override;

    // File > New: shows the dialog modally; the session of the document its
    // OK made, or null.
    TDocSession* Execute();

    // The tab shown at activation and after each change of tab.
    void TabControl1Change();
    // OK: a new document window with a canvas of the fields' size, recorded,
    // and the size stored for the tab.
    void BitBtn1Click();
    // The session the last OK made, or null.
    TDocSession* Created() const { return FCreated; }

    QTabBar* TabControl1 = nullptr;
    TNumberField* EditWidth = nullptr;
    TNumberField* EditHeight = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    static constexpr int ClientWidth = 321;
    static constexpr int ClientHeight = 155;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSettingsStore& FSettings;
    ICanvasDialogHost& FHost;
    TNewCanvasChoice FChoice;
    TDocSession* FCreated = nullptr;
    bool FCentred = false;
    TLanguageHook FHook;
};

// The size of the picture on the clipboard, when it holds one.
std::optional<TCanvasSize> ClipboardPictureSize();

} // namespace velmora
