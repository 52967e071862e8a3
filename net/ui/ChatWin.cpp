/*
 * Shows the chat lines and the members present, and passes typed text to the session. Incoming
 * lines and names go through PlainLine, so each takes exactly one line in its memo. Enter in the
 * input is caught by the event filter, sent by SendChatLine and echoed through AddMessage.
 * TChatLayout decides every position as well as the smallest size, and FormResize applies it after
 * each size change.
 */
#include "net/ui/ChatWin.h"

#include "net/ChatLayout.h"
#include "net/JoinController.h"
#include "net/ui/NetControls.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>

namespace velmora {

namespace {

QPlainTextEdit* NewMemo(const char* name, QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    // Without this the memo would keep undo steps for text that is only ever set by code.
    memo->setUndoRedoEnabled(false);
    return memo;
}

// A line shows as plain text on one line of the memo.
QString PlainLine(const std::string& line) {
    QString text = QString::fromStdString(line);
    for (QChar& c : text) {
        // A line break inside a message or name would start a new line and could pass for a
        // separate entry; a name holding a newline between a and b shows as a?b.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = QLatin1Char('?');
        }
    }
    return text;
}

} // namespace

TChatWindow::TChatWindow(TNetSession& session, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), MemoMsg(NewMemo("MemoMsg", this)),
      MemoList(NewMemo("MemoList", this)), LabelMessage(new QLabel(this)),
      EditText(NewLimitedEdit("EditText", MaxChatChars, {}, this)), FSession(session) {
    setObjectName(QStringLiteral("ChatWindow"));
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMsg->setMaximumBlockCount(MaxMessageLines);
    MemoList->setLineWrapMode(QPlainTextEdit::NoWrap);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    EditText->installEventFilter(this);
    setMinimumSize(TChatLayout::MinWidth, TChatLayout::MinHeight);
    resize(DesignWidth, DesignHeight);
    // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
    // asked for here.
    FormResize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        const TWindowOrigin at =
            ChatWindowOrigin(work.width(), work.height(), DesignWidth, DesignHeight);
        // The origin is computed from the size of the work area alone, so its left and top are
        // added for screens where it does not start at zero.
        move(work.left() + at.Left, work.top() + at.Top);
    }
}

void TChatWindow::AddMessage(const std::string& line) {
    MemoMsg->appendPlainText(PlainLine(line));
}

void TChatWindow::ClearMessages() {
    MemoMsg->clear();
}

void TChatWindow::ShowMemberList(const std::vector<std::string>& names) {
    QStringList lines;
    for (const std::string& name : names) lines.append(PlainLine(name));
    MemoList->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TChatWindow::SetCaption(const std::string& component, const std::string& text) {
    const QString caption = QString::fromStdString(text);
    if (component == "Caption") {
        setWindowTitle(caption);
    } else if (component == "LabelMessage") {
        LabelMessage->setText(caption);
    } else {
        return false;
    }
    return true;
}

void TChatWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TChatWindow::FormResize() {
    const TChatLayout l = TChatLayout::For(width(), height());
    if (l.ClientWidth != width() || l.ClientHeight != height()) {
        // The resize brings a new resizeEvent and with it another FormResize, which places the
        // controls. TChatLayout::For must therefore accept its own result unchanged, or the two
        // would keep calling each other.
        resize(l.ClientWidth, l.ClientHeight);
        return;
    }
    MemoMsg->setGeometry(l.MemoMsg.Left, l.MemoMsg.Top, l.MemoMsg.Width, l.MemoMsg.Height);
    MemoList->setGeometry(l.MemoList.Left, l.MemoList.Top, l.MemoList.Width, l.MemoList.Height);
    LabelMessage->adjustSize();
    LabelMessage->move(l.LabelLeft, l.LabelTop);
    EditText->setGeometry(l.EditLeft, l.EditTop, l.EditWidth, EditText->sizeHint().height());
}

bool TChatWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main key as Key_Return and the keypad one as Key_Enter. Returning true
        // keeps the press from the edit itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditTextEnter();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TChatWindow::EditTextEnter() {
    // Nothing is echoed when SendChatLine gives no line, but the input is emptied in either case.
    if (const auto line = SendChatLine(FSession, EditText->text().toStdString())) {
        AddMessage(*line);
    }
    EditText->clear();
}

} // namespace velmora
