// The program as a first copy that tells on its output what happens to it:
// "ready" once its first activation ran (then it minimises itself), "open
// PATH" for every file it is asked to open, "title TEXT" when its caption
// changes, "raised" when it comes back from minimised, and at start
// "SIGXFSZ ignored" when a write past a file-size limit cannot end it.
#include "app/ui/Main.h"
#include "app/ui/Program.h"
#include "app/ui/VelmoraApp.h"

#include <QEvent>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <csignal>
#include <cstdio>

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class TWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            if ((change->oldState() & Qt::WindowMinimized) && !window->isMinimized()) Say("raised");
        } else if (event->type() == QEvent::WindowTitleChange) {
            Say("title " + window->windowTitle().toStdString());
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    return velmora::RunVelmora(argc, argv, [](velmora::TVelmoraApp& app) {
        struct sigaction action {};
        if (sigaction(SIGXFSZ, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            Say("SIGXFSZ ignored");
        app.FileOpener = [](const std::string& path) {
            Say("open " + path);
            return false;
        };
        velmora::TVLMain& main = app.MainWindow();
        main.installEventFilter(new TWatcher(&main));
        auto* poll = new QTimer(&main);
        QObject::connect(poll, &QTimer::timeout, &main, [poll, &main] {
            if (!main.Logic().FirstActivationDone()) return;
            poll->stop();
            main.showMinimized();
            Say("ready");
        });
        poll->start(10);
    });
}
