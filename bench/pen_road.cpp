// The pen road through a real document window under the offscreen platform
// against the engine's own stroke road on the same samples: mouse moves at
// pressure 1 and tablet moves at the samples' pressures, pen widths 5 and 40,
// 24 layers of 2048 x 2048. Points per second of both; the ratios come last.
#include "BenchDrawing.h"

#include "app/core/FakeMessageBoxes.h"
#include "app/ui/CanvasWidget.h"
#include "app/ui/ColorWin.h"
#include "app/ui/DrawWin.h"
#include "app/ui/LayerWin.h"
#include "app/ui/Main.h"
#include "app/ui/PenWin2.h"
#include "app/ui/PreviewWin.h"
#include "app/ui/ToolsWin.h"
#include "app/ui/VelmoraApp.h"
#include "engine/Stroke.h"
#include "platform/Clock.h"
#include "platform/FakeScreen.h"
#include "platform/FakeSettings.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>
#include <qpa/qwindowsysteminterface_p.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::bench;

namespace {

// Both the registration and the ratio table loop over these widths, so a width added here appears
// in both.
const int32_t Widths[] = {5, 40};
// The strokes stay in the part of the picture that the window shows on the
// offscreen screen, whose pen events outside it are dropped.
constexpr int32_t RegionWidth = 640;
constexpr int32_t RegionHeight = 440;

// The whole program with one document window on a 24-layer picture.
class TProgram {
public:
    // Builds the application, places its windows, fills the layers and makes the samples, in that
    // order: the samples need the canvas region and the untimed first pass needs the layers. A
    // QApplication must exist before.
    TProgram()
        : FServices{FSettings,
                    FBoxes,
                    SystemClock(),
                    FScreen,
                    FDir.path().toStdString(),
                    "/opt/velmora/velmora",
                    "/opt/velmora",
                    {},
                    {}} {
        // Tells Qt that the platform makes no mouse events from the pen, which leaves Qt free to
        // make them itself for tablet events that nobody accepts.
        QWindowSystemInterfacePrivate::TabletEvent::setPlatformSynthesizesMouse(false);
        // Parented to qApp, which deletes it. The pressure capability is declared because the
        // tablet road sends a pressure with each event.
        FStylus = new QPointingDevice(
            "stylus", 4711, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3,
            QString(), QPointingDeviceUniqueId(), qApp);
        QWindowSystemInterface::registerInputDevice(FStylus);
        App = std::make_unique<TVelmoraApp>(FServices);
        App->CreateWindows();
        TVLMain& main = App->MainWindow();
        main.show();
        // At most 100 rounds, so a window that is never activated can't hang the benchmark; the
        // setup goes on either way.
        for (int i = 0; i < 100 && !main.Logic().FirstActivationDone(); ++i)
            QCoreApplication::processEvents();
        Window = main.CreateChild("bench");
        // The tool windows as at a start, out of the strokes' way.
        App->ShowToolWindows();
        const std::vector<QWidget*> tools{&App->ToolsWindow(), &App->PenWindow(),
                                          &App->ColorWindow(), &App->LayerWindow(),
                                          &App->PreviewWindow()};
        for (std::size_t i = 0; i < tools.size(); ++i)
            tools[i]->move(RegionWidth + 200, int(i) * 150);
        main.move(0, 0);
        Window->move(0, 0);
        // Grows the window by what the canvas lacks, so that the canvas, not the window, gets the
        // region's size. A 700 x 500 window around a 600 x 400 canvas becomes 740 x 540 around 640
        // x 440.
        Window->resize(Window->size() + QSize(RegionWidth, RegionHeight) - Canvas()->size());
        QCoreApplication::processEvents();
        TPaper& paper = Paper();
        paper.NewCanvas("bench", Side, Side);
        // Starts at 1 because the new canvas brings the first layer itself.
        for (int32_t i = 1; i < LayerCount; ++i) paper.Layers->AddLayer(ModeMultiply);
        TTC noise(Side, Side);
        for (int32_t i = 0; i < LayerCount; ++i) {
            // A seed of its own for each layer makes the layers differ from each other but stay
            // the same from run to run.
            TRandom random(1000 + uint64_t(i));
            FillNoise(noise, random, 232, 255);
            paper.Layers->GetImage(i)->LoadFromTTC(noise);
        }
        paper.Layers->SetActive(StrokeLayer);
        // The layer images were loaded directly, behind the window's back, so its composite has to
        // be made again.
        Window->RecompositeAll();
        Window->CenterOn(false, RegionWidth / 2, RegionHeight / 2);
        main.activateWindow();
        // Only a warning: the run continues without an active window.
        if (!QTest::qWaitForWindowActive(&main))
            std::fprintf(stderr, "the main window did not become active\n");
        // The update loop shows the window in the preview and layer windows.
        QTest::qWait(100);
        // A fixed seed, so every run of the program draws the same eight strokes.
        TRandom random(77);
        for (int i = 0; i < 8; ++i) {
            std::vector<TPenSample> stroke = MakePenStroke(random, RegionWidth, RegionHeight, 300);
            // What a mouse or a tablet in whole screen pixels gives.
            for (TPenSample& s : stroke) {
                // Client casts the positions to whole numbers for the window road. Without the
                // same cut here the engine road would draw from fractional positions, and the two
                // would no longer do the same work.
                s.X = float(Trunc(s.X));
                s.Y = float(Trunc(s.Y));
            }
            Samples.push_back(std::move(stroke));
        }
        // The strokes' first pass makes the tiles of the layer's working copy
        // that they touch: not timed.
        Brush(40);
        // Done with the wider of the two brushes, so that the tiles the narrow one needs are made
        // as well. Reset then removes the record and the undo steps of this pass.
        for (const auto& samples : Samples) DrawPenStroke(Paper(), &Own(), App->Stroke(), samples);
        Reset();
    }

    TPaper& Paper() { return Window->Session().FPaper; }
    TEventPacket& Own() { return Window->Session().FPackets[0]; }
    QWidget* Canvas() { return Window->FormCanvas; }

    // Samples are in picture coordinates and events in canvas widget ones; the view converts x and
    // y in place, using the canvas size of the moment.
    QPoint Client(const TPenSample& s) {
        int32_t x = int32_t(s.X), y = int32_t(s.Y);
        Paper().View.ImageToScreen(Canvas()->width(), Canvas()->height(), x, y);
        return {x, y};
    }

    // Copies the settings of a freshly made pen into the application's own stroke object, the one
    // that EngineRoad draws with too, so both roads start from equal brushes.
    void Brush(int32_t width) {
        TStroke& brush = App->Stroke();
        const TStroke pen = MakeBrush(bkPen, float(width), 0x2050A0, StrokeLayer);
        brush.SetKind(pen.Kind);
        brush.ApplyHeaderValues(pen.GetHeaderValues());
    }

    // Starts every run from an empty record and empty undo rings.
    void Reset() {
        Own().Clear();
        Paper().Layers->ClearAllUndo();
    }

    // The first sample is sent twice, as the press and as the first move, and the last one as a
    // move and as the release.
    void MouseStroke(const std::vector<TPenSample>& samples) {
        QWidget* canvas = Canvas();
        QTest::mousePress(canvas, Qt::LeftButton, {}, Client(samples.front()));
        for (const TPenSample& s : samples) {
            const QPoint p = Client(s);
            QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(QPointF(p)),
                             Qt::NoButton, Qt::LeftButton, {});
            // Sent straight to the canvas: sendEvent returns once the move is handled, so moves
            // can't pile up in a queue or be merged.
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, Client(samples.back()));
        QCoreApplication::processEvents();
    }

    // Enters at the platform level, so Qt itself finds the widget under the pen. The event
    // therefore goes to the main window's handle with a position relative to that window, not to
    // the canvas.
    void Tablet(const TPenSample& s, Qt::MouseButtons buttons, qreal pressure) {
        TVLMain& main = App->MainWindow();
        const QPointF global = Canvas()->mapToGlobal(QPointF(Client(s)));
        QWindowSystemInterface::handleTabletEvent(main.windowHandle(), FStylus,
                                                  main.mapFromGlobal(global), global, buttons,
                                                  pressure, 0, 0, 0, 0, 0);
        // Delivers the queued event at once, so each sample is handled before the next one is
        // sent.
        QWindowSystemInterface::flushWindowSystemEvents();
    }

    // Tells Qt that the pen comes near or leaves. WindowRoad sends the enter before a tablet run
    // and a leave after every run.
    void Proximity(bool in) {
        QWindowSystemInterface::handleTabletEnterLeaveProximityEvent(
            App->MainWindow().windowHandle(), FStylus, in);
        QWindowSystemInterface::flushWindowSystemEvents();
    }

    // Qt gets no separate press or release here: the first event with the left button down starts
    // the stroke, and the last one with no button and pressure 0 ends it. A stroke of n samples
    // makes n + 2 events.
    void TabletStroke(const std::vector<TPenSample>& samples) {
        Tablet(samples.front(), Qt::LeftButton, samples.front().P);
        for (const TPenSample& s : samples) Tablet(s, Qt::LeftButton, s.P);
        Tablet(samples.back(), Qt::NoButton, 0.0);
        QCoreApplication::processEvents();
    }

    // The points the record holds, each stroke's first one included; it holds
    // nothing but strokes.
    int64_t RecordedPoints() {
        // A stroke takes StrokeFixedSize bytes, its first point included, and StrokePointSize for
        // each further point. Two strokes of three points leave four point sizes after the fixed
        // parts are taken off; adding the two first points gives 6.
        const int64_t strokes = Own().EventCount;
        return (Own().Stream.Size - StrokeFixedSize * strokes) / StrokePointSize + strokes;
    }

private:
    QTemporaryDir FDir;
    TFakeSettings FSettings;
    TFakeMessageBoxes FBoxes;
    TFakeScreenMetrics FScreen{1024, 738};
    // Built from the directory, settings, boxes and screen above, so it must stay declared after
    // them: members are initialised in order of declaration.
    TAppServices FServices;
    QPointingDevice* FStylus = nullptr;

public:
    // After the services it uses, so it goes first.
    std::unique_ptr<TVelmoraApp> App;
    TDrawWindow* Window = nullptr;
    std::vector<std::vector<TPenSample>> Samples;
};

// Lets the benchmark functions reach the one program instance; main sets it before any benchmark
// runs, and they use it without a test.
TProgram* Program = nullptr;

enum class TInput { Mouse, Tablet };

// The samples as the engine gets them from that input: the mouse at pressure 1.
std::vector<TPenSample> AsInput(const std::vector<TPenSample>& samples, TInput input) {
    std::vector<TPenSample> out = samples;
    // Only the mouse's samples change, since a mouse event carries no pressure; the tablet's keep
    // theirs.
    if (input == TInput::Mouse)
        for (TPenSample& s : out) s.P = 1.0f;
    return out;
}

// Feeds the samples to DrawPenStroke with no window or event between. It records into the same
// packet as the window's document, so the cost of recording is part of both roads.
void EngineRoad(benchmark::State& state, TInput input, int32_t width) {
    TProgram& p = *Program;
    p.Brush(width);
    TStroke& brush = p.App->Stroke();
    brush.SetLayer(StrokeLayer);
    std::vector<std::vector<TPenSample>> strokes;
    // The samples are converted before the timed loop, so the copying doesn't count.
    for (const auto& s : p.Samples) strokes.push_back(AsInput(s, input));
    int64_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing the record and the undo rings is kept out of the measured time, and it keeps
        // later iterations from working on an ever longer record.
        p.Reset();
        state.ResumeTiming();
        for (const auto& samples : strokes)
            points += DrawPenStroke(p.Paper(), &p.Own(), brush, samples).Points;
    }
    // kIsRate divides the total by the elapsed time, which is real time because the benchmarks are
    // registered with UseRealTime. TRatioReporter depends on that.
    state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
}

// Sends the samples as input events and lets the document window draw them.
void WindowRoad(benchmark::State& state, TInput input, int32_t width) {
    TProgram& p = *Program;
    p.Brush(width);
    p.Proximity(input == TInput::Tablet);
    int64_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.Reset();
        state.ResumeTiming();
        for (const auto& samples : p.Samples) {
            if (input == TInput::Mouse)
                p.MouseStroke(samples);
            else
                p.TabletStroke(samples);
        }
        state.PauseTiming();
        // Counted from what was recorded, not from the samples sent, so points the window dropped
        // are not credited. It must be read before the next Reset empties the record.
        points += p.RecordedPoints();
        state.ResumeTiming();
    }
    p.Proximity(false);
    state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
}

// Prints the usual console table and keeps the rates by name on the way, for PrintRatios to
// compare after the last run.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    struct TRate {
        double Wall = 0; // points per second of real time
        double Cpu = 0;  // points per second of processor time
    };
    std::map<std::string, TRate> Rates;

    // With --benchmark_repetitions the ratios use the medians.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // Single runs are stored too, but the aggregates are reported after them, so the
            // median overwrites what they left under the same name.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const auto rate = run.counters.find("points/s");
            if (rate == run.counters.end()) continue;
            // function_name is the name as registered, without the suffixes that the library adds
            // for minimum time and real time, so PrintRatios can look it up.
            TRate& r = Rates[run.run_name.function_name];
            r.Wall = rate->second.value;
            // The counter is per second of real time; multiplying by real over processor time
            // turns it into a rate per processor second. 1000 points in 2 s real and 1 s processor
            // time are 500 per second, and 500 * 2 / 1 = 1000.
            r.Cpu = run.cpu_accumulated_time > 0
                        ? rate->second.value * run.real_accumulated_time / run.cpu_accumulated_time
                        : 0;
        }
        // Passes on all runs, also those skipped above, so the table stays complete.
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf("\nRatios (window / engine points per second, real and processor time):\n");
        for (const char* input : {"mouse", "tablet"})
            for (const int32_t w : Widths) {
                // Must be put together exactly as in RegisterAll, for example "mouse/width:5"; a
                // name that differs is silently left out of the table.
                const std::string suffix = std::string(input) + "/width:" + std::to_string(w);
                const auto window = Rates.find("penroad/window/" + suffix);
                const auto engine = Rates.find("penroad/engine/" + suffix);
                // A benchmark filter can leave out one side of a pair, and then there is no ratio
                // to print.
                if (window == Rates.end() || engine == Rates.end()) continue;
                std::printf("points/s pen width %-3d %-6s window/engine %.2f (%.0f vs %.0f), "
                            "processor %.2f\n",
                            w, input, window->second.Wall / engine->second.Wall,
                            window->second.Wall, engine->second.Wall,
                            engine->second.Cpu > 0 ? window->second.Cpu / engine->second.Cpu : 0);
            }
    }
};

// Registers the engine and window roads next to each other for each input and width. The name is
// the only link between a pair, so a change here needs the same change in PrintRatios.
void RegisterAll() {
    for (const auto& [input, name] :
         {std::pair{TInput::Mouse, "mouse"}, std::pair{TInput::Tablet, "tablet"}})
        for (const int32_t w : Widths) {
            const std::string suffix = std::string(name) + "/width:" + std::to_string(w);
            benchmark::RegisterBenchmark(("penroad/engine/" + suffix).c_str(), EngineRoad, input, w)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(1.0);
            benchmark::RegisterBenchmark(("penroad/window/" + suffix).c_str(), WindowRoad, input, w)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(1.0);
        }
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is made, which picks its platform then; the 1 replaces a
    // value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Sends the standard paths to Qt's test locations, so the run does not touch the user's own
    // settings or data.
    QStandardPaths::setTestModeEnabled(true);
    QApplication qapp(argc, argv);
    // Declared after qapp and so destroyed before it, as widgets must be.
    TProgram program;
    Program = &program;
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows, so anything left is a mistake.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    Program = nullptr;
    return 0;
}
