// The program as one copy of a multi-process network session test: the real
// application with its network session, and this driver. It reads
// commands, one a line, on its input and answers on its output:
//   host PORT MAXMEMBERS LAYERS WIDTH HEIGHT   hosts through the network window
//   join PORT NAME                             joins 127.0.0.1 through it
//   draw STROKES SEED   scripted strokes of every brush kind through the pen road,
//                       with fills, clears and undos, on the own layers; "drawn N"
//                       with N the strokes recorded whole
//   report              "report PHASE MEMBER SENT" and, per recorder,
//                       " SIZE:READ:OPEN:WAITING"
//   layers              "layers" and per layer " UNDOS:OPACITY:MAGENTA:DIGEST",
//                       MAGENTA the count of pixels of $FF00FF
//   bmp PATH            the composite as BMP; "bmp same" when a full recomposite
//                       gives the same pixels, else "bmp differs"
//   close PATH          closes the network document window, answering its save
//                       offer with PATH
//   savepath PATH       the answer to the next save offers
//   quit                closes the main window
// "closed" tells that the network document window went, for any reason. Every
// message box is answered Yes or OK and told as "box TEXT"; a save dialog is
// given the path of the last close or savepath and told as "dialog PATH".
#include "app/core/LayerEdits.h"
#include "app/ui/CanvasWidget.h"
#include "app/ui/DrawWin.h"
#include "app/ui/Main.h"
#include "app/ui/MainRules.h"
#include "app/ui/NetApp.h"
#include "app/ui/NetExchangeLink.h"
#include "app/ui/Program.h"
#include "app/ui/VelmoraApp.h"
#include "engine/Paper.h"
#include "engine/Stroke.h"
#include "net/ui/NetControls.h"
#include "net/ui/NetWin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace velmora;

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// FNV-1a over the layer's pixels.
uint64_t Digest(const TPaper& paper, int32_t layer) {
    uint64_t h = 1469598103934665603ull;
    const TBlockImage& image = paper.Layers->GetLayer(layer)->Image;
    for (int32_t y = 0; y < paper.GetHeight(); ++y)
        for (int32_t x = 0; x < paper.GetWidth(); ++x) {
            h ^= image.GetPixel(x, y) & 0xFFFFFFu;
            h *= 1099511628211ull;
        }
    return h;
}

constexpr uint32_t Magenta = 0xFF00FF;

int64_t Count(const TPaper& paper, int32_t layer, uint32_t colour) {
    int64_t n = 0;
    const TBlockImage& image = paper.Layers->GetLayer(layer)->Image;
    for (int32_t y = 0; y < paper.GetHeight(); ++y)
        for (int32_t x = 0; x < paper.GetWidth(); ++x)
            n += (image.GetPixel(x, y) & 0xFFFFFFu) == colour;
    return n;
}

std::vector<uint32_t> Pixels(const TPaper& paper) {
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < paper.Composite.Height; ++y)
        for (int32_t x = 0; x < paper.Composite.Width; ++x)
            all.push_back(paper.Composite.GetPixel(x, y));
    return all;
}

// One copy's scripted drawing on its own layers, a mouse event at a time.
class TDrawing {
public:
    static constexpr int PointsPerStroke = 10;

    TDrawing(TVelmoraApp& app, TDrawWindow& window, int32_t strokes, int32_t seed,
             int32_t layersPerMember)
        : FApp(app), FWindow(&window), FStrokes(strokes), FSeed(seed), FLayers(layersPerMember) {}

    bool Done() const { return FStroke >= FStrokes || FWindow.isNull(); }
    // The strokes that went into the own recorder whole.
    int32_t Recorded() const { return FRecorded; }

    void Step() {
        if (Done()) return;
        TDocSession& session = FWindow->Session();
        TPaper& paper = session.FPaper;
        QWidget* canvas = FWindow->FormCanvas;
        if (FPoint == 0) {
            if (!session.MayRecordEdit()) return;
            const int32_t layer = paper.MemberIndex * FLayers + FStroke % FLayers;
            if (paper.Layers->GetActiveIndex() != layer) {
                TLayerEdits(session, FLayers).Select(layer);
                FApp.MainWindow().DrawLayerList();
            }
            TStroke& brush = FApp.Stroke();
            brush.SetKind(uint8_t(FStroke % BrushKindCount));
            brush.SetColor(0x1F2F3Fu * uint32_t(FSeed + 1) + uint32_t(FStroke) * 0x0A0C0Eu);
            brush.SetWidth(2.0f + float(FStroke % 5));
            FSizeBefore = session.OwnPacket().Stream.Size;
            QTest::mousePress(canvas, Qt::LeftButton, {}, Client(0));
        }
        QMouseEvent move(QEvent::MouseMove, QPointF(Client(FPoint)),
                         canvas->mapToGlobal(QPointF(Client(FPoint))), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(canvas, &move);
        if (++FPoint < PointsPerStroke) return;
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, Client(PointsPerStroke - 1));
        const TEventPacket& own = session.OwnPacket();
        if (!own.StrokeOpen && own.Stream.Size - FSizeBefore >= StrokeHeaderSize) ++FRecorded;
        FPoint = 0;
        Extras();
        ++FStroke;
    }

private:
    TVelmoraApp& FApp;
    QPointer<TDrawWindow> FWindow;
    int32_t FStrokes, FSeed, FLayers;
    int32_t FStroke = 0;
    int32_t FPoint = 0;
    int32_t FRecorded = 0;
    int32_t FSizeBefore = 0;
    // A stroke event's fixed part.
    static constexpr int32_t StrokeHeaderSize = 27;

    QPoint Client(int32_t i) const {
        const TPaper& paper = FWindow->Session().FPaper;
        const int32_t w = paper.GetWidth(), h = paper.GetHeight();
        int32_t x = (7 + 13 * FStroke + 5 * i + 31 * FSeed) % (w - 10) + 5;
        int32_t y = (11 + 7 * FStroke + 4 * i * (FStroke % 3 + 1) + 17 * FSeed) % (h - 10) + 5;
        paper.View.ImageToScreen(FWindow->FormCanvas->width(), FWindow->FormCanvas->height(), x, y);
        return {x, y};
    }

    void Key(int key) {
        if (TMainRules* rules = FApp.Rules())
            rules->Shortcuts().HandleShortcutKey(KeyPressOf(key, false, false, false, false));
    }

    void Extras() {
        TDocSession& session = FWindow->Session();
        const int32_t s = FStroke;
        if (s % 3 == 1) {
            const int32_t x = (s * 17 + FSeed * 29) % (session.FPaper.GetWidth() - 30);
            if (const auto box =
                    session.FillRect(x, 10 + s % 40, x + 25, 40 + s % 40, 0x306090u + uint32_t(s)))
                FWindow->RecompositeRect(box->X, box->Y, box->W, box->H);
        }
        if (s % 4 == 3) FApp.MainWindow().Commands().Run("UndoItem");
        if (s % 25 == 12) Key(Qt::Key_Delete);
        if (s % 50 == 30) {
            FApp.Stroke().SetColor(0xF0E8D0u + uint32_t(FSeed));
            Key(Qt::Key_Insert);
        }
    }
};

class TSessionRig final : public QObject {
public:
    TSessionRig(TVelmoraApp& app, QObject& owner)
        : QObject(&owner), FApp(app), FSession(app.Net()->Session()), FNet(app.Net()->NetWindow()),
          FLink(*app.NetExchange()), FInput(STDIN_FILENO, QSocketNotifier::Read) {
        connect(&FInput, &QSocketNotifier::activated, this, [this] { ReadInput(); });
        connect(&FPoll, &QTimer::timeout, this, [this] { Poll(); });
        FPoll.start(2);
    }

private:
    TVelmoraApp& FApp;
    TNetSession& FSession;
    TNetWindow& FNet;
    TNetExchangeLink& FLink;
    QSocketNotifier FInput;
    QTimer FPoll;
    std::string FPending;
    std::unique_ptr<TDrawing> FDrawing;
    QString FSavePath;
    // A network document window was there at the last poll.
    bool FShown = false;

    void ReadInput() {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            FInput.setEnabled(false);
            return;
        }
        FPending.append(buffer, size_t(n));
        size_t end = 0;
        while ((end = FPending.find('\n')) != std::string::npos) {
            const std::string line = FPending.substr(0, end);
            FPending.erase(0, end + 1);
            // Not from inside the notifier: a command may open a modal box.
            QTimer::singleShot(0, this, [this, line] { Command(line); });
        }
    }

    void Command(const std::string& line) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        TVLMain& main = FApp.MainWindow();
        if (verb == "host") {
            int port = 0, members = 0, layers = 0, width = 0, height = 0;
            in >> port >> members >> layers >> width >> height;
            FNet.EditServerUser->setText(QStringLiteral("HOST"));
            FNet.EditServerPassword->setText(QStringLiteral("pw"));
            FNet.SpinEditPort->setValue(port);
            FNet.SpinEditMaxMember->setValue(members);
            FNet.SpinEditLayer->setValue(layers);
            FNet.SpinEditNetWidth->setValue(width);
            FNet.SpinEditNetHeight->setValue(height);
            FNet.ButtonStandbyClick();
        } else if (verb == "join") {
            int port = 0;
            std::string name;
            in >> port >> name;
            FNet.EditIP->setText(QStringLiteral("127.0.0.1"));
            FNet.EditClientUser->setText(QString::fromStdString(name));
            FNet.EditClientPassword->setText(QStringLiteral("pw"));
            FNet.SpinEditPort->setValue(port);
            FNet.ButtonConnectClick();
        } else if (verb == "draw") {
            int strokes = 0, seed = 0;
            in >> strokes >> seed;
            TDrawWindow* window = FLink.NetworkWindow();
            if (window == nullptr) return Say("error no network document");
            main.activateWindow();
            FDrawing =
                std::make_unique<TDrawing>(FApp, *window, strokes, seed, FSession.LayersPerMember);
        } else if (verb == "report") {
            Report();
        } else if (verb == "layers") {
            TDrawWindow* window = FLink.NetworkWindow();
            if (window == nullptr) return Say("error no network document");
            const TPaper& paper = window->Session().FPaper;
            std::string text = "layers";
            for (int32_t i = 0; i < paper.Layers->GetCount(); ++i)
                text += " " + std::to_string(paper.Layers->GetLayer(i)->GetUndoCount()) + ":" +
                        std::to_string(paper.Layers->GetOpacity(i)) + ":" +
                        std::to_string(Count(paper, i, Magenta)) + ":" +
                        std::to_string(Digest(paper, i));
            Say(text);
        } else if (verb == "bmp") {
            std::string path;
            in >> path;
            TDrawWindow* window = FLink.NetworkWindow();
            if (window == nullptr) return Say("error no network document");
            TPaper& paper = window->Session().FPaper;
            if (!paper.Composite.SaveToBMP(path)) return Say("error bmp");
            const std::vector<uint32_t> kept = Pixels(paper);
            paper.Recomposite();
            Say(Pixels(paper) == kept ? "bmp same" : "bmp differs");
        } else if (verb == "close") {
            std::string path;
            in >> path;
            FSavePath = QString::fromStdString(path);
            TDrawWindow* window = FLink.NetworkWindow();
            if (window == nullptr) return Say("error no network document");
            window->close();
        } else if (verb == "savepath") {
            std::string path;
            in >> path;
            FSavePath = QString::fromStdString(path);
        } else if (verb == "quit") {
            main.close();
        } else {
            Say("error unknown command " + verb);
        }
    }

    void Report() {
        std::string text = "report " + std::to_string(FSession.Phase);
        TDrawWindow* window = FLink.NetworkWindow();
        if (window == nullptr) return Say(text + " none");
        const TDocSession& doc = window->Session();
        text +=
            " " + std::to_string(doc.FPaper.MemberIndex) + " " + std::to_string(FSession.SentBytes);
        const TMySocket* socket = FSession.Socket.get();
        for (int32_t i = 0; i < RecorderCount; ++i) {
            const TEventPacket& p = doc.FPackets[size_t(i)];
            const int32_t waiting = socket != nullptr ? socket->MemberDataSize(i) : 0;
            text += " " + std::to_string(p.Stream.Size) + ":" + std::to_string(p.Stream.ReadPos) +
                    ":" + std::to_string(p.StrokeOpen ? 1 : 0) + ":" +
                    std::to_string(waiting > 0 ? waiting : 0);
        }
        Say(text);
    }

    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Say("box " + box->text().toStdString());
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            (yes ? yes : box->button(QMessageBox::Ok))->click();
            return;
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            Say("dialog " + FSavePath.toStdString());
            if (FSavePath.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(FSavePath);
                // QFileDialog's own accept, which takes the selected file.
                static_cast<QDialog*>(dialog)->accept();
            }
            return;
        }
        if (modal != nullptr) return;
        if (FDrawing) {
            FDrawing->Step();
            if (FDrawing->Done()) {
                Say("drawn " + std::to_string(FDrawing->Recorded()));
                FDrawing.reset();
            }
        }
        const bool shown = FLink.NetworkWindow() != nullptr || FLink.Closing();
        if (FShown && !shown) Say("closed");
        FShown = shown;
    }
};

} // namespace

int main(int argc, char** argv) {
    return RunVelmora(argc, argv, [](TVelmoraApp& app) {
        TVLMain& main = app.MainWindow();
        new TSessionRig(app, main);
        auto* poll = new QTimer(&main);
        QObject::connect(poll, &QTimer::timeout, &main, [poll, &main] {
            if (!main.Logic().FirstActivationDone()) return;
            poll->stop();
            Say("ready");
        });
        poll->start(10);
    });
}
