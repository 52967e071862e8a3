// The quick help window: a list of the keyboard and mouse shortcuts.
#pragma once

#include "app/core/Localize.h"

#include <QDialog>

class QPlainTextEdit;
class QTabWidget;

namespace velmora {

class TEzHelpWindow : public QDialog {
    Q_OBJECT

public:
    // Registers its language hooks with texts, which must outlive the window.
    explicit TEzHelpWindow(TLocalize& texts, QWidget* parent = nullptr);
    ~TEzHelpWindow() override;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    // The designed client size.
    static constexpr int ClientWidth = 363;
    static constexpr int ClientHeight = 427;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool FCentred = false;
    TLanguageHook FTitleHook;
    TLanguageHook FPageHook;
};

} // namespace velmora
