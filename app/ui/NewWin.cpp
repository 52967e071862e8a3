#include "app/ui/NewWin.h"

#include "app/core/DocSession.h"
#include "app/core/SettingsSchema.h"
#include "app/ui/DialogSupport.h"
#include "app/ui/NumberField.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

namespace velmora {

std::optional<TCanvasSize> ClipboardPictureSize() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasImage()) return std::nullopt;
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    if (picture.isNull()) return std::nullopt;
    return TCanvasSize{picture.width(), picture.height()};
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
    for (int tab = 1; tab <= NewCanvasPresetTabs; ++tab)
        TabControl1->addTab(QStringLiteral("*%1").arg(tab));
    TabControl1->addTab(QStringLiteral("*Clipboard's Size"));
    TabControl1->setExpanding(false);
    TabControl1->setUsesScrollButtons(false);
    // Six tabs across the designed width.
    TabControl1->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 5px; }"));

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    EditWidth = new TNumberField(MaxCanvasSide, this);
    EditWidth->setObjectName(QStringLiteral("EditWidth"));
    EditHeight = new TNumberField(MaxCanvasSide, this);
    EditHeight->setObjectName(QStringLiteral("EditHeight"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* fields = new QGridLayout;
    fields->addWidget(Label3, 0, 0);
    fields->addWidget(EditWidth, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("[pixel]"), this), 0, 2);
    fields->addWidget(Label4, 1, 0);
    fields->addWidget(EditHeight, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("[pixel]"), this), 1, 2);
    fields->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* client = new QVBoxLayout(this);
    client->addWidget(TabControl1);
    client->addLayout(fields);
    client->addStretch(1);
    client->addLayout(buttons);

    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    ApplyWidgetCaptions(*this, SectionRows(TTextSection::NewWindow), texts.Language());
    FHook = texts.AddHook(TTextSection::NewWindow, [this](const TLocalize& t, auto rows) {
        ApplyWidgetCaptions(*this, rows, t.Language());
    });
}

TNewWindow::~TNewWindow() = default;

TDocSession* TNewWindow::Execute() {
    FCreated = nullptr;
    exec();
    return FCreated;
}

void TNewWindow::TabControl1Change() {
    const int tab = TabControl1->currentIndex();
    FChoice.SelectTab(tab, FSettings, tab == ClipboardTab ? ClipboardPictureSize() : std::nullopt);
    if (FChoice.Tab() != tab) {
        const QSignalBlocker block(TabControl1);
        TabControl1->setCurrentIndex(FChoice.Tab());
    }
    EditWidth->setValue(FChoice.Width());
    EditHeight->setValue(FChoice.Height());
}

void TNewWindow::BitBtn1Click() {
    FCreated = nullptr;
    EditWidth->ApplyRule();
    EditHeight->ApplyRule();
    FChoice.SetWidth(EditWidth->value());
    FChoice.SetHeight(EditHeight->value());
    accept();
    TDocSession* session = FHost.CreateDocument();
    if (session == nullptr || !session->NewCanvas(FChoice.Width(), FChoice.Height())) return;
    FHost.ShowNewDocument(*session);
    FChoice.Store(FSettings);
    FCreated = session;
}

void TNewWindow::showEvent(QShowEvent* event) {
    if (!FCentred) {
        FCentred = true;
        CentreOnScreen(*this);
    }
    TabControl1Change();
    QDialog::showEvent(event);
}

} // namespace velmora
