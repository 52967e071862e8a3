#include "app/ui/SizeWin.h"

#include "app/core/DocSession.h"
#include "app/ui/DialogSupport.h"
#include "app/ui/Hourglass.h"
#include "app/ui/NumberField.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora {

TSizeWindow::TSizeWindow(TLocalize& texts, ICanvasDialogHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      FTexts(texts), FHost(host) {
    setObjectName(QStringLiteral("SizeWindow"));

    LabelWidth = new QLabel(this);
    LabelWidth->setObjectName(QStringLiteral("LabelWidth"));
    LabelHeight = new QLabel(this);
    LabelHeight->setObjectName(QStringLiteral("LabelHeight"));
    EditWidth = new TNumberField(MaxCanvasSide, this);
    EditWidth->setObjectName(QStringLiteral("EditWidth"));
    EditHeight = new TNumberField(MaxCanvasSide, this);
    EditHeight->setObjectName(QStringLiteral("EditHeight"));
    auto* fields = new QGridLayout;
    fields->addWidget(LabelWidth, 0, 0);
    fields->addWidget(EditWidth, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("[ pixel ]"), this), 0, 2);
    fields->addWidget(LabelHeight, 1, 0);
    fields->addWidget(EditHeight, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("[ pixel ]"), this), 1, 2);
    fields->setColumnStretch(3, 1);

    Anchors = new QButtonGroup(this);
    Anchors->setExclusive(true);
    auto* anchors = new QGridLayout;
    for (int i = 0; i < 9; ++i) {
        auto* button = new QRadioButton(this);
        button->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        Anchors->addButton(button, i);
        anchors->addWidget(button, i / 3, i % 3);
        RadioButtons[std::size_t(i)] = button;
    }
    RadioButtons[4]->setChecked(true);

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
    client->addLayout(fields);
    client->addLayout(anchors);
    client->addLayout(buttons);
    client->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    ApplyWidgetCaptions(*this, SectionRows(TTextSection::SizeWindow), texts.Language());
    FHook = texts.AddHook(TTextSection::SizeWindow, [this](const TLocalize& t, auto rows) {
        ApplyWidgetCaptions(*this, rows, t.Language());
    });
}

TSizeWindow::~TSizeWindow() = default;

bool TSizeWindow::Execute() {
    const TDocSession* session = FHost.ActiveSession();
    if (session == nullptr || !session->MayChangeCanvas()) return false;
    FChanged = false;
    exec();
    return FChanged;
}

void TSizeWindow::FormActivate() {
    const TDocSession* session = FHost.ActiveSession();
    if (session == nullptr || !session->FPaper.HasCanvas()) return;
    const TPaper& paper = session->FPaper;
    setWindowTitle(QString::fromStdString(CanvasDialogCaption(
        FTexts.Texts().MsgResizeTitle, paper.Name, paper.GetWidth(), paper.GetHeight())));
    EditWidth->setValue(paper.GetWidth());
    EditHeight->setValue(paper.GetHeight());
}

void TSizeWindow::BitBtn1Click() {
    FChanged = false;
    if (TDocSession* session = FHost.ActiveSession()) {
        const THourglass hourglass;
        EditWidth->ApplyRule();
        EditHeight->ApplyRule();
        FChanged = session->ChangeCanvasSize(EditWidth->value(), EditHeight->value(),
                                             AnchorOfButton(Anchors->checkedId()));
        if (FChanged) FHost.ShowChangedCanvas(*session);
    }
    accept();
}

void TSizeWindow::showEvent(QShowEvent* event) {
    if (!FCentred) {
        FCentred = true;
        CentreOnScreen(*this);
    }
    FormActivate();
    QDialog::showEvent(event);
}

} // namespace velmora
