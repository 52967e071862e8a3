/*
 * Drives the application's update loop tick by tick with a fake clock, fake keys and recording
 * windows, and checks what each tick does. A tick covers autosave, the tool windows, the replay of
 * an imported stream, network steps and running drags, and several of these depend on the time
 * since the last input or the last run. The tests therefore set a time stamp, advance the clock
 * and then call UpdateTick. The last group checks which drive, timer, idle or off, the loop picks
 * for running its ticks.
 */
#include "app/core/UpdateLoop.h"

#include "MainRig.h"
#include "app/core/KeyCodes.h"
#include "app/core/LayerList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

class UpdateLoop : public MainRig {
protected:
    void SetUp() override {
        MainRig::SetUp();
        Window = &AddWindow();
        // Starting well above zero lets tests set stamps in the past, such as Clock.Now - 1234,
        // without the unsigned time wrapping round.
        Clock.Now = 100000;
        Logic.FLastTabTime = Clock.Now;
    }

    TDocSession& Doc() { return Window->Doc; }
    bool AutosaveWritten() const { return std::filesystem::exists(Logic.AutosavePath()); }

    // Starts the replay of an imported stream in the window, as the import does.
    void Import(TEventPacket& source) {
        // The end mark must be in the stream before it is rewound and loaded, because it is
        // replayed as the last event. A failed assertion returns from this helper alone, so
        // FReplaying then stays as it was.
        source.AddEndMark();
        source.Stream.ReadPos = 0;
        bool locked = false;
        ASSERT_TRUE(Doc().FPackets[0].LoadAndValidate(source.Stream, locked));
        Doc().FReplaying = true;
        Logic.FReplayStart = Clock.Now;
        Doc().FLastReplayTime = Clock.Now;
    }
    // A canvas and n - 2 further events; n events with the end mark.
    void ImportEvents(int32_t n) {
        TEventPacket source;
        source.RecordNewCanvas(100, 100);
        // For n = 3 this records the canvas and one layer event, and Import adds the end mark as
        // the third.
        for (int32_t i = 0; i < n - 2; ++i) source.RecordLayerVisible(0, true);
        Import(source);
    }
    // Ticks until the replay ends, the clock going on by step ms a tick;
    // the number of ticks.
    int32_t ReplayToEnd(uint32_t step) {
        int32_t ticks = 0;
        // The cap of 100000 ticks makes a replay that never ends fail the test instead of hanging
        // it. The tick that ends the replay is counted too.
        while (Doc().FReplaying && ticks < 100000) {
            Loop.UpdateTick();
            Clock.Advance(step);
            ++ticks;
        }
        return ticks;
    }

    TFakeDrawWindow* Window = nullptr;
};

TEST_F(UpdateLoop, AutosaveTable) {
    struct Case {
        const char* Name;
        int32_t Strokes; // since the last autosave
        uint32_t Pause;
        std::function<void()> Also;
        bool Written;
    };
    // An autosave needs more than 50 new strokes and more than 5000 ms since the last input. The
    // rows step over each limit by one, then meet both limits and add one condition that blocks
    // the write.
    const Case cases[] = {
        {"50 strokes", 50, 6000, {}, false},
        {"51 strokes after 5000 ms", 51, 5000, {}, false},
        {"51 strokes after 5001 ms", 51, 5001, {}, true},
        {"Shift held", 51, 6000, [this] { Keys.Press(KeyShift); }, false},
        {"R held", 51, 6000, [this] { Keys.Press(KeyR); }, false},
        {"replaying", 51, 6000, [this] { Doc().FReplaying = true; }, false},
        {"network", 51, 6000, [this] { Doc().FPaper.SetNetState(nsNetworking); }, false},
        {"open stroke", 51, 6000, [this] { Doc().FPackets[0].BeginStroke(Stroke, 1, 1, 1); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The rows share one document, so whatever an earlier row left behind, such as the file,
        // held keys or replay state, is undone first.
        std::filesystem::remove(Logic.AutosavePath());
        Keys.ReleaseAll();
        Doc().FReplaying = false;
        Doc().FPaper.SetNetState(nsOffline);
        Doc().FPackets[0].Clear();
        // Starting from 7 and not 0 shows that the difference counts: 51 strokes make a total of
        // 58, and after a write the saved count becomes 58.
        Doc().FAutosaveStrokeCount = 7;
        Doc().FStrokeCount = 7 + c.Strokes;
        Doc().FLastInputTime = Clock.Now;
        Clock.Advance(c.Pause);
        // The blocking condition is set after the pause and just before the tick, so it alone
        // decides the row.
        if (c.Also) c.Also();
        Loop.UpdateTick();
        EXPECT_EQ(AutosaveWritten(), c.Written);
        EXPECT_EQ(Doc().FAutosaveStrokeCount, c.Written ? Doc().FStrokeCount : 7);
    }
}

TEST_F(UpdateLoop, TheAutosaveWaitsForShiftToBeReleased) {
    Doc().FPackets[0].RecordNewCanvas(100, 100);
    Doc().FStrokeCount = 51;
    Doc().FLastInputTime = Clock.Now;
    Keys.Press(KeyShift);
    Clock.Advance(9000);
    Loop.UpdateTick();
    EXPECT_FALSE(AutosaveWritten());
    Keys.Release(KeyShift);
    // The clock has not moved since the tick that was held back, so the autosave stays due and is
    // written as soon as the key is up.
    Loop.UpdateTick();
    EXPECT_TRUE(AutosaveWritten());
    TPaper restored;
    TEventPacket record;
    EXPECT_EQ(restored.LoadFromFile(Logic.AutosavePath(), record), TDocLoadStatus::Loaded);
    const Bytes saved = Content(Doc().FPackets[0]);
    const Bytes loaded = Content(record);
    ASSERT_GE(loaded.size(), saved.size());
    // The loaded record may be longer than the one in memory, so just its leading bytes are
    // compared.
    EXPECT_EQ(Bytes(loaded.begin(), loaded.begin() + std::ptrdiff_t(saved.size())), saved);
}

TEST_F(UpdateLoop, AFailedAutosaveKeepsTheCountAndRetriesInTheNextPause) {
    const std::string blocker = Path("file");
    Write("file", {1});
    // The autosave directory is an ordinary file here, so nothing can be created below it and the
    // write fails.
    Logic.Create("/p", blocker);
    Doc().FStrokeCount = 60;
    Doc().FLastInputTime = Clock.Now;
    Clock.Advance(6000);
    Loop.UpdateTick();
    EXPECT_EQ(Doc().FAutosaveStrokeCount, 0);
    Logic.Create("/p", Dir.string());
    // The directory is usable again, but the failed attempt has used up this pause. The next try
    // needs new input and another pause of more than 5000 ms.
    Loop.UpdateTick();
    EXPECT_FALSE(AutosaveWritten());
    Doc().FLastInputTime = Clock.Now;
    Clock.Advance(6000);
    Loop.UpdateTick();
    EXPECT_TRUE(AutosaveWritten());
    EXPECT_EQ(Doc().FAutosaveStrokeCount, 60);
}

TEST_F(UpdateLoop, WithoutADocumentWindowOnlyTabIsPolled) {
    Frame.Active = nullptr;
    Logic.FToolsVisible = 1;
    Keys.Press(KeyTab);
    // SetUp put FLastTabTime at the current time, so the clock has to move on before the key is
    // taken. The layer caption stays empty although enough time has passed for the status texts.
    Clock.Advance(1000);
    Loop.UpdateTick();
    EXPECT_EQ(Tools.Log, std::vector<std::string>{"Hide"});
    EXPECT_TRUE(Tools.LayerCaption.empty());
}

TEST_F(UpdateLoop, TheFirstTickOnAWindowShowsItInTheToolWindows) {
    Loop.UpdateTick();
    // The second tick finds the same window and must not show it again, hence the counts of 1
    // below.
    Loop.UpdateTick();
    EXPECT_EQ(Tools.Count("ShowDocument"), 1);
    EXPECT_EQ(Tools.Count("BrushRedraw current"), 1);
    // The swatch follows the window's paper; hue and square stay where they are.
    EXPECT_EQ(Tools.Count("ColorRedraw " + std::to_string(Stroke.Color)), 1);
    EXPECT_EQ(Tools.Count("ColorShow " + std::to_string(Stroke.Color)), 0);
    TFakeDrawWindow& other = AddWindow();
    Loop.UpdateTick();
    EXPECT_EQ(Tools.Count("ShowDocument"), 2);
    // The loop hears of the closing window before the frame drops it. The first window then counts
    // as new, and its document is shown a third time.
    Loop.WindowClosing(other);
    Frame.Remove(other);
    Loop.SetUpdateMode(true);
    Loop.UpdateTick();
    EXPECT_EQ(Tools.Count("ShowDocument"), 3);
}

TEST_F(UpdateLoop, NothingBelowTheStrokeCheckRunsWhileTheUserDraws) {
    // The pen has to be down in an armed window for the stroke to start. The status texts are
    // overdue after 1000 ms, yet they wait until PenUp.
    Window->Armed = true;
    Pen.PenMove(10, 10, 1, 1, false);
    Clock.Advance(1000);
    Loop.UpdateTick();
    EXPECT_TRUE(Tools.Log.empty());
    EXPECT_TRUE(Tools.LayerCaption.empty());
    Pen.PenUp(10, 10, 0, false);
    Loop.UpdateTick();
    EXPECT_FALSE(Tools.LayerCaption.empty());
}

TEST_F(UpdateLoop, StatusTextsShowWholeKilobytes) {
    // The division rounds down: 1535 / 1024 gives 1, not 2.
    EXPECT_EQ(LayerStatusText(1535, 1535), "Layer: 1[KB] / Undo: 1[KB]");
    EXPECT_EQ(LayerStatusText(0, 2048), "Layer: 0[KB] / Undo: 2[KB]");
    EXPECT_EQ(LayerMemoryCaption(Texts, 1535), "Layer/ used memory 1KB");
    Texts.ApplyLanguage(LangJapanese);
    EXPECT_EQ(LayerMemoryCaption(Texts, 1024 * 1024), "レイヤ/ 使用メモリ 1024KB");
}

TEST_F(UpdateLoop, StatusTextsFollowEvery500Ms) {
    Logic.FLastStatusTime = Clock.Now;
    Loop.UpdateTick();
    EXPECT_TRUE(Tools.LayerCaption.empty());
    // One past the 500 ms limit. The tick then stores the current time as the new start of the
    // interval.
    Clock.Advance(501);
    Loop.UpdateTick();
    EXPECT_EQ(Tools.LayerCaption, LayerMemoryCaption(Texts, Doc().FPaper.GetMemoryUsage()));
    EXPECT_EQ(Tools.LayerStatus, LayerStatusText(Doc().FPaper.Layers->GetUsedBytes(),
                                                 Doc().FPaper.Layers->GetUndoBytes()));
    EXPECT_EQ(Logic.FLastStatusTime, Clock.Now);
}

TEST_F(UpdateLoop, ThePreviewFollowsAfterAPauseOfThePen) {
    struct Case {
        uint8_t Net;
        uint32_t Pause;
        bool Follows;
    };
    // The pause must be longer than 500 ms offline and longer than 3000 ms on a network, so each
    // limit itself still gives no update.
    const Case cases[] = {{nsOffline, 500, false},
                          {nsOffline, 501, true},
                          {nsNetworking, 501, false},
                          {nsNetworking, 3000, false},
                          {nsNetworking, 3001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Net) << " " << c.Pause);
        Doc().FPaper.SetNetState(c.Net);
        Window->Calls.clear();
        Tools.Log.clear();
        Doc().FLastInputTime = Clock.Now;
        // The status interval is made overdue in every row, so the pause of the pen is all that
        // decides.
        Logic.FLastStatusTime = Clock.Now - 1000;
        Clock.Advance(c.Pause);
        Loop.UpdateTick();
        EXPECT_EQ(Window->Count("UpdatePreview"), c.Follows ? 1 : 0);
        EXPECT_EQ(Tools.Count("DrawLayerList"), c.Follows ? 1 : 0);
    }
}

TEST_F(UpdateLoop, WithEventWaitAThousandEventsTakeEightSeconds) {
    Logic.FEventWait = true;
    ImportEvents(1000);
    const uint32_t start = Clock.Now;
    ReplayToEnd(1);
    // 1000 events in 8000 ms is 8 ms an event. The clock moves 1 ms a tick, and the upper bound
    // leaves 100 ms for the ticks around the waits.
    EXPECT_GE(Clock.Now - start, 8000u);
    EXPECT_LT(Clock.Now - start, 8100u);
}

TEST_F(UpdateLoop, WithoutEventWaitEveryTickReplaysOneStep) {
    ImportEvents(1000);
    // With a step of 0 the clock stands still, so no event depends on time passing. The end mark
    // takes a tick of its own and is one of the 1000.
    EXPECT_EQ(ReplayToEnd(0), 1000);
}

TEST_F(UpdateLoop, TheEndOfAReplayDropsTheEndMarkAndSaysHowLongItTook) {
    ImportEvents(3);
    // All the time passes before the first tick, which gives the caption its 5000 ms. The three
    // ticks play the canvas, the layer event and the end mark.
    Clock.Advance(5000);
    Loop.UpdateTick();
    Loop.UpdateTick();
    EXPECT_TRUE(Doc().FReplaying);
    Loop.UpdateTick();
    EXPECT_FALSE(Doc().FReplaying);
    EXPECT_EQ(Window->Caption, Doc().FPaper.GetTitle() + " : <Imported : 5000[ms]>");
    EXPECT_TRUE(Doc().MayRecordEdit());
    EXPECT_EQ(Tools.Log.back(), "ColorShow " + std::to_string(Stroke.Color));
    // A new stroke follows the imported events with no end mark between.
    const Bytes imported = Content(Doc().FPackets[0]);
    // The two events left take ten bytes together, so the new stroke has to begin at byte 10, and
    // the event count goes from 2 to 3.
    EXPECT_EQ(imported.size(), 6u + 4u);
    Window->Armed = true;
    Pen.PenMove(10, 10, 1, 1, false);
    Pen.PenUp(10, 10, 0, false);
    const Bytes after = Content(Doc().FPackets[0]);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + 10), imported);
    EXPECT_EQ(after[10], bkPen);
    EXPECT_EQ(Doc().FPackets[0].EventCount, 3);
}

TEST_F(UpdateLoop, AStopInsideAReplayedStrokeActsAfterItsLastPoint) {
    TEventPacket source;
    source.RecordNewCanvas(100, 100);
    source.BeginStroke(Stroke, 10, 10, 1);
    for (int i = 1; i <= 4; ++i) source.AddStrokePoint(10.0f + 5 * i, 10, 1);
    source.EndStroke();
    // The size is taken before the layer event is added, so it marks where the stream must be cut
    // once the replay stops.
    const int32_t strokeEnd = source.Stream.Size;
    source.RecordLayerVisible(0, false);
    Import(source);
    // The first tick plays the canvas and the second opens the stroke. Its four points take a tick
    // each, so the stop asked for now holds off for three ticks and acts on the fourth.
    Loop.UpdateTick();
    Loop.UpdateTick();
    ASSERT_TRUE(Doc().FPackets[0].StrokeOpen);
    Doc().FStopRequested = true;
    for (int i = 0; i < 3; ++i) {
        Loop.UpdateTick();
        EXPECT_TRUE(Doc().FReplaying) << i;
    }
    Loop.UpdateTick();
    EXPECT_FALSE(Doc().FReplaying);
    EXPECT_EQ(Doc().FPackets[0].Stream.Size, strokeEnd);
    EXPECT_EQ(Window->Caption, Doc().FPaper.GetTitle() + " <Stopped event playing>");
    EXPECT_TRUE(Doc().MayRecordEdit());
    // The event that hides layer 0 came after the cut and was never played.
    EXPECT_EQ(Doc().FPaper.Layers->GetVisible(0), 1);
}

TEST_F(UpdateLoop, TheReplayCaptionShowsProgressAndTime) {
    Logic.FEventWait = true;
    ImportEvents(48);
    TEventPacket& own = Doc().FPackets[0];
    // The integer division rounds down and could leave the progress just under 42, so one byte is
    // added. The position may fall inside an event, which does no harm because with FEventWait set
    // no event is due yet at this time.
    own.Stream.ReadPos = own.Stream.Size * 42 / 100 + 1;
    ASSERT_EQ(int32_t(own.ReplayProgress()), 42);
    Logic.FReplayStart = Clock.Now - 1234;
    Loop.UpdateTick();
    EXPECT_EQ(Window->Caption,
              Doc().FPaper.GetTitle() + " : <Playing imported file : 42[%] : 1234[ms]>");
}

TEST_F(UpdateLoop, AReplayShowsItsBrushAndColour) {
    TEventPacket source;
    source.RecordNewCanvas(100, 100);
    TStroke brush;
    brush.LoadPreset(Raw, bkWatercolor, 1);
    brush.SetColor(0x00FF00);
    source.BeginStroke(brush, 10, 10, 1);
    source.AddStrokePoint(20, 20, 1);
    source.EndStroke();
    Import(source);
    Loop.UpdateTick();
    // The canvas tick is over, so the log now holds just what the start of the stroke causes.
    Tools.Log.clear();
    Loop.UpdateTick();
    EXPECT_EQ(Tools.Log, (std::vector<std::string>{"BrushRedraw other caption",
                                                   "ColorShow " + std::to_string(0x00FF00)}));
    EXPECT_EQ(Logic.FReplayColor, 0x00FF00);
    EXPECT_EQ(Doc().FReplayStrokes[0].Modified, 0);
}

TEST_F(UpdateLoop, NetworkStepsRunForANetworkDocument) {
    struct Case {
        bool Running, HostLost;
        int32_t Member;
        std::vector<std::string> Log;
    };
    // A running network receives, merges and sends for its member. When it is not running, index 0
    // is used in place of 2 and nothing is sent, and a lost host ends the steps after the receive.
    const Case cases[] = {
        {true, false, 2, {"receive 2", "merge 2", "send 2"}},
        {false, false, 2, {"receive 0", "merge 0"}},
        {true, true, 1, {"receive 1"}},
    };
    for (const Case& c : cases) {
        Network.Log.clear();
        Network.Running = c.Running;
        Network.HostLost = c.HostLost;
        Doc().FPaper.SetNetState(nsNetworking);
        Doc().FPaper.SetMemberIndex(c.Member);
        Loop.UpdateTick();
        EXPECT_EQ(Network.Log, c.Log);
    }
    Doc().FPaper.SetNetState(nsOffline);
    Network.Log.clear();
    Loop.UpdateTick();
    EXPECT_TRUE(Network.Log.empty());
}

TEST_F(UpdateLoop, ATickNeverStartsInsideAnother) {
    Doc().FPaper.SetNetState(nsNetworking);
    // Merging calls back into the loop. If the inner tick ran, it would merge again and recurse
    // without end, and the log would hold more than one pair of entries.
    Network.OnMerge = [this] { Loop.UpdateTick(); };
    Loop.UpdateTick();
    EXPECT_EQ(Network.Log, (std::vector<std::string>{"receive 0", "merge 0"}));
}

TEST_F(UpdateLoop, AHeldLoopRunsNoTickUntilReleased) {
    Doc().FPaper.SetNetState(nsNetworking);
    Loop.SetHeld(true);
    Loop.UpdateTick();
    EXPECT_TRUE(Network.Log.empty());
    Loop.SetHeld(false);
    Loop.UpdateTick();
    EXPECT_EQ(Network.Log, (std::vector<std::string>{"receive 0", "merge 0"}));
}

TEST_F(UpdateLoop, TheBrushSizeDragSetsTheWidth) {
    Keys.Press(KeyControl);
    Keys.Press(KeyAlt);
    // The key modes must be updated while both keys are down, or the drag could not begin.
    ToolMode.UpdateKeyModes();
    Stroke.SetWidth(10.0f);
    ASSERT_TRUE(ToolMode.BeginBrushSize({0, 0}, Stroke.Width));
    Cursor.MoveTo(20, 0);
    Loop.UpdateTick();
    EXPECT_EQ(Stroke.Width, 20.0f);
    // One redraw comes from the first tick showing the window, the other from the new width.
    EXPECT_EQ(Tools.Count("BrushRedraw current"), 2);
}

TEST_F(UpdateLoop, TheHandScrollMovesTheScrollBars) {
    ToolMode.SelectTool(ToolKind::Hand);
    Window->HPos = 50;
    Window->VPos = 40;
    ASSERT_TRUE(ToolMode.BeginHandScroll({100, 100}));
    Cursor.MoveTo(95, 103);
    Loop.UpdateTick();
    // The bars move against the cursor: x goes 5 to the left, so 50 becomes 55, and y goes 3 down,
    // so 40 becomes 37.
    EXPECT_EQ(Window->HPos, 55);
    EXPECT_EQ(Window->VPos, 37);
    EXPECT_EQ(Window->Count("RefreshView"), 1);
}

TEST_F(UpdateLoop, UpdateModeTable) {
    struct Case {
        const char* Name;
        bool AppActive, Replaying, Networked, On;
        TTickDrive Drive;
    };
    // A replay asks for idle ticks while the application is active. A network document asks for
    // them even when the mode is off and the application inactive, so that it keeps being served.
    const Case cases[] = {
        {"active", true, false, false, true, TTickDrive::Timer},
        {"off", true, false, false, false, TTickDrive::Off},
        {"inactive", false, false, false, true, TTickDrive::Off},
        {"replaying", true, true, false, true, TTickDrive::Idle},
        {"replaying, inactive", false, true, false, true, TTickDrive::Off},
        {"networked", true, false, true, true, TTickDrive::Idle},
        {"networked, off", false, false, true, false, TTickDrive::Idle},
    };
    // The flags below are set on the first window while a second one is open, so the loop must
    // look at more than the window added last.
    TFakeDrawWindow& other = AddWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Frame.AppIsActive = c.AppActive;
        Doc().FReplaying = c.Replaying;
        Doc().FPaper.SetNetState(c.Networked ? nsNetworking : nsOffline);
        Loop.SetUpdateMode(c.On);
        EXPECT_EQ(Loop.Drive(), c.Drive);
        EXPECT_EQ(Driver.Drive, c.Drive);
    }
    (void)other;
}

TEST_F(UpdateLoop, NothingReplaysOrIsNetworkedWithoutAnActiveWindow) {
    Doc().FReplaying = true;
    EXPECT_TRUE(Loop.IsAnyReplaying());
    // The document keeps its flag, but without an active window both queries answer false. Setting
    // the window active again is enough to bring the answer back.
    Frame.Active = nullptr;
    EXPECT_FALSE(Loop.IsAnyReplaying());
    Doc().FPaper.SetNetState(nsNetworking);
    EXPECT_FALSE(Loop.IsAnyNetworked());
    Frame.Active = Window;
    EXPECT_TRUE(Loop.IsAnyNetworked());
}

TEST_F(UpdateLoop, AnUnchangedDriveIsLeftRunning) {
    Loop.SetUpdateMode(true);
    Loop.SetUpdateMode(true);
    // The second call asks for the drive already in use, so the driver must not be told again.
    EXPECT_EQ(Driver.Changes, 1);
}

TEST_F(UpdateLoop, TheEndOfAReplayGivesTheTickBackToTheTimer) {
    Loop.SetUpdateMode(true);
    ImportEvents(3);
    // Import sets FReplaying directly, so the loop has to be asked again before it picks the idle
    // drive. At the end of the replay it changes back to the timer without such a call.
    Loop.SetUpdateMode(true);
    EXPECT_EQ(Loop.Drive(), TTickDrive::Idle);
    ReplayToEnd(1);
    EXPECT_EQ(Loop.Drive(), TTickDrive::Timer);
}

} // namespace
