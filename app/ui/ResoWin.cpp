/*
 * Builds the resolution dialog and keeps its fields in step with FChoice: ReadFields copies the
 * widgets into it, FChoice adjusts the values, and ShowFields writes them back. The Enter handlers
 * record in FEditingX which side was edited, so they have to run before KeepAspect. OK reads the
 * fields once more and passes the size for the page in front to the session's ChangeResolution.
 */
#include "app/ui/ResoWin.h"

#include "app/core/DocSession.h"
#include "app/ui/DialogSupport.h"
#include "app/ui/NumberField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

QWidget* Page(QLabel* widthLabel, TNumberField* width, QLabel* heightLabel, TNumberField* height,
              QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    AddFieldRow(*grid, 0, widthLabel, width);
    AddFieldRow(*grid, 1, heightLabel, height);
    return page;
}

} // namespace

TResoWindow::TResoWindow(TLocalize& texts, ICanvasDialogHost& host, QWidget* parent)
    : TCanvasChangeDialog(texts, host, "ResoWindow", parent) {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    LabelWidth = NamedLabel("LabelWidth", this);
    LabelHeight = NamedLabel("LabelHeight", this);
    LabelWidth2 = NamedLabel("LabelWidth2", this);
    LabelHeight2 = NamedLabel("LabelHeight2", this);
    EditPixelX = new TNumberField("EditPixelX", MaxCanvasSide, this);
    EditPixelY = new TNumberField("EditPixelY", MaxCanvasSide, this);
    EditPerX = new TNumberField("EditPerX", MaxPercentField, this);
    EditPerY = new TNumberField("EditPerY", MaxPercentField, this);
    TabSheet1 = Page(LabelWidth, EditPixelX, LabelHeight, EditPixelY, PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = Page(LabelWidth2, EditPerX, LabelHeight2, EditPerY, PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("[pixel]"));
    PageControl1->addTab(TabSheet2, QStringLiteral("[%]"));

    CheckFixed = new QCheckBox(this);
    CheckFixed->setObjectName(QStringLiteral("CheckFixed"));
    CheckFixed->setChecked(FChoice.Fixed);
    LabelCaution = NamedLabel("LabelCaution", this);

    auto* client = new QVBoxLayout(this);
    client->addWidget(PageControl1);
    client->addWidget(CheckFixed);
    client->addWidget(LabelCaution);
    AddOkCancel(*this, *client, BitBtn1, BitBtn2);
    // The window is held at the size its layout asks for: the user cannot resize it, and it
    // follows when a caption grows or shrinks.
    client->setSizeConstraint(QLayout::SetFixedSize);

    struct TWiring {
        TNumberField* Field;
        void (TResoWindow::*Enter)();
        void (TResoWindow::*Click)();
    };
    // One row per field, so that the loop below gives each field the same three connections. A key
    // release goes straight to KeepAspect and relies on the side set when the field was entered;
    // an up-down click sets the side itself.
    const TWiring wiring[] = {
        {EditPixelX, &TResoWindow::EditPixelXEnter, &TResoWindow::UpDownPixelXClick},
        {EditPixelY, &TResoWindow::EditPixelYEnter, &TResoWindow::UpDownPixelYClick},
        {EditPerX, &TResoWindow::EditPerXEnter, &TResoWindow::UpDownPerXClick},
        {EditPerY, &TResoWindow::EditPerYEnter, &TResoWindow::UpDownPerYClick},
    };
    for (const TWiring& w : wiring) {
        connect(w.Field, &TNumberField::Entered, this, w.Enter);
        connect(w.Field, &TNumberField::KeyReleased, this, &TResoWindow::KeepAspect);
        connect(w.Field, &TNumberField::UpDownClicked, this, w.Click);
    }
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    FHook = HookWidgetCaptions(*this, texts, TTextSection::ResoWindow);
}

TResoWindow::~TResoWindow() = default;

void TResoWindow::FormActivate() {
    const TPaper* paper = ActivateFrom(FTexts.Texts().MsgResolutionTitle);
    // No paper to start from: the fields keep what they showed before.
    if (paper == nullptr) return;
    FChoice.Activate(paper->GetWidth(), paper->GetHeight());
    ShowFields();
}

void TResoWindow::EditPixelXEnter() {
    // 1 stands for the width and 0 for the height; the pixel and the percent field of a side share
    // the value.
    FChoice.FEditingX = 1;
}
void TResoWindow::EditPixelYEnter() {
    FChoice.FEditingX = 0;
}
void TResoWindow::EditPerXEnter() {
    FChoice.FEditingX = 1;
}
void TResoWindow::EditPerYEnter() {
    FChoice.FEditingX = 0;
}

void TResoWindow::UpDownPixelXClick() {
    // The side is set first; otherwise KeepAspect would run with the side left over from the
    // previous edit.
    EditPixelXEnter();
    KeepAspect();
}
void TResoWindow::UpDownPixelYClick() {
    EditPixelYEnter();
    KeepAspect();
}
void TResoWindow::UpDownPerXClick() {
    EditPerXEnter();
    KeepAspect();
}
void TResoWindow::UpDownPerYClick() {
    EditPerYEnter();
    KeepAspect();
}

// Does nothing without an active document, so the fields then stay as typed. The read has to come
// first, or ShowFields would put the older values of FChoice over the new input.
void TResoWindow::KeepAspect() {
    if (FHost.ActiveSession() == nullptr) return;
    ReadFields();
    FChoice.KeepAspect();
    ShowFields();
}

void TResoWindow::BitBtn1Click() {
    Commit({EditPixelX, EditPixelY, EditPerX, EditPerY}, [this](TDocSession& session) {
        // Read again here, because the check box may have changed since the last key release or
        // click.
        ReadFields();
        // The page in front decides: true asks for the size by percent, false for the size in
        // pixels.
        const TCanvasSize size = FChoice.Result(PageControl1->currentWidget() == TabSheet2);
        return session.ChangeResolution(size.Width, size.Height);
    });
}

void TResoWindow::ReadFields() {
    FChoice.PixelX = EditPixelX->value();
    FChoice.PixelY = EditPixelY->value();
    FChoice.PerX = EditPerX->value();
    FChoice.PerY = EditPerY->value();
    // The box has no handler of its own here, so a new tick changes no field at once; it counts
    // from the next key release, up-down click or OK.
    FChoice.Fixed = CheckFixed->isChecked();
}

void TResoWindow::ShowFields() {
    EditPixelX->setValue(FChoice.PixelX);
    EditPixelY->setValue(FChoice.PixelY);
    EditPerX->setValue(FChoice.PerX);
    EditPerY->setValue(FChoice.PerY);
}

} // namespace velmora
