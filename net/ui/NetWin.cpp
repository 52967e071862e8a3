#include "net/ui/NetWin.h"

#include "net/ChatLayout.h"
#include "net/ui/ChatWin.h"
#include "net/ui/NetControls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLineEdit* NewPasswordEdit(const char* name, int maxChars, QWidget* parent) {
    QLineEdit* edit = NewLimitedEdit(name, maxChars, {}, parent);
    edit->setEchoMode(QLineEdit::Password);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    return edit;
}

QPushButton* NewButton(const char* name, const char* text, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QWidget* NewPage(const char* name) {
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    return page;
}

QGridLayout* GridOf(QWidget* page) {
    return static_cast<QGridLayout*>(page->layout());
}

std::string TextOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

} // namespace

TNetWindow::TNetWindow(TNetSession& session, INetApplication& application, TChatWindow& chat,
                       INetWindowStore& store, TJoinController::DriverFactory drivers,
                       const IClock& clock, TJoinController::IdentitySource identity,
                       QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), FChat(chat), FStore(store),
      FController(session, application, *this, std::move(drivers), clock, std::move(identity)),
      FPageControlCS(new QTabWidget(this)), FTabSheet2(NewPage("TabSheet2")),
      FTabSheet1(NewPage("TabSheet1")), FTabSheet3(NewPage("TabSheet3")) {
    setObjectName(QStringLiteral("NetWindow"));
    setWindowTitle(QStringLiteral("ネットワークウィンドウ"));
    setFixedSize(ClientWidth, ClientHeight);
    FPageControlCS->setObjectName(QStringLiteral("PageControlCS"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPageControlCS);
    BuildServerPage();
    BuildClientPage();
    BuildSettingsPage();
    FPageControlCS->addTab(FTabSheet2, QStringLiteral("サーバ待機"));
    FPageControlCS->addTab(FTabSheet1, QStringLiteral("クライアント接続"));
    FPageControlCS->addTab(FTabSheet3, QStringLiteral("ネットワーク設定"));
    FPageControlCS->setCurrentWidget(FTabSheet2);
    FTimer1.setInterval(TimerMs);
    QObject::connect(&FTimer1, &QTimer::timeout, this, [this] { FController.Timer1Timer(); });
    FormCreate();
}

TNetWindow::~TNetWindow() {
    FStore.Write(Values());
}

QLabel* TNetWindow::NewLabel(const char* name, const char* text, QWidget* page) {
    auto* label = new QLabel(QString::fromUtf8(text), page);
    label->setObjectName(QString::fromLatin1(name));
    FLabels.push_back(label);
    return label;
}

void TNetWindow::BuildServerPage() {
    QGridLayout* grid = GridOf(FTabSheet2);
    FEditServerUser = NewLimitedEdit("EditServerUser", MaxNameChars, {}, FTabSheet2);
    FEditServerUser->setText(QString::fromLatin1(DefaultServerUser));
    FEditServerPassword = NewPasswordEdit("EditServerPassword", MaxNameChars, FTabSheet2);
    FButtonStandby = NewButton("ButtonStandby", "待機", FTabSheet2);
    grid->addWidget(NewLabel("LabelServerUser", "ユーザ名", FTabSheet2), 0, 0);
    grid->addWidget(FEditServerUser, 0, 1);
    grid->addWidget(NewLabel("LabelServerPassword", "パスワード", FTabSheet2), 1, 0);
    grid->addWidget(FEditServerPassword, 1, 1);
    grid->addWidget(FButtonStandby, 0, 2, 2, 1);
    QObject::connect(FButtonStandby, &QPushButton::clicked, this, [this] { ButtonStandbyClick(); });
}

void TNetWindow::BuildClientPage() {
    QGridLayout* grid = GridOf(FTabSheet1);
    FEditIP = NewLimitedEdit("EditIP", MaxAddressChars, QStringLiteral("0123456789."), FTabSheet1);
    FEditIP->setText(QStringLiteral("127.0.0.1"));
    FEditClientUser = NewLimitedEdit("EditClientUser", MaxNameChars, {}, FTabSheet1);
    FEditClientUser->setText(QString::fromLatin1(DefaultClientUser));
    FEditClientPassword = NewPasswordEdit("EditClientPassword", MaxNameChars, FTabSheet1);
    FButtonConnect = NewButton("ButtonConnect", "接続", FTabSheet1);
    grid->addWidget(NewLabel("LabelIP", "接続先IP", FTabSheet1), 0, 0);
    grid->addWidget(FEditIP, 0, 1);
    grid->addWidget(FButtonConnect, 0, 2, 1, 2);
    grid->addWidget(NewLabel("LabelClientUser", "ユーザ名", FTabSheet1), 1, 0);
    grid->addWidget(FEditClientUser, 1, 1);
    grid->addWidget(NewLabel("LabelClientPassword", "パスワード", FTabSheet1), 1, 2);
    grid->addWidget(FEditClientPassword, 1, 3);
    QObject::connect(FButtonConnect, &QPushButton::clicked, this, [this] { ButtonConnectClick(); });
}

void TNetWindow::BuildSettingsPage() {
    QGridLayout* grid = GridOf(FTabSheet3);
    FSpinEditNetWidth =
        new TSpinEdit("SpinEditNetWidth", MinNetCanvasSide, MaxNetCanvasSide, 600, FTabSheet3);
    FSpinEditNetHeight =
        new TSpinEdit("SpinEditNetHeight", MinNetCanvasSide, MaxNetCanvasSide, 600, FTabSheet3);
    FSpinEditPort = new TSpinEdit("SpinEditPort", 0, 65535, 9001, FTabSheet3);
    FSpinEditMaxMember =
        new TSpinEdit("SpinEditMaxMember", MinSessionMembers, MaxSessionMembers, 3, FTabSheet3);
    FSpinEditLayer =
        new TSpinEdit("SpinEditLayer", MinLayersPerMember, MaxLayersPerMember, 2, FTabSheet3);
    grid->addWidget(NewLabel("LabelNetWidth", "幅", FTabSheet3), 0, 0);
    grid->addWidget(FSpinEditNetWidth, 0, 1);
    grid->addWidget(NewLabel("LabelNetHeight", "高さ", FTabSheet3), 0, 2);
    grid->addWidget(FSpinEditNetHeight, 0, 3);
    grid->addWidget(NewLabel("LabelPort", "ポート番号", FTabSheet3), 0, 4);
    grid->addWidget(FSpinEditPort, 0, 5);
    grid->addWidget(NewLabel("LabelMan", "最大人数", FTabSheet3), 1, 0);
    grid->addWidget(FSpinEditMaxMember, 1, 1);
    grid->addWidget(NewLabel("LabelLayer", "レイヤ数", FTabSheet3), 1, 2);
    grid->addWidget(FSpinEditLayer, 1, 3);
}

void TNetWindow::FormCreate() {
    const QRect chat = FChat.geometry();
    const TWindowOrigin at = NetWindowOrigin({chat.left(), chat.top()}, chat.height());
    move(at.Left, at.Top);
    const TNetWindowValues values = FStore.Read();
    FEditIP->setText(QString::fromStdString(values.NetIP));
    FEditClientUser->setText(QString::fromStdString(values.NetClientUser));
    FEditServerUser->setText(QString::fromStdString(values.NetServerUser));
    FSpinEditNetWidth->setValue(values.NetWidth);
    FSpinEditNetHeight->setValue(values.NetHeight);
}

TNetWindowValues TNetWindow::Values() const {
    TNetWindowValues values;
    values.NetIP = TextOf(FEditIP);
    values.NetClientUser = TextOf(FEditClientUser);
    values.NetServerUser = TextOf(FEditServerUser);
    values.NetWidth = FSpinEditNetWidth->value();
    values.NetHeight = FSpinEditNetHeight->value();
    return values;
}

void TNetWindow::ButtonStandbyClick() {
    FChat.show();
    hide();
    // A host that could not start leaves this window to try again.
    if (!StartServer()) show();
}

void TNetWindow::ButtonConnectClick() {
    FChat.show();
    StartClient();
}

bool TNetWindow::StartServer() {
    TServerStart start;
    start.UserName = TextOf(FEditServerUser);
    start.Password = TextOf(FEditServerPassword);
    start.Port = FSpinEditPort->value();
    start.Width = FSpinEditNetWidth->value();
    start.Height = FSpinEditNetHeight->value();
    start.MaxMembers = FSpinEditMaxMember->value();
    start.LayersPerMember = FSpinEditLayer->value();
    return FController.StartServer(start);
}

void TNetWindow::StartClient() {
    TClientStart start;
    start.Address = TextOf(FEditIP);
    start.UserName = TextOf(FEditClientUser);
    start.Password = TextOf(FEditClientPassword);
    start.Port = FSpinEditPort->value();
    FController.StartClient(start);
}

void TNetWindow::EndSession() {
    FController.EndSession();
}

void TNetWindow::ShowWindows() {
    FChat.show();
    show();
}

bool TNetWindow::SetCaption(const std::string& component, const std::string& text) {
    const QString caption = QString::fromStdString(text);
    if (component == "Caption") {
        setWindowTitle(caption);
        return true;
    }
    const QString name = QString::fromStdString(component);
    for (QWidget* page : {FTabSheet2, FTabSheet1, FTabSheet3}) {
        if (page->objectName() == name) {
            FPageControlCS->setTabText(FPageControlCS->indexOf(page), caption);
            return true;
        }
    }
    if (name == FButtonStandby->objectName()) {
        FButtonStandby->setText(caption);
        return true;
    }
    for (QLabel* label : FLabels) {
        if (label->objectName() == name) {
            label->setText(caption);
            return true;
        }
    }
    return false;
}

void TNetWindow::AddMessage(const std::string& line) {
    FChat.AddMessage(line);
}

void TNetWindow::ClearMessages() {
    FChat.ClearMessages();
}

void TNetWindow::ShowMemberList(const std::vector<std::string>& names) {
    FChat.ShowMemberList(names);
}

void TNetWindow::LockControls(bool locked) {
    for (QWidget* w : std::initializer_list<QWidget*>{FButtonConnect, FButtonStandby,
                                                      FEditServerUser, FEditServerPassword, FEditIP,
                                                      FEditClientUser, FEditClientPassword}) {
        w->setEnabled(!locked);
    }
    if (locked) {
        FTimer1.start();
    } else {
        FTimer1.stop();
    }
}

void TNetWindow::HideNetWindow() {
    hide();
}

} // namespace velmora
