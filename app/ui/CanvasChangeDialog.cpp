/*
 * Runs the common course of a dialog that changes the active document's canvas. Execute checks
 * that the document allows it and blocks in exec; showEvent has the derived class fill its fields
 * through FormActivate, and its OK handler is expected to call Commit. FChanged carries the
 * outcome from Commit back to Execute.
 */
#include "app/ui/CanvasChangeDialog.h"

#include "app/core/DocSession.h"
#include "app/ui/DialogSupport.h"
#include "app/ui/Hourglass.h"
#include "app/ui/NumberField.h"

namespace velmora {

TCanvasChangeDialog::TCanvasChangeDialog(TLocalize& texts, ICanvasDialogHost& host,
                                         const char* name, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      FTexts(texts), FHost(host) {
    setObjectName(QString::fromLatin1(name));
}

TCanvasChangeDialog::~TCanvasChangeDialog() = default;

bool TCanvasChangeDialog::Execute() {
    const TDocSession* session = FHost.ActiveSession();
    if (session == nullptr || !session->MayChangeCanvas()) return false;
    // Cleared first, so that a dialog closed without OK does not report the change of an earlier
    // run.
    FChanged = false;
    exec();
    return FChanged;
}

// The pointer leads into the session's own paper, so it must not be kept beyond that session.
const TPaper* TCanvasChangeDialog::ActivateFrom(const std::string& title) {
    const TDocSession* session = FHost.ActiveSession();
    if (session == nullptr || !session->FPaper.HasCanvas()) return nullptr;
    const TPaper& paper = session->FPaper;
    setWindowTitle(QString::fromStdString(
        CanvasDialogCaption(title, paper.Name, paper.GetWidth(), paper.GetHeight())));
    return &paper;
}

void TCanvasChangeDialog::Commit(std::initializer_list<TNumberField*> fields,
                                 const std::function<bool(TDocSession&)>& change) {
    FChanged = false;
    if (TDocSession* session = FHost.ActiveSession()) {
        const THourglass hourglass;
        // The rule comes before the change, so a change that reads the fields sees their corrected
        // texts.
        for (TNumberField* field : fields) field->ApplyRule();
        FChanged = change(*session);
        if (FChanged) FHost.ShowChangedCanvas(*session);
    }
    accept();
}

void TCanvasChangeDialog::showEvent(QShowEvent* event) {
    // Centred once only; later showings leave the window where the user moved it.
    if (!FCentred) {
        FCentred = true;
        CentreOnScreen(*this);
    }
    FormActivate();
    QDialog::showEvent(event);
}

} // namespace velmora
