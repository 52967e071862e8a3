// The chat window: the session's status and chat lines, the members present
// and the chat input.
#pragma once

#include "net/NetSession.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace velmora {

class TChatWindow final : public QWidget {
public:
    static constexpr int DesignWidth = 302;
    static constexpr int DesignHeight = 107;
    static constexpr int MaxMessageLines = 10000;
    static constexpr int MaxChatChars = 200;

    explicit TChatWindow(TNetSession& session, QWidget* parent = nullptr);

    // One line; the oldest go once there are more than MaxMessageLines.
    void AddMessage(const std::string& line);
    void ClearMessages();
    void ShowMemberList(const std::vector<std::string>& names);
    // The caption of a component ("Caption" for the title), as the interface
    // texts give it; false for an unknown one.
    bool SetCaption(const std::string& component, const std::string& text);

    QPlainTextEdit* MemoMsg;  // status and chat lines
    QPlainTextEdit* MemoList; // the members present
    QLabel* LabelMessage;
    QLineEdit* EditText; // the chat input

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNetSession& FSession;

    void FormResize();
    void EditTextEnter();
};

} // namespace velmora
