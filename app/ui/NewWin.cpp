/*
 * Runs the modal size dialog around FChoice, which holds the chosen tab and size. A change of tab
 * loads a size from the settings or the clipboard into the fields, and OK takes the fields back,
 * makes the document and stores the size. Showing the dialog runs the tab change as well, so the
 * fields are filled afresh at each opening. The result leaves through FCreated once the modal loop
 * has ended.
 */
#include "app/ui/NewWin.h"

#include "app/core/DocSession.h"
#include "app/core/SettingsSchema.h"
#include "app/ui/DialogSupport.h"
#include "app/ui/NumberField.h"
#include "app/ui/QtPictureClipboard.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

namespace velmora {

std::optional<TCanvasSize> ClipboardPictureSize() {
    return TQtPictureClipboard().PictureSize();
}

TNewWindow::TNewWindow(TLocalize& texts, TSettingsStore& settings, ICanvasDialogHost& host,
                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      FSettings(settings), FHost(host) {
    setObjectName(QStringLiteral("NewWindow"));
    setFixedSize(ClientWidth, ClientHeight);

    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    // The captions count from 1 but the indexes from 0: with five presets they take indexes 0 to
    // 4, and the clipboard tab follows at 5.
    for (int tab = 1; tab <= NewCanvasPresetTabs; ++tab)
        TabControl1->addTab(QStringLiteral("*%1").arg(tab));
    TabControl1->addTab(QStringLiteral("*Clipboard's Size"));
    TabControl1->setExpanding(false);
    TabControl1->setUsesScrollButtons(false);
    // Six tabs across the designed width.
    TabControl1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));

    Label3 = NamedLabel("Label3", this);
    Label4 = NamedLabel("Label4", this);
    EditWidth = new TNumberField("EditWidth", MaxCanvasSide, this);
    EditHeight = new TNumberField("EditHeight", MaxCanvasSide, this);

    auto* fields = new QGridLayout;
    AddFieldRow(*fields, 0, Label3, EditWidth, QStringLiteral("[pixel]"));
    AddFieldRow(*fields, 1, Label4, EditHeight, QStringLiteral("[pixel]"));
    auto* client = new QVBoxLayout(this);
    client->addWidget(TabControl1);
    client->addLayout(fields);
    client->addStretch(1);
    AddOkCancel(*this, *client, BitBtn1, BitBtn2);

    // Connected after the tabs are added, because the first addTab already emits currentChanged.
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    FHook = HookWidgetCaptions(*this, texts, TTextSection::NewWindow);
}

TNewWindow::~TNewWindow() = default;

TDocSession* TNewWindow::Execute() {
    // Cleared first, so that a cancelled dialog returns null and not the document of an earlier
    // run.
    FCreated = nullptr;
    exec();
    return FCreated;
}

void TNewWindow::TabControl1Change() {
    const int tab = TabControl1->currentIndex();
    // The clipboard is read only when its own tab is chosen.
    FChoice.SelectTab(tab, FSettings, tab == ClipboardTab ? ClipboardPictureSize() : std::nullopt);
    // The choice may settle on another tab than the one clicked. The bar then follows it with its
    // signals blocked, or setCurrentIndex would call this method again.
    if (FChoice.Tab() != tab) {
        const QSignalBlocker block(TabControl1);
        TabControl1->setCurrentIndex(FChoice.Tab());
    }
    EditWidth->setValue(FChoice.Width());
    EditHeight->setValue(FChoice.Height());
}

void TNewWindow::BitBtn1Click() {
    FCreated = nullptr;
    // Brings text that has not yet been through a key release under the rule before the values are
    // read.
    EditWidth->ApplyRule();
    EditHeight->ApplyRule();
    FChoice.SetWidth(EditWidth->value());
    FChoice.SetHeight(EditHeight->value());
    // Only hides the dialog and asks its loop to end; this method still runs to its last line
    // before Execute returns.
    accept();
    TDocSession* session = FHost.CreateDocument();
    // On either failure FCreated stays null and the size is not stored.
    if (session == nullptr || !session->NewCanvas(FChoice.Width(), FChoice.Height())) return;
    FHost.ShowNewDocument(*session);
    FChoice.Store(FSettings);
    FCreated = session;
}

void TNewWindow::showEvent(QShowEvent* event) {
    // Later openings keep the place the user moved the dialog to.
    if (!FCentred) {
        FCentred = true;
        CentreOnScreen(*this);
    }
    TabControl1Change();
    QDialog::showEvent(event);
}

} // namespace velmora
