/*
 * Builds the window from three tab pages and passes its input to the join controller, which
 * answers through INetView. A click gathers the edits into a start record for FController;
 * messages and member lists coming back go on to the chat window, while locking and hiding act on
 * this window. The timer drives the controller and runs from LockControls(true) until it is
 * unlocked or stopped. Names and canvas size are read from the store at construction and written
 * back at destruction.
 */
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
    // With this attribute off, no input method can compose text in the password edit.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    return edit;
}

QPushButton* NewButton(const char* name, const char* text, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The page starts without a parent; addTab later hands it to the tab widget, which then owns it.
QWidget* NewPage(const char* name) {
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    return page;
}

QGridLayout* GridOf(QWidget* page) {
    // The cast holds just for pages from NewPage, which installs a QGridLayout. A page with
    // another layout type must not be passed here.
    return static_cast<QGridLayout*>(page->layout());
}

std::string TextOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

} // namespace

// FController receives *this before FTimer1 and FLabels are constructed and while the edits are
// still null. Its constructor may therefore keep the view reference but must not call the view.
TNetWindow::TNetWindow(TNetSession& session, INetApplication& application, TChatWindow& chat,
                       INetWindowStore& store, TJoinController::TDriverFactory drivers,
                       const IClock& clock, TJoinController::TIdentitySource identity,
                       QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), PageControlCS(new QTabWidget(this)),
      TabSheet2(NewPage("TabSheet2")), TabSheet1(NewPage("TabSheet1")),
      TabSheet3(NewPage("TabSheet3")), FChat(chat), FStore(store),
      FController(session, application, *this, std::move(drivers), clock, std::move(identity)) {
    setObjectName(QStringLiteral("NetWindow"));
    setFixedSize(ClientWidth, ClientHeight);
    PageControlCS->setObjectName(QStringLiteral("PageControlCS"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControlCS);
    // The pages must be built before FormCreate runs, since it writes into their edits and spin
    // edits.
    BuildServerPage();
    BuildClientPage();
    BuildSettingsPage();
    // Captions come from the interface texts (SetCaption).
    PageControlCS->addTab(TabSheet2, QString());
    PageControlCS->addTab(TabSheet1, QString());
    PageControlCS->addTab(TabSheet3, QString());
    PageControlCS->setCurrentWidget(TabSheet2);
    FTimer1.setInterval(TimerMs);
    // The connection alone starts nothing: the timer stays idle until LockControls(true).
    QObject::connect(&FTimer1, &QTimer::timeout, this, [this] { FController.Timer1Timer(); });
    FormCreate();
}

TNetWindow::~TNetWindow() {
    // The edits can still be read here, because Qt deletes child widgets in the base class
    // destructor, after this body.
    FStore.Write(Values());
}

// Records the label in FLabels, where SetCaption looks it up by object name. Until then the label
// shows no text. The page owns the label; FLabels holds plain pointers.
QLabel* TNetWindow::NewLabel(const char* name, QWidget* page) {
    auto* label = new QLabel(page);
    label->setObjectName(QString::fromLatin1(name));
    FLabels.push_back(label);
    return label;
}

void TNetWindow::BuildServerPage() {
    QGridLayout* grid = GridOf(TabSheet2);
    EditServerUser = NewLimitedEdit("EditServerUser", MaxNameChars, {}, TabSheet2);
    // This default lasts until FormCreate, which overwrites it with the stored name even when that
    // is empty.
    EditServerUser->setText(QString::fromLatin1(DefaultServerUser));
    EditServerPassword = NewPasswordEdit("EditServerPassword", MaxNameChars, TabSheet2);
    ButtonStandby = NewButton("ButtonStandby", "", TabSheet2);
    grid->addWidget(NewLabel("LabelServerUser", TabSheet2), 0, 0);
    grid->addWidget(EditServerUser, 0, 1);
    grid->addWidget(NewLabel("LabelServerPassword", TabSheet2), 1, 0);
    grid->addWidget(EditServerPassword, 1, 1);
    // The button spans both rows, beside the user name and the password.
    grid->addWidget(ButtonStandby, 0, 2, 2, 1);
    QObject::connect(ButtonStandby, &QPushButton::clicked, this, [this] { ButtonStandbyClick(); });
}

void TNetWindow::BuildClientPage() {
    QGridLayout* grid = GridOf(TabSheet1);
    // 15 characters fit the longest dotted IPv4 address, such as 255.255.255.255. The set limits
    // characters and not the form, so 999.1 can be typed too.
    EditIP = NewLimitedEdit("EditIP", MaxAddressChars, QStringLiteral("0123456789."), TabSheet1);
    EditIP->setText(QStringLiteral("127.0.0.1"));
    EditClientUser = NewLimitedEdit("EditClientUser", MaxNameChars, {}, TabSheet1);
    EditClientUser->setText(QString::fromLatin1(DefaultClientUser));
    EditClientPassword = NewPasswordEdit("EditClientPassword", MaxNameChars, TabSheet1);
    // The one caption that is the same in both languages.
    ButtonConnect = NewButton("ButtonConnect", "接続", TabSheet1);
    grid->addWidget(NewLabel("LabelIP", TabSheet1), 0, 0);
    grid->addWidget(EditIP, 0, 1);
    // Spans columns 2 and 3, above the password label and its edit.
    grid->addWidget(ButtonConnect, 0, 2, 1, 2);
    grid->addWidget(NewLabel("LabelClientUser", TabSheet1), 1, 0);
    grid->addWidget(EditClientUser, 1, 1);
    grid->addWidget(NewLabel("LabelClientPassword", TabSheet1), 1, 2);
    grid->addWidget(EditClientPassword, 1, 3);
    QObject::connect(ButtonConnect, &QPushButton::clicked, this, [this] { ButtonConnectClick(); });
}

void TNetWindow::BuildSettingsPage() {
    QGridLayout* grid = GridOf(TabSheet3);
    // Width and height start at 600 and are then replaced by the stored values in FormCreate.
    // Port, members and layers are not part of Values(), so a new window begins again with 9001, 3
    // and 2.
    SpinEditNetWidth =
        new TSpinEdit("SpinEditNetWidth", MinNetCanvasSide, MaxNetCanvasSide, 600, TabSheet3);
    SpinEditNetHeight =
        new TSpinEdit("SpinEditNetHeight", MinNetCanvasSide, MaxNetCanvasSide, 600, TabSheet3);
    // Hosting and joining share this port: StartServer and StartClient both read it.
    SpinEditPort = new TSpinEdit("SpinEditPort", 0, 65535, 9001, TabSheet3);
    SpinEditMaxMember =
        new TSpinEdit("SpinEditMaxMember", MinSessionMembers, MaxSessionMembers, 3, TabSheet3);
    SpinEditLayer =
        new TSpinEdit("SpinEditLayer", MinLayersPerMember, MaxLayersPerMember, 2, TabSheet3);
    grid->addWidget(NewLabel("LabelNetWidth", TabSheet3), 0, 0);
    grid->addWidget(SpinEditNetWidth, 0, 1);
    grid->addWidget(NewLabel("LabelNetHeight", TabSheet3), 0, 2);
    grid->addWidget(SpinEditNetHeight, 0, 3);
    grid->addWidget(NewLabel("LabelPort", TabSheet3), 0, 4);
    grid->addWidget(SpinEditPort, 0, 5);
    grid->addWidget(NewLabel("LabelMan", TabSheet3), 1, 0);
    grid->addWidget(SpinEditMaxMember, 1, 1);
    grid->addWidget(NewLabel("LabelLayer", TabSheet3), 1, 2);
    grid->addWidget(SpinEditLayer, 1, 3);
}

void TNetWindow::FormCreate() {
    // The position derives from the chat window's geometry at this moment, so the chat window
    // should be placed before this one is constructed. Later moves of it are not followed.
    const QRect chat = FChat.geometry();
    const TWindowOrigin at = NetWindowOrigin({chat.left(), chat.top()}, chat.height());
    move(at.Left, at.Top);
    const TNetWindowValues values = FStore.Read();
    EditIP->setText(QString::fromStdString(values.NetIP));
    EditClientUser->setText(QString::fromStdString(values.NetClientUser));
    EditServerUser->setText(QString::fromStdString(values.NetServerUser));
    // setValue clamps to the spin edit's range, so a stored size out of range comes back as the
    // nearest limit, and the destructor writes that limit to the store.
    SpinEditNetWidth->setValue(values.NetWidth);
    SpinEditNetHeight->setValue(values.NetHeight);
}

// Passwords are left out, so they do not reach the store through this record.
TNetWindowValues TNetWindow::Values() const {
    TNetWindowValues values;
    values.NetIP = TextOf(EditIP);
    values.NetClientUser = TextOf(EditClientUser);
    values.NetServerUser = TextOf(EditServerUser);
    values.NetWidth = SpinEditNetWidth->value();
    values.NetHeight = SpinEditNetHeight->value();
    return values;
}

void TNetWindow::ButtonStandbyClick() {
    FChat.show();
    // Hidden before the start, so that a failed start can bring the window back with show() as the
    // last step.
    hide();
    // A host that could not start leaves this window to try again.
    if (!StartServer()) show();
}

void TNetWindow::ButtonConnectClick() {
    FChat.show();
    // Unlike hosting, joining leaves this window visible; HideNetWindow is the view call that
    // hides it.
    StartClient();
}

bool TNetWindow::StartServer() {
    TServerStart start;
    start.UserName = TextOf(EditServerUser);
    start.Password = TextOf(EditServerPassword);
    start.Port = SpinEditPort->value();
    start.Width = SpinEditNetWidth->value();
    start.Height = SpinEditNetHeight->value();
    start.MaxMembers = SpinEditMaxMember->value();
    start.LayersPerMember = SpinEditLayer->value();
    return FController.StartServer(start);
}

void TNetWindow::StartClient() {
    TClientStart start;
    start.Address = TextOf(EditIP);
    start.UserName = TextOf(EditClientUser);
    start.Password = TextOf(EditClientPassword);
    start.Port = SpinEditPort->value();
    FController.StartClient(start);
}

void TNetWindow::EndSession() {
    FController.EndSession();
}

void TNetWindow::ShowWindows() {
    FChat.show();
    show();
}

// Looks for the name among the title, the pages, the standby button and the labels, in that order,
// and stops at the first match. "TabSheet2" sets the text of the first tab, while "ButtonConnect"
// returns false because that button keeps its fixed caption.
bool TNetWindow::SetCaption(const std::string& component, const std::string& text) {
    const QString caption = QString::fromStdString(text);
    if (component == "Caption") {
        setWindowTitle(caption);
        return true;
    }
    const QString name = QString::fromStdString(component);
    for (QWidget* page : {TabSheet2, TabSheet1, TabSheet3}) {
        if (page->objectName() == name) {
            // The tab is found through its page, so the order of the addTab calls can change
            // without touching this code.
            PageControlCS->setTabText(PageControlCS->indexOf(page), caption);
            return true;
        }
    }
    if (name == ButtonStandby->objectName()) {
        ButtonStandby->setText(caption);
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

// Locks the inputs for hosting and joining together with both buttons; the spin edits on the
// settings page stay enabled. Locking also starts the timer and unlocking stops it. StopTimer1 can
// end the ticks while the controls stay locked.
void TNetWindow::LockControls(bool locked) {
    // The list type is spelled out because the pointers have different classes, from which no
    // common element type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{ButtonConnect, ButtonStandby, EditServerUser,
                                                      EditServerPassword, EditIP, EditClientUser,
                                                      EditClientPassword}) {
        w->setEnabled(!locked);
    }
    if (locked) {
        // Calling start() on a running timer begins its 250 ms interval anew.
        FTimer1.start();
    } else {
        FTimer1.stop();
    }
}

void TNetWindow::HideNetWindow() {
    hide();
}

} // namespace velmora
