/*
 * Runs the application's main window against fake settings, message boxes, clock and screen, and
 * checks its placement, menus, language, document windows, startup files and closing. A test may
 * first put values in the settings, then builds the application with Start and shows it with
 * ShowMain, which waits for the first activation. It then acts through menu items, keys or direct
 * calls and reads the outcome from the fakes, which outlive the application. Answers to questions
 * must be queued before the action that asks. Effects that belong to shutdown are checked after
 * App.reset().
 */
#include "app/ui/Main.h"

#include "TestSupport.h"
#include "app/core/FakeMessageBoxes.h"
#include "app/core/Folders.h"
#include "app/core/MainMenu.h"
#include "app/core/ToolMode.h"
#include "app/ui/CanvasWidget.h"
#include "app/ui/DrawWin.h"
#include "app/ui/EzHelpWin.h"
#include "app/ui/ToolsWin.h"
#include "app/ui/VelmoraApp.h"
#include "platform/FakeClock.h"
#include "platform/FakeScreen.h"
#include "platform/FakeSettings.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

#include <memory>
#include <optional>

using namespace velmora;

namespace {

// The placeholder values every first start would read as their defaults.
struct TStored {
    // An empty field means that the key is not written at all, which is different from a stored
    // zero or false: an absent Maximized, for example, opens the window maximised.
    std::optional<bool> Maximized;
    std::optional<int32_t> Left, Top, Width, Height;
};

class MainWindow : public test::TempFolder {
protected:
    // The application goes first because it works in the temporary folder, which the base class
    // then cleans up.
    void TearDown() override {
        App.reset();
        TempFolder::TearDown();
    }

    // Has to run before Start, since the window takes its placement from the settings when it is
    // created.
    void Store(const TStored& s) {
        if (s.Maximized) Settings.Write(setting::Maximized, *s.Maximized);
        if (s.Left) Settings.Write(setting::WinLeft, *s.Left);
        if (s.Top) Settings.Write(setting::WinTop, *s.Top);
        if (s.Width) Settings.Write(setting::WinWidth, *s.Width);
        if (s.Height) Settings.Write(setting::WinHeight, *s.Height);
    }

    void Start(const TLocaleEnvironment& locale = {}, const std::string& firstArgument = {}) {
        // These values are matched by position, so a change to the order of the fields in
        // TAppServices has to be followed here.
        const TAppServices services{Raw,      Boxes,         Clock,
                                    Screen,   Dir.string(),  "/opt/v/velmora",
                                    "/opt/v", firstArgument, locale};
        App = std::make_unique<TVelmoraApp>(services);
        // Replaces the opening of files with a recorder, so tests can name files that do not exist
        // or hold no valid picture. It is set before the windows are created, and its false result
        // tells the caller that nothing was opened.
        App->FileOpener = [this](const std::string& path) {
            Opened.push_back(path);
            return false;
        };
        App->CreateWindows();
    }

    // Shows the main window and lets its first activation run.
    void ShowMain() {
        Main().show();
        // The first activation needs events to be processed. The limit of 50 rounds turns an
        // activation that never comes into a failed assertion instead of an endless loop.
        for (int i = 0; i < 50 && !Main().Logic().FirstActivationDone(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(Main().Logic().FirstActivationDone());
    }

    TVLMain& Main() { return App->MainWindow(); }

    bool Enabled(const char* id) { return Main().MenuItem(id)->isEnabled(); }

    // Closes the window, answering its question with Yes.
    void CloseDocument(TDrawWindow* w) {
        // The answer has to be waiting before close(), which asks its question before it returns.
        Boxes.Answers.push_back(true);
        w->close();
        // A closed window is only scheduled for deletion, and this carries it out at once. The
        // pointer passed in is dangling afterwards, so a test that still wants to check the window
        // holds it in a QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TFakeSettings Raw;
    // Typed access to the same values the application uses through Raw. Both are declared before
    // App, so they are destroyed after it and can still be read once App has been reset.
    TSettingsStore Settings{Raw};
    TFakeMessageBoxes Boxes;
    TFakeClock Clock{100};
    TFakeScreenMetrics Screen{1024, 738};
    std::vector<std::string> Opened;
    std::unique_ptr<TVelmoraApp> App;
};

// Restores the locale variables after a test.
struct TLocaleVariables {
    test::TKeptVariable All{"LC_ALL"}, Messages{"LC_MESSAGES"}, Lang{"LANG"};
};

} // namespace

TEST_F(MainWindow, WindowFields) {
    Start();
    EXPECT_EQ(Main().windowTitle(), QString::fromUtf8("Velmora1.1 - b68"));
    EXPECT_FALSE(Main().testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(Main().acceptDrops());
    EXPECT_EQ(Main().centralWidget(), Main().MdiArea);
    EXPECT_EQ(Main().MainMenu1->actions().size(), 6);
    EXPECT_EQ(Settings.Find(setting::LastExecute), "/opt/v/velmora");
    // 100 is the time the fake clock starts with.
    EXPECT_EQ(Main().Logic().FLastTabTime, 100u);
}

TEST_F(MainWindow, PlacementsOnA1024x738Screen) {
    // The rows test the limits of a stored placement. A position of -20, 5000 falls back to 0, 0,
    // and a width of 9000 is cut to 5000. The position 768, 552 is still accepted, while one pixel
    // more each way gives 0, 0. A missing size becomes 467 by 322.
    struct Case {
        TStored Stored;
        QPoint Pos;
        QSize Size;
    } cases[] = {
        {{false, -20, 5000, {}, {}}, {0, 0}, {467, 322}},
        {{false, 30, 40, 9000, 300}, {30, 40}, {5000, 300}},
        {{false, 768, 552, {}, {}}, {768, 552}, {467, 322}},
        {{false, 769, 553, {}, {}}, {0, 0}, {467, 322}},
    };
    for (const Case& c : cases) {
        // Each case builds a new application, and the one before has written to the settings, so
        // they are emptied first.
        Raw.Values.clear();
        Store(c.Stored);
        Start();
        EXPECT_FALSE(Main().isMaximized());
        EXPECT_EQ(Main().pos(), c.Pos) << c.Pos.x() << "," << c.Pos.y();
        EXPECT_EQ(Main().size(), c.Size);
        App.reset();
    }
}

TEST_F(MainWindow, MaximizedAbsentMaximisesAndIgnoresThePlacement) {
    Store({{}, 100, 110, 300, 200});
    Start();
    EXPECT_TRUE(Main().isMaximized());
    // The stored position and the stored size of 300 by 200 are both ignored, although they would
    // be valid for a normal window.
    EXPECT_NE(Main().pos(), QPoint(100, 110));
    EXPECT_EQ(Main().size(), QSize(467, 322));
}

TEST_F(MainWindow, MenuItemsFollowTheDocumentWindows) {
    Start();
    ShowMain();
    // A document item is enabled only if a document window is open and its command may run at the
    // moment. That is why UndoItem can stay disabled with a document open.
    const auto expectDocumentItems = [&](bool withDocuments) {
        for (std::string_view id : DocumentWindowItems()) {
            const bool mayRun = Main().Commands().Enabled(id);
            EXPECT_EQ(Main().MenuItem(id)->isEnabled(), withDocuments && mayRun) << id;
        }
    };
    expectDocumentItems(false);
    EXPECT_TRUE(Enabled("FileExitItem"));
    EXPECT_TRUE(Enabled("FileOpenItem"));
    EXPECT_FALSE(Enabled("FileSaveItem"));

    TDrawWindow* a = Main().CreateChild("a");
    expectDocumentItems(true);
    EXPECT_TRUE(Enabled("WindowCascadeItem"));
    EXPECT_FALSE(Enabled("UndoItem"));
    TDrawWindow* b = Main().CreateChild("b");
    EXPECT_EQ(Main().ActiveChild(), b);
    EXPECT_EQ(b->windowTitle(), "b");
    EXPECT_EQ(Main().DocumentWindowCount(), 2);

    // Closing the active window makes the remaining one active, and the document items stay
    // enabled until the last one has gone.
    CloseDocument(b);
    EXPECT_EQ(Main().ActiveChild(), a);
    expectDocumentItems(true);
    CloseDocument(a);
    EXPECT_EQ(Main().ActiveChild(), nullptr);
    EXPECT_EQ(Main().DocumentWindowCount(), 0);
    expectDocumentItems(false);
}

TEST_F(MainWindow, ActiveChildStaysWhileAToolWindowHasTheFocus) {
    Start();
    ShowMain();
    Main().CreateChild("a");
    TDrawWindow* b = Main().CreateChild("b");
    // The help window takes the activation from the main window, yet commands still need their
    // document, so ActiveChild must keep naming b.
    App->EzHelpWindow().show();
    App->EzHelpWindow().activateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(Main().ActiveChild(), b);
}

TEST_F(MainWindow, ClosingWithoutDocumentsAsksNothing) {
    Start();
    ShowMain();
    EXPECT_TRUE(Main().close());
    EXPECT_EQ(Boxes.Count(TBoxKind::Question), 0);
    EXPECT_TRUE(App->ClosedNormally());
}

TEST_F(MainWindow, ClosingWithADocumentAsksOnce) {
    Start();
    ShowMain();
    Main().CreateChild("a");
    // A copy of all stored values, compared after the refused close to show that answering No
    // writes nothing.
    const auto before = Raw.Values;
    Boxes.Answers = {false};
    EXPECT_FALSE(Main().close());
    EXPECT_EQ(Boxes.Count(TBoxKind::Question), 1);
    EXPECT_EQ(Boxes.Shown.back().Text, "アプリケーションを終了しますか？");
    EXPECT_TRUE(Main().isVisible());
    EXPECT_EQ(Main().DocumentWindowCount(), 1);
    EXPECT_EQ(Raw.Values, before);
    EXPECT_FALSE(App->ClosedNormally());

    Boxes.Answers = {true};
    EXPECT_TRUE(Main().close());
    // The boxes are counted over the whole test: one question from the refused close and one from
    // this one.
    EXPECT_EQ(Boxes.Count(TBoxKind::Question), 2);
    EXPECT_TRUE(Settings.Find(setting::Maximized).has_value());
}

TEST_F(MainWindow, SettingsWrittenAtCloseInEnglish) {
    TLocaleVariables keep;
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both must be absent for LANG to decide
    // the language. The guard above puts the old values back when the test ends.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "en_US.UTF-8", 1);
    // Maximized is stored as false because a maximised window writes no placement at close.
    Store({false, 50, 60, 400, 300});
    Start(TLocaleEnvironment::FromProcess());
    ShowMain();
    EXPECT_EQ(Main().Menu("File1")->title(), "File(&F)");
    EXPECT_FALSE(Main().MenuItem("JapaneseItem")->isChecked());
    EXPECT_TRUE(Main().MenuItem("EnglishItem")->isChecked());
    Main().MenuItem("EventWaitItem")->trigger();
    EXPECT_TRUE(Main().MenuItem("EventWaitItem")->isChecked());
    // These values differ from the stored ones, so finding them afterwards proves that the
    // placement was written at close and not just left over.
    Main().move(70, 80);
    Main().resize(410, 310);
    EXPECT_TRUE(Main().close());
    EXPECT_EQ(Settings.Find(setting::Japanese), false);
    EXPECT_EQ(Settings.Find(setting::EventWait), true);
    EXPECT_EQ(Settings.Find(setting::Maximized), false);
    EXPECT_EQ(Settings.Find(setting::WinLeft), 70);
    EXPECT_EQ(Settings.Find(setting::WinTop), 80);
    EXPECT_EQ(Settings.Find(setting::WinWidth), 410);
    EXPECT_EQ(Settings.Find(setting::WinHeight), 310);
}

TEST_F(MainWindow, MaximizedWindowWritesNoPlacement) {
    Start({}); // no locale: Japanese
    ShowMain();
    EXPECT_EQ(Main().Menu("File1")->title(), QString::fromUtf8("ﾌｧｲﾙ(&F)"));
    EXPECT_TRUE(Main().MenuItem("JapaneseItem")->isChecked());
    EXPECT_TRUE(Main().close());
    EXPECT_EQ(Settings.Find(setting::Maximized), true);
    EXPECT_EQ(Settings.Find(setting::Japanese), true);
    EXPECT_EQ(Settings.Find(setting::EventWait), false);
    // The key was absent at the start and stays absent, so a later start finds no placement from a
    // maximised session.
    EXPECT_FALSE(Settings.Find(setting::WinLeft).has_value());
}

TEST_F(MainWindow, LanguageItemsSwitchTheCaptions) {
    Start();
    ShowMain();
    // The captions change at once, without a restart, and the check mark moves from one language
    // item to the other.
    Main().MenuItem("EnglishItem")->trigger();
    EXPECT_EQ(Main().MenuItem("FileExitItem")->text(), "Exit(&X)");
    EXPECT_EQ(Main().MenuItem("JapaneseItem")->text(), "Japanese(&J)");
    EXPECT_FALSE(Main().MenuItem("JapaneseItem")->isChecked());
    Main().MenuItem("JapaneseItem")->trigger();
    EXPECT_EQ(Main().MenuItem("FileExitItem")->text(), QString::fromUtf8("終了(&X)"));
    EXPECT_TRUE(Main().MenuItem("JapaneseItem")->isChecked());
    EXPECT_FALSE(Main().MenuItem("EnglishItem")->isChecked());
}

TEST_F(MainWindow, AutosaveNoticeOnceAndDeletedAtANormalClose) {
    // The file lies in the folder that Start hands to the application. Its few bytes are never
    // read as a picture, since the recorder in Start only notes the path.
    const std::string autosave = Write(AutosaveFileName, {'V', 'M', 'I', '2'});
    Start({}, "pic.vmi");
    ShowMain();
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Kind, TBoxKind::Information);
    EXPECT_EQ(Boxes.Shown[0].Text, "前回異常終了しましたので、ファイルを復帰します。");
    // The autosaved file comes first and the file from the command line second.
    EXPECT_EQ(Opened, (std::vector<std::string>{autosave, "pic.vmi"}));
    // Neither a second call nor hiding and showing the window may repeat the first activation, so
    // there is still one notice.
    Main().Logic().FirstActivation("pic.vmi", {});
    Main().hide();
    Main().show();
    QCoreApplication::processEvents();
    EXPECT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(autosave));
    EXPECT_TRUE(Main().close());
    // The autosave file is checked after the application has been destroyed, once it has closed
    // normally.
    App.reset();
    EXPECT_FALSE(std::filesystem::exists(autosave));
}

TEST_F(MainWindow, AutosaveStaysWithoutANormalClose) {
    const std::string autosave = Write(AutosaveFileName, {1});
    Start();
    ShowMain();
    // Destroying the application without closing the window stands for an abnormal end: the file
    // must survive so that the next start can restore it.
    App.reset();
    EXPECT_TRUE(std::filesystem::exists(autosave));
}

TEST_F(MainWindow, HandOverWaitsForTheFirstActivation) {
    Start();
    // The window has not been shown yet, so the path is held back and opened during the first
    // activation.
    Main().Logic().ReceiveHandOver("/pics/a.vmi");
    EXPECT_TRUE(Opened.empty());
    ShowMain();
    EXPECT_EQ(Opened, (std::vector<std::string>{"/pics/a.vmi"}));
    EXPECT_EQ(Main().windowTitle(), "OK");
}

TEST_F(MainWindow, ExitCommandAndItsShortcut) {
    Start();
    ShowMain();
    EXPECT_EQ(Main().MenuItem("FileExitItem")->shortcut(), QKeySequence("Ctrl+Q"));
    Main().MenuItem("FileExitItem")->trigger();
    EXPECT_FALSE(Main().isVisible());
    EXPECT_TRUE(App->ClosedNormally());
}

TEST_F(MainWindow, QuickHelpItemShowsItsWindow) {
    Start();
    ShowMain();
    Main().MenuItem("N24")->trigger();
    EXPECT_TRUE(App->EzHelpWindow().isVisible());
}

TEST_F(MainWindow, HintsGoToTheStatusBar) {
    Start();
    QWidget elsewhere;
    QStatusTipEvent tip(QStringLiteral("a hint"));
    // Qt passes a status tip up through a widget's parents. This widget has none, so the hint can
    // reach the status bar only if it is caught for the whole application.
    QApplication::sendEvent(&elsewhere, &tip);
    EXPECT_EQ(Main().StatusBar->currentMessage(), "a hint");
}

TEST_F(MainWindow, DestructionFreesOpenDocumentWindowsWithoutAsking) {
    Start();
    ShowMain();
    // A QPointer turns null when its object is deleted, so it can be checked after the application
    // has gone.
    QPointer<TDrawWindow> a = Main().CreateChild("a");
    Boxes.Answers = {true};
    EXPECT_TRUE(Main().close());
    App.reset();
    EXPECT_TRUE(a.isNull());
    // The single question is the one the main window asked at its close. Destroying the document
    // window adds none of its own.
    EXPECT_EQ(Boxes.Count(TBoxKind::Question), 1);
}

TEST_F(MainWindow, ToolWindowsWriteTheirSettingsBeforeTheSettingsGo) {
    Start();
    ShowMain();
    App->ShowToolWindows();
    App->ToolsWindow().move(33, 44);
    EXPECT_TRUE(Main().close());
    App.reset();
    // The position is read after the application has gone, which works because the settings belong
    // to the fixture.
    EXPECT_EQ(Settings.Find(setting::ToolX), 33);
    EXPECT_EQ(Settings.Find(setting::ToolY), 44);
}

TEST_F(MainWindow, TheToolStateFollowsTheActiveDocumentWindow) {
    Start();
    ShowMain();
    TToolMode& tools = App->ToolsWindow().ToolMode();
    TDrawWindow* a = Main().CreateChild("a");
    EXPECT_EQ(tools.ActiveWindow(), &a->Logic());
    TDrawWindow* b = Main().CreateChild("b");
    EXPECT_EQ(tools.ActiveWindow(), &b->Logic());
    // Switches back without opening or closing anything, so the tool state has to follow the
    // activation itself.
    Main().MdiArea->setActiveSubWindow(a);
    EXPECT_EQ(tools.ActiveWindow(), &a->Logic());
    CloseDocument(a);
    EXPECT_EQ(tools.ActiveWindow(), &b->Logic());
    CloseDocument(b);
    // After the last window has closed the tool state must let go of it, or it would point to a
    // deleted object.
    EXPECT_EQ(tools.ActiveWindow(), nullptr);
}

TEST_F(MainWindow, NoAtTheCloseQuestionKeepsTheDocument) {
    Start();
    ShowMain();
    QPointer<TDrawWindow> a = Main().CreateChild("a");
    a->Session().FPaper.NewCanvas("a", 40, 30);
    Boxes.Answers = {false};
    EXPECT_FALSE(a->close());
    // Carries out pending deletions now. If the refused close had scheduled one, the QPointer
    // below would be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(Boxes.Shown.back().Text, "本当に閉じますか？");
    EXPECT_TRUE(a->Session().FPaper.HasCanvas());
    EXPECT_EQ(Main().DocumentWindowCount(), 1);
    EXPECT_EQ(Main().ActiveChild(), a.data());
}

namespace {

// The document window's canvas with the keyboard focus in the active main window.
QWidget* FocusCanvas(TVLMain& main, TDrawWindow& window) {
    // Key presses reach the canvas, and shortcuts fire, only while their window is active. These
    // steps use EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    main.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    window.FormCanvas->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), window.FormCanvas);
    return window.FormCanvas;
}

} // namespace

TEST_F(MainWindow, CtrlZUndoesOnlyInAWindowThatMayRecord) {
    Start();
    ShowMain();
    TDrawWindow* a = Main().CreateChild("a");
    TDocSession& s = a->Session();
    s.FPaper.NewCanvas("a", 40, 30);
    a->RecompositeAll();
    // The test changes the session directly, past the menu, so it has to ask for the items to be
    // updated itself.
    Main().UpdateMenuItems();
    QWidget* canvas = FocusCanvas(Main(), *a);
    // Nothing to undo yet.
    EXPECT_FALSE(Main().MenuItem("UndoItem")->isEnabled());
    ASSERT_TRUE(s.FillActiveLayer(0xFF0000));
    // The length of the recorded stream after the fill. An undo that takes effect appends to the
    // stream, so an unchanged length shows that nothing happened.
    const int32_t filled = s.FPackets[0].Stream.Size;
    Main().UpdateMenuItems();
    EXPECT_TRUE(Main().MenuItem("UndoItem")->isEnabled());

    // The item is still enabled when the replay starts: the shortcut fires all the same.
    s.FReplaying = true;
    // The menu has not been updated since the replay began, so the item does not stop the key; the
    // undo itself has to refuse. The direct call below checks the same refusal without the menu.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s.FPackets[0].Stream.Size, filled);
    a->UndoActiveLayer();
    EXPECT_EQ(s.FPackets[0].Stream.Size, filled);

    s.FReplaying = false;
    Main().UpdateMenuItems();
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    // Only the bytes after the fill are compared, so the check covers exactly what the undo
    // recorded: three bytes.
    const test::Bytes all = test::Content(s.FPackets[0]);
    EXPECT_EQ(test::Bytes(all.begin() + filled, all.end()), (test::Bytes{0x10, 0x01, 0x00}));
    // The fill was the only step, and one undo has used it up.
    EXPECT_FALSE(s.FPaper.Layers->CanUndo(s.FPaper.Layers->GetActiveIndex()));
}

TEST_F(MainWindow, TheAltTapLeavesTheMenuBarAlone) {
    Start();
    ShowMain();
    TDrawWindow* a = Main().CreateChild("a");
    a->Session().FPaper.NewCanvas("a", 40, 30);
    QWidget* canvas = FocusCanvas(Main(), *a);
    // The click is a press and a release. Alt alone can move the focus to a menu bar, which would
    // take the keyboard away from the canvas.
    QTest::keyClick(canvas, Qt::Key_Alt);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), canvas);
    EXPECT_EQ(Main().MainMenu1->activeAction(), nullptr);
    EXPECT_EQ(a->Logic().FAlt.FAltDownCount, 0);
}

TEST_F(MainWindow, ThePaletteActsOnTheActiveDocumentWindow) {
    Start();
    ShowMain();
    TDrawWindow* a = Main().CreateChild("a");
    a->Session().FPaper.NewCanvas("a", 40, 30);
    a->RecompositeAll();
    // The point is in the tool window's own coordinates, so moving the zoom button in the palette
    // means changing it here.
    QTest::mouseClick(&App->ToolsWindow(), Qt::LeftButton, {}, QPoint(10, 130)); // zoom in
    EXPECT_EQ(a->Session().FPaper.View.ZoomLevel, 1);
    EXPECT_EQ(a->windowTitle().toStdString(), a->Session().FPaper.GetTitle());
}

TEST_F(MainWindow, AMaximisedDocumentWindowCloses) {
    Start();
    ShowMain();
    QPointer<TDrawWindow> a = Main().CreateChild("a");
    QPointer<TDrawWindow> b = Main().CreateChild("b");
    // The child is closed while maximised, when its state is tied to the main window's frame, and
    // the other child must become active as usual.
    b->showMaximized();
    CloseDocument(b);
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(Main().ActiveChild(), a.data());
    // The same state, but now the main window closes with the maximised child still open and its
    // destruction has to free the child.
    a->showMaximized();
    Boxes.Answers = {true};
    EXPECT_TRUE(Main().close());
    App.reset();
    EXPECT_TRUE(a.isNull());
}
