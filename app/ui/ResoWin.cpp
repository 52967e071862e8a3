#include "app/ui/ResoWin.h"

#include "app/core/DocSession.h"
#include "app/ui/DialogSupport.h"
#include "app/ui/Hourglass.h"
#include "app/ui/NumberField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLabel* NamedLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

TNumberField* NamedField(const char* name, int max, QWidget* parent) {
    auto* field = new TNumberField(max, parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

QWidget* Page(QLabel* widthLabel, TNumberField* width, QLabel* heightLabel, TNumberField* height,
              QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    widthLabel->setParent(page);
    width->setParent(page);
    heightLabel->setParent(page);
    height->setParent(page);
    grid->addWidget(widthLabel, 0, 0);
    grid->addWidget(width, 0, 1);
    grid->addWidget(heightLabel, 1, 0);
    grid->addWidget(height, 1, 1);
    grid->setColumnStretch(2, 1);
    return page;
}

} // namespace

TResoWindow::TResoWindow(TLocalize& texts, ICanvasDialogHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      FTexts(texts), FHost(host) {
    setObjectName(QStringLiteral("ResoWindow"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    LabelWidth = NamedLabel("LabelWidth", this);
    LabelHeight = NamedLabel("LabelHeight", this);
    LabelWidth2 = NamedLabel("LabelWidth2", this);
    LabelHeight2 = NamedLabel("LabelHeight2", this);
    EditPixelX = NamedField("EditPixelX", MaxCanvasSide, this);
    EditPixelY = NamedField("EditPixelY", MaxCanvasSide, this);
    EditPerX = NamedField("EditPerX", MaxPercentField, this);
    EditPerY = NamedField("EditPerY", MaxPercentField, this);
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

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* client = new QVBoxLayout(this);
    client->addWidget(PageControl1);
    client->addWidget(CheckFixed);
    client->addWidget(LabelCaution);
    client->addLayout(buttons);
    client->setSizeConstraint(QLayout::SetFixedSize);

    struct TWiring {
        TNumberField* Field;
        void (TResoWindow::*Enter)();
        void (TResoWindow::*Click)();
    };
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
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    ApplyWidgetCaptions(*this, SectionRows(TTextSection::ResoWindow), texts.Language());
    FHook = texts.AddHook(TTextSection::ResoWindow, [this](const TLocalize& t, auto rows) {
        ApplyWidgetCaptions(*this, rows, t.Language());
    });
}

TResoWindow::~TResoWindow() = default;

bool TResoWindow::Execute() {
    const TDocSession* session = FHost.ActiveSession();
    if (session == nullptr || !session->MayChangeCanvas()) return false;
    FChanged = false;
    exec();
    return FChanged;
}

void TResoWindow::FormActivate() {
    const TDocSession* session = FHost.ActiveSession();
    if (session == nullptr || !session->FPaper.HasCanvas()) return;
    const TPaper& paper = session->FPaper;
    setWindowTitle(QString::fromStdString(CanvasDialogCaption(
        FTexts.Texts().MsgResolutionTitle, paper.Name, paper.GetWidth(), paper.GetHeight())));
    FChoice.Activate(paper.GetWidth(), paper.GetHeight());
    ShowFields();
}

void TResoWindow::EditPixelXEnter() {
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

void TResoWindow::KeepAspect() {
    if (FHost.ActiveSession() == nullptr) return;
    ReadFields();
    FChoice.KeepAspect();
    ShowFields();
}

void TResoWindow::BitBtn1Click() {
    FChanged = false;
    if (TDocSession* session = FHost.ActiveSession()) {
        const THourglass hourglass;
        for (TNumberField* field : {EditPixelX, EditPixelY, EditPerX, EditPerY}) field->ApplyRule();
        ReadFields();
        const TCanvasSize size = FChoice.Result(PageControl1->currentWidget() == TabSheet2);
        FChanged = session->ChangeResolution(size.Width, size.Height);
        if (FChanged) FHost.ShowChangedCanvas(*session);
    }
    accept();
}

void TResoWindow::ReadFields() {
    FChoice.PixelX = EditPixelX->value();
    FChoice.PixelY = EditPixelY->value();
    FChoice.PerX = EditPerX->value();
    FChoice.PerY = EditPerY->value();
    FChoice.Fixed = CheckFixed->isChecked();
}

void TResoWindow::ShowFields() {
    EditPixelX->setValue(FChoice.PixelX);
    EditPixelY->setValue(FChoice.PixelY);
    EditPerX->setValue(FChoice.PerX);
    EditPerY->setValue(FChoice.PerY);
}

void TResoWindow::showEvent(QShowEvent* event) {
    if (!FCentred) {
        FCentred = true;
        CentreOnScreen(*this);
    }
    FormActivate();
    QDialog::showEvent(event);
}

} // namespace velmora
