// What the canvas-size and resolution dialogs share: a stay-on-top tool
// dialog over the active document, centred when first shown, that takes its
// caption and fields from the document at every showing and whose OK changes
// the document's canvas.
#pragma once

#include "app/core/CanvasDialogs.h"
#include "app/core/Localize.h"

#include <QDialog>

#include <functional>
#include <initializer_list>

namespace velmora {

class TDocSession;
class TNumberField;

class TCanvasChangeDialog : public QDialog {
    Q_OBJECT

public:
    ~TCanvasChangeDialog() override;

    // Shows the dialog modally when the active document may change its
    // canvas; true when its OK changed the canvas.
    bool Execute();
    // Activation: the caption and the fields from the active document.
    virtual void FormActivate() = 0;
    // The last OK changed the canvas.
    bool Changed() const { return FChanged; }

protected:
    TCanvasChangeDialog(TLocalize& texts, ICanvasDialogHost& host, const char* name,
                        QWidget* parent);

    // The active document's canvas, or null; the caption is the title, the
    // document's name and its size.
    const TPaper* ActivateFrom(const std::string& title);
    // OK: under the hourglass the fields' texts get the number-field rule,
    // then change runs on the active document; what changed is shown, and
    // the dialog closes either way.
    void Commit(std::initializer_list<TNumberField*> fields,
                const std::function<bool(TDocSession&)>& change);

    void showEvent(QShowEvent* event) override;

    TLocalize& FTexts;
    ICanvasDialogHost& FHost;

private:
    bool FChanged = false;
    bool FCentred = false;
};

} // namespace velmora
