/*
 * Builds the canvas-size dialog: two number fields, a three-by-three grid of exclusive radio
 * buttons, OK and Cancel. FormActivate fills the fields from the active document's paper, and OK
 * passes both sizes and the checked anchor to the session through Commit. The button group's ids
 * carry the anchor, so the order in which the buttons are made matters.
 */
#include "app/ui/SizeWin.h"

#include "app/core/DocSession.h"
#include "app/ui/DialogSupport.h"
#include "app/ui/NumberField.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora {

TSizeWindow::TSizeWindow(TLocalize& texts, ICanvasDialogHost& host, QWidget* parent)
    : TCanvasChangeDialog(texts, host, "SizeWindow", parent) {
    LabelWidth = NamedLabel("LabelWidth", this);
    LabelHeight = NamedLabel("LabelHeight", this);
    EditWidth = new TNumberField("EditWidth", MaxCanvasSide, this);
    EditHeight = new TNumberField("EditHeight", MaxCanvasSide, this);
    auto* fields = new QGridLayout;
    AddFieldRow(*fields, 0, LabelWidth, EditWidth, QStringLiteral("[ pixel ]"));
    AddFieldRow(*fields, 1, LabelHeight, EditHeight, QStringLiteral("[ pixel ]"));

    Anchors = new QButtonGroup(this);
    Anchors->setExclusive(true);
    auto* anchors = new QGridLayout;
    // The index is the group id, the array slot and the grid cell at once: i = 5 makes
    // RadioButton6 at row 1, column 2.
    for (int i = 0; i < 9; ++i) {
        auto* button = new QRadioButton(this);
        button->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        Anchors->addButton(button, i);
        anchors->addWidget(button, i / 3, i % 3);
        RadioButtons[std::size_t(i)] = button;
    }
    // The centre starts checked, so checkedId() has a button to report even when the user picks
    // none.
    RadioButtons[4]->setChecked(true);

    auto* client = new QVBoxLayout(this);
    client->addLayout(fields);
    client->addLayout(anchors);
    AddOkCancel(*this, *client, BitBtn1, BitBtn2);
    client->setSizeConstraint(QLayout::SetFixedSize);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    FHook = HookWidgetCaptions(*this, texts, TTextSection::SizeWindow);
}

TSizeWindow::~TSizeWindow() = default;

void TSizeWindow::FormActivate() {
    const TPaper* paper = ActivateFrom(FTexts.Texts().MsgResizeTitle);
    // Without a paper the fields keep the values they had.
    if (paper == nullptr) return;
    EditWidth->setValue(paper->GetWidth());
    EditHeight->setValue(paper->GetHeight());
}

void TSizeWindow::BitBtn1Click() {
    Commit({EditWidth, EditHeight}, [this](TDocSession& session) {
        return session.ChangeCanvasSize(EditWidth->value(), EditHeight->value(),
                                        AnchorOfButton(Anchors->checkedId()));
    });
}

} // namespace velmora
