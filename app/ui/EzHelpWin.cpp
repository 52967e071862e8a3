/*
 * Builds a fixed-size dialog with one tab holding a read-only text, and fills it from the current
 * language. The same two functions fill the title and the page at construction and whenever their
 * hooks fire, so a language change needs no new window. The first showing centres it.
 */
#include "app/ui/EzHelpWin.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

void ApplyTitle(TEzHelpWindow& window, const TLocalize& texts) {
    window.setWindowTitle(QString::fromUtf8(texts.Caption(TCaptionId::EzHelpCaption)));
}

// The tab is looked up by its widget, so TabSheet1 must have been added to PageControl1 before.
// Clearing first keeps a second call from appending the new lines to the old ones.
void ApplyPage(TEzHelpWindow& window, const TLocalize& texts) {
    window.PageControl1->setTabText(window.PageControl1->indexOf(window.TabSheet1),
                                    QString::fromUtf8(texts.Caption(TCaptionId::EzHelpTabSheet1)));
    window.Memo1->clear();
    for (const std::string& line : texts.EzHelpLines())
        window.Memo1->appendPlainText(QString::fromStdString(line));
}

} // namespace

TEzHelpWindow::TEzHelpWindow(TLocalize& texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("EzHelpWindow"));
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFixedSize(ClientWidth, ClientHeight);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    Memo1 = new QPlainTextEdit(TabSheet1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setAttribute(Qt::WA_InputMethodEnabled, false);

    auto* page = new QVBoxLayout(TabSheet1);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(Memo1);
    // Added without a name, which ApplyPage supplies below.
    PageControl1->addTab(TabSheet1, QString());
    auto* client = new QVBoxLayout(this);
    client->setContentsMargins(0, 0, 0, 0);
    client->addWidget(PageControl1);

    ApplyTitle(*this, texts);
    ApplyPage(*this, texts);
    FTitleHook = texts.AddHook(TTextSection::EzHelpTitle,
                               [this](const TLocalize& t, auto) { ApplyTitle(*this, t); });
    FPageHook = texts.AddHook(TTextSection::EzHelpPage,
                              [this](const TLocalize& t, auto) { ApplyPage(*this, t); });
}

TEzHelpWindow::~TEzHelpWindow() = default;

void TEzHelpWindow::showEvent(QShowEvent* event) {
    // Centred only once, so later showings leave the window where the user put it.
    if (!FCentred) {
        FCentred = true;
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen the window keeps its place, and centring is not tried again.
        if (screen != nullptr) {
            QRect frame = frameGeometry();
            // Uses the full screen, not the area left free by task bars. On a screen of 1920 by
            // 1080 at the origin, a frame of 363 by 427 lands at 778, 326.
            frame.moveCenter(screen->geometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

} // namespace velmora
