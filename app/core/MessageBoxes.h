// The four kinds of message box the program shows, behind one interface so that
// tests answer them without a window.
#pragma once

#include <string>

namespace velmora {

enum class TBoxKind {
    Error,       // error icon, OK
    Information, // information icon, OK
    Warning,     // warning icon, one button (OK, or Yes where a box asks for it)
    Question,    // Yes and No; only Yes goes on
};

struct TMessageBox {
    TBoxKind Kind = TBoxKind::Information;
    std::string Text;
    // Empty: the application title.
    std::string Caption;
    // A warning whose one button reads Yes instead of OK.
    bool YesButton = false;
};

class IMessageBoxes {
public:
    virtual ~IMessageBoxes() = default;

    // Shows the box modally; true when it was answered with OK or Yes.
    virtual bool Show(const TMessageBox& box) = 0;

    void Error(const std::string& text) { Show({TBoxKind::Error, text, {}, false}); }
    void Information(const std::string& text) { Show({TBoxKind::Information, text, {}, false}); }
    void Warning(const std::string& text, const std::string& caption = {}, bool yesButton = false) {
        Show({TBoxKind::Warning, text, caption, yesButton});
    }
    bool Question(const std::string& text) { return Show({TBoxKind::Question, text, {}, false}); }
};

} // namespace velmora
