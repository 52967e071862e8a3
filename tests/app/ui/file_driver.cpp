// The program as it opens files, telling on its output what it shows: "box
// TEXT" for every message box (answered Yes or OK), "document NAME" whenever a
// document window appears or its document's name changes, "title TEXT" when
// the main window's caption changes, and "ready" once the first activation
// ran. It closes its main window when the file named by VELMORA_CLOSE_FILE
// appears.
#include "app/ui/DrawWin.h"
#include "app/ui/Main.h"
#include "app/ui/Program.h"
#include "app/ui/VelmoraApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <map>

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class TTitleWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowTitleChange)
            Say("title " + static_cast<QWidget*>(watched)->windowTitle().toStdString());
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    return velmora::RunVelmora(argc, argv, [](velmora::TVelmoraApp& app) {
        velmora::TVLMain& main = app.MainWindow();
        main.installEventFilter(new TTitleWatcher(&main));
        const QString closeFile = qEnvironmentVariable("VELMORA_CLOSE_FILE");
        auto* poll = new QTimer(&main);
        auto names = std::make_shared<std::map<const void*, std::string>>();
        auto ready = std::make_shared<bool>(false);
        auto closing = std::make_shared<bool>(false);
        QObject::connect(poll, &QTimer::timeout, &main, [&main, names, ready, closing, closeFile] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Say("box " + box->text().toStdString());
                QAbstractButton* yes = box->button(QMessageBox::Yes);
                (yes ? yes : box->button(QMessageBox::Ok))->click();
                return;
            }
            for (velmora::TDrawWindow* w : main.DocumentWindows()) {
                const std::string& name = w->Session().FPaper.Name;
                std::string& known = (*names)[w];
                if (known != name) Say("document " + name);
                known = name;
            }
            if (!*ready && main.Logic().FirstActivationDone()) {
                *ready = true;
                Say("ready");
            }
            if (*ready && !*closing && !closeFile.isEmpty() && QFileInfo::exists(closeFile)) {
                *closing = true;
                // Not from inside this tick: the timer would not tick in the question.
                QTimer::singleShot(0, &main, [&main] { main.close(); });
            }
        });
        poll->start(20);
    });
}
