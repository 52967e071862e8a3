// The program as a copy the lobby launches, with its own network and chat
// windows on real sockets. It tells on its output "ready" once its first
// activation ran, "phase N" when the session's phase changes, "document W H
// layers N own M active A" when a shared document is in the session and
// "document closed" when it is no more, "chat TEXT" for each line its chat
// window gains and "notice $60N" for each notice it posts to the lobby
// (delivered or dropped). A line "chat TEXT" on its input sends TEXT as the
// chat window's Enter does; "close" destroys the shared document window, as
// its close does once the question is answered. Every dialog or box that
// comes up modally is cancelled.
#include "app/ui/DrawWin.h"
#include "app/ui/LobbyNotices.h"
#include "app/ui/Main.h"
#include "app/ui/NetApp.h"
#include "app/ui/Program.h"
#include "app/ui/VelmoraApp.h"
#include "engine/Paper.h"
#include "net/ui/ChatWin.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTimer>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace velmora;

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Watches the session and the chat window and tells what changed.
class TReporter final : public QObject {
public:
    TReporter(TVelmoraApp& app, TVLMain& main) : QObject(&main), FApp(app), FMain(main) {
        connect(&app.LobbyNotices(), &TLobbyNoticePoster::Settled, this,
                [](uint32_t message, bool) {
                    char text[16];
                    std::snprintf(text, sizeof text, "$%03X", message);
                    Say(std::string("notice ") + text);
                });
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] { Poll(); });
        poll->start(10);
        auto* dismiss = new QTimer(this);
        connect(dismiss, &QTimer::timeout, this, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        dismiss->start(20);
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input, &QSocketNotifier::activated, this, [this, input] {
            if (!ReadCommand()) input->setEnabled(false);
        });
    }

private:
    void Poll() {
        if (!FReady && FMain.Logic().FirstActivationDone()) {
            FReady = true;
            Say("ready");
        }
        TNetApp& net = *FApp.Net();
        if (net.Session().Phase != FPhase) {
            FPhase = net.Session().Phase;
            Say("phase " + std::to_string(FPhase));
        }
        INetDocument* document = net.NetworkDocument();
        if (document != nullptr && document != FDocument && document->Paper().HasCanvas()) {
            const TPaper& paper = document->Paper();
            Say("document " + std::to_string(paper.GetWidth()) + " " +
                std::to_string(paper.GetHeight()) + " layers " +
                std::to_string(paper.Layers->GetCount()) + " own " +
                std::to_string(paper.MemberIndex) + " active " +
                std::to_string(paper.Layers->GetActiveIndex()));
        }
        if (document == nullptr && FDocument != nullptr) Say("document closed");
        FDocument = document;
        const QPlainTextEdit& memo = *net.ChatWindow().MemoMsg;
        const int lines = memo.blockCount();
        if (lines < FChatLines) FChatLines = 0;
        for (; FChatLines < lines; ++FChatLines) {
            const QString text = memo.document()->findBlockByNumber(FChatLines).text();
            // A memo cleared to start a session keeps one empty line.
            if (!text.isEmpty()) Say("chat " + text.toStdString());
        }
    }

    // False at the end of the input.
    bool ReadCommand() {
        char buffer[512];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return false;
        FInput.append(buffer, size_t(n));
        size_t end;
        while ((end = FInput.find('\n')) != std::string::npos) {
            const std::string line = FInput.substr(0, end);
            FInput.erase(0, end + 1);
            if (line.rfind("chat ", 0) == 0) {
                QLineEdit& edit = *FApp.Net()->ChatWindow().EditText;
                edit.setText(QString::fromStdString(line.substr(5)));
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(&edit, &enter);
            } else if (line == "close") {
                for (TDrawWindow* window : FMain.DocumentWindows())
                    if (window->Session().FPaper.NetState == nsNetworking) delete window;
            }
        }
        return true;
    }

    TVelmoraApp& FApp;
    TVLMain& FMain;
    bool FReady = false;
    int32_t FPhase = npOff;
    INetDocument* FDocument = nullptr;
    int FChatLines = 0;
    std::string FInput;
};

} // namespace

int main(int argc, char** argv) {
    return RunVelmora(argc, argv, [](TVelmoraApp& app) { new TReporter(app, app.MainWindow()); });
}
