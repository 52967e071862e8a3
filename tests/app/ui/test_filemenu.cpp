/*
 * Runs the whole program over fake settings, message boxes, clock and screen, and checks the File
 * menu from the click down to the files written. Documents are made in a temporary folder and
 * opened through the menu, the file opener or a drop. The file chooser is scripted: a test queues
 * its answer before triggering the item and can read the requests afterwards. The preferences
 * tests follow the JPEG quality from the dialog into saved files by comparing bytes. Settings
 * reach the fake store when the program ends, so tests that read or seed them must end the run
 * first.
 */
#include "app/ui/FileChooser.h"

#include "FakeFileChooser.h"
#include "TestSupport.h"
#include "app/core/FakeMessageBoxes.h"
#include "app/ui/CanvasWidget.h"
#include "app/ui/DrawWin.h"
#include "app/ui/EnvWin.h"
#include "app/ui/Main.h"
#include "app/ui/MainRules.h"
#include "app/ui/VelmoraApp.h"
#include "engine/Paper.h"
#include "platform/FakeClock.h"
#include "platform/FakeScreen.h"
#include "platform/FakeSettings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QUrl>

#include <memory>
#include <vector>

using namespace velmora;

namespace {

// Holds the fake services for the whole test while the program itself can be ended and started
// again. The settings thus survive from one run to the next, as they would on a real machine.
class FileMenu : public test::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        // Set before the program starts, so a question asked during the start is answered with Yes
        // as well.
        Boxes.DefaultAnswer = true;
        Start();
    }
    // A run of the program over the settings as they are.
    void Start() {
        // Ends an earlier run first. It writes its settings as it ends, and the new run must read
        // them after that.
        App.reset();
        const TAppServices services{Raw,      Boxes, Clock, Screen,  Path("data"), "/opt/v/velmora",
                                    "/opt/v", {},    {},    &Chooser};
        App = std::make_unique<TVelmoraApp>(services);
        App->CreateWindows();
        Main().show();
        // The first activation arrives through the event loop. The limit of 50 rounds turns a
        // start that never finishes into a failed assertion instead of a hang.
        for (int i = 0; i < 50 && !Main().Logic().FirstActivationDone(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(Main().Logic().FirstActivationDone());
    }
    void TearDown() override {
        // The program has to end while its folder still exists, so it goes before the base class
        // clears up.
        App.reset();
        TempFolder::TearDown();
    }

    // Writes a 24 by 16 document without using the program under test. The canvas and the packet
    // are made separately, so both calls must be given the same size for the record to fit the
    // picture.
    std::string MakeDocument(const std::string& name) {
        TPaper paper;
        TEventPacket packet;
        EXPECT_TRUE(paper.NewCanvas("x", 24, 16));
        packet.RecordNewCanvas(24, 16);
        const std::string path = Path(name);
        EXPECT_EQ(paper.SaveToFile(path, packet), TDocSaveStatus::Saved);
        return path;
    }

    TVLMain& Main() { return App->MainWindow(); }
    TEnvWindow& Env() { return App->EnvWindow(); }
    // File > preferences, the slider at quality, then OK or Cancel.
    void Preferences(int quality, bool ok) {
        // The click returns while the dialog is open, which is what lets the following lines
        // operate it from the same function.
        Main().MenuItem("EnvWinItem")->trigger();
        ASSERT_TRUE(Env().isVisible());
        Env().TrackBarJpeg->setValue(quality);
        QTest::mouseClick(ok ? Env().BitBtn1 : Env().BitBtn2, Qt::LeftButton);
        ASSERT_FALSE(Env().isVisible());
    }
    // Save as to the name; the file's bytes.
    test::Bytes SaveAs(const std::string& name) {
        // The chooser is asked during the trigger, so its answer must be in place beforehand. The
        // file is read back straight away because the save is finished when the trigger returns.
        Chooser.Answer(Path(name), 3);
        Main().MenuItem("FileSaveAsItem")->trigger();
        return Read(Path(name));
    }
    // The active document's composite as JPEG at the quality.
    test::Bytes Jpeg(int32_t quality) {
        // Gives the reference bytes for a quality by calling the encoder directly. The quality is
        // part of the file name, so two references do not overwrite each other.
        const std::string path = Path("q" + std::to_string(quality) + ".jpg");
        EXPECT_TRUE(Main().ActiveChild()->Session().FPaper.Composite.SaveJPEG(path, quality));
        return Read(path);
    }
    int32_t Stored(const char* name) const {
        int32_t v = -1;
        EXPECT_TRUE(Raw.ReadInt(ProductKey, name, v)) << name;
        return v;
    }
    bool Enabled(const char* id) {
        // The File menu's items follow the document when it opens.
        emit Main().Menu("File1")->aboutToShow();
        return Main().MenuItem(id)->isEnabled();
    }

    TFakeSettings Raw;
    TFakeMessageBoxes Boxes;
    TFakeClock Clock{100};
    TFakeScreenMetrics Screen{1024, 738};
    test::TFakeFileChooser Chooser;
    // Declared last and so destroyed first, while the services it was given still exist.
    std::unique_ptr<TVelmoraApp> App;
};

} // namespace

// Qt takes the patterns from the parentheses at the end of a filter. A text that already ends in
// them, such as the bitmap one, must not get a second pair, and one that names the pattern outside
// them needs a pair added.
TEST(NameFilters, PatternsInParenthesesOnce) {
    const QStringList open = NameFilters(FileDialogDef(TFileDialog::OpenBitmap).Filter);
    ASSERT_EQ(open.size(), 3);
    EXPECT_EQ(open[0], QString::fromUtf8("Velmora標準形式 (*.vmi)"));
    EXPECT_EQ(open[2], QString::fromUtf8("JPEGファイル形式 (*.jpg)"));
    const QStringList save = NameFilters(FileDialogDef(TFileDialog::SaveBitmap).Filter);
    ASSERT_EQ(save.size(), 3);
    EXPECT_EQ(save[0], QString::fromUtf8("Velmora形式 (画像データ) *.vmi (*.vmi)"));
    EXPECT_EQ(save[1], QString::fromUtf8("Windowsビットマップファイル(*.bmp)"));
}

TEST_F(FileMenu, OpenThroughTheMenuAndTheDefaultOpener) {
    const std::string doc = MakeDocument("a.vmi");
    Chooser.Answer(doc, 1);
    Main().MenuItem("FileOpenItem")->trigger();
    ASSERT_EQ(Main().DocumentWindowCount(), 1);
    TDrawWindow* w = Main().ActiveChild();
    EXPECT_EQ(w->Session().FPaper.Name, doc);
    EXPECT_EQ(w->windowTitle().toStdString(), w->Session().FPaper.GetTitle());
    // Opening the same file again makes a second window and does not go back to the first. The
    // opener reports failure for the text file.
    EXPECT_TRUE(App->FileOpener(doc));
    EXPECT_EQ(Main().DocumentWindowCount(), 2);
    EXPECT_FALSE(App->FileOpener(Path("a.txt")));
    EXPECT_TRUE(Enabled("FileSaveItem"));
    EXPECT_TRUE(Enabled("FileCloseItem"));
}

TEST_F(FileMenu, AnOpenedDocumentIsFittedAndPainted) {
    TPaper paper;
    TEventPacket packet;
    ASSERT_TRUE(paper.NewCanvas("x", 40, 30));
    // The colour goes into the saved picture but not into the packet, so finding it on the screen
    // shows that the picture part of the file was loaded.
    paper.Layers->SetPaperColor(0xFF2040);
    packet.RecordNewCanvas(40, 30);
    const std::string path = Path("red.vmi");
    ASSERT_EQ(paper.SaveToFile(path, packet), TDocSaveStatus::Saved);
    ASSERT_TRUE(App->FileOpener(path));
    TDrawWindow* w = Main().ActiveChild();
    QCoreApplication::processEvents();
    const QImage& image = w->FormCanvas->Image();
    EXPECT_EQ(image.size(), QSize(40 + 80, 30 + 80));
    // Placed 32 pixels in from the left and the top: the bar positions are
    // half their maximum less half the picture less 32.
    for (const QPoint p : {QPoint(32, 32), QPoint(71, 61)})
        EXPECT_EQ(image.pixel(p) & 0xFFFFFF, 0xFF2040u) << p.x() << "," << p.y();
    // These points lie one pixel outside each edge. The picture starts at 32 and is 40 by 30, so
    // it ends at 71 and 61; 31 and 72 across, and 31 and 62 down, must show something else.
    for (const QPoint p : {QPoint(31, 40), QPoint(72, 40), QPoint(40, 31), QPoint(40, 62)})
        EXPECT_NE(image.pixel(p) & 0xFFFFFF, 0xFF2040u) << p.x() << "," << p.y();
}

TEST_F(FileMenu, DoubleClickOnTheFreeAreaOpens) {
    QTest::mouseDClick(Main().MdiArea->viewport(), Qt::LeftButton);
    ASSERT_EQ(Chooser.Requests.size(), 1u);
    EXPECT_EQ(Chooser.Requests[0].Dialog, TFileDialog::OpenBitmap);
}

TEST_F(FileMenu, SaveOnALockedOrReplayingDocumentDoesNothing) {
    const std::string doc = MakeDocument("a.vmi");
    ASSERT_TRUE(App->FileOpener(doc));
    TDocSession& session = Main().ActiveChild()->Session();
    // An untitled document has to ask for a file name when saved. That makes the chooser's request
    // list show whether a save was attempted, which a document with a path would not reveal.
    session.FPaper.Name = "NONAME";
    for (const bool locked : {true, false}) {
        // The items were enabled when the menu last opened; the shortcut
        // comes after the document changed.
        ASSERT_TRUE(Enabled("FileSaveItem"));
        // The first round tests a locked document and the second a replaying one, never both
        // together, so each condition has to block the saves by itself.
        session.FPaper.SetLocked(locked ? 1 : 0);
        session.FReplaying = !locked;
        // The items are triggered without opening the menu again. They are still enabled from
        // before, so the handlers have to refuse by themselves.
        for (const char* id : {"FileSaveItem", "FileSaveAsItem", "FileSaveCopyItem",
                               "EventExportItem", "EventExportLockItem"})
            Main().MenuItem(id)->trigger();
        EXPECT_TRUE(Chooser.Requests.empty());
        EXPECT_FALSE(Enabled("FileSaveItem"));
        EXPECT_FALSE(Enabled("EventExportItem"));
        session.FPaper.SetLocked(0);
        session.FReplaying = false;
    }
    ASSERT_TRUE(Enabled("FileSaveItem"));
    // With both conditions cleared the same item does ask for a name, which shows that the empty
    // request list above was due to the refusal.
    Main().MenuItem("FileSaveItem")->trigger();
    ASSERT_EQ(Chooser.Requests.size(), 1u);
    EXPECT_EQ(Chooser.Requests[0].Dialog, TFileDialog::SaveBitmap);
}

TEST_F(FileMenu, FortyDroppedFilesOpenThirtyOne) {
    const std::string doc = MakeDocument("d.vmi");
    QList<QUrl> urls;
    // The same document is used forty times; since opening a file twice gives two windows, the
    // count still shows how many drops were taken.
    for (int i = 0; i < 40; ++i) urls << QUrl::fromLocalFile(QString::fromStdString(doc));
    QMimeData data;
    data.setUrls(urls);
    // The drop goes where the drag entered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &drop);
    // A message box during the drop counts as a failure and its text is reported, so the files
    // beyond the thirty-first must be left out silently.
    for (const TMessageBox& box : Boxes.Shown) ADD_FAILURE() << box.Text;
    EXPECT_EQ(Main().DocumentWindowCount(), 31);
}

TEST_F(FileMenu, RecoveredDocumentIsRenamedUntitled) {
    ASSERT_TRUE(App->FileOpener(MakeDocument("r.vmi")));
    // The document keeps its content but loses its path, so a later save cannot go to the
    // recovered file without asking. The title must follow the new name.
    Main().NameOpenedDocumentNoname();
    TDrawWindow* w = Main().ActiveChild();
    EXPECT_EQ(w->Session().FPaper.Name, "NONAME");
    EXPECT_EQ(w->windowTitle().toStdString(), w->Session().FPaper.GetTitle());
}

TEST_F(FileMenu, PreferencesShowModallyAndReturnAtOnce) {
    ASSERT_TRUE(Main().MenuItem("EnvWinItem")->isEnabled());
    Main().MenuItem("EnvWinItem")->trigger();
    // Back here with the dialog up: no loop of its own runs.
    ASSERT_TRUE(Env().isVisible());
    EXPECT_TRUE(Env().isModal());
    EXPECT_EQ(Env().windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(Env().Label2->text(), QStringLiteral("[80%]"));
    EXPECT_EQ(Env().TrackBarJpeg->value(), 80);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = Env().frameGeometry();
    // The dialog is centred in the available area, with its frame included. Each half is rounded
    // down by itself, and the test repeats that arithmetic to match to the pixel.
    EXPECT_EQ(frame.x(), area.x() + area.width() / 2 - frame.width() / 2);
    EXPECT_EQ(frame.y(), area.y() + area.height() / 2 - frame.height() / 2);
    QTest::mouseClick(Env().BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(Env().isVisible());
}

TEST_F(FileMenu, StoredJpegQualityIsShownAndUsed) {
    // Between two runs: the first writes its values as it ends.
    App.reset();
    // The value is written between two runs. Written earlier, it would be replaced by the first
    // run's own value when that run ends.
    Raw.WriteInt(ProductKey, "JpegQuality", 30);
    Start();
    ASSERT_TRUE(App->FileOpener(MakeDocument("a.vmi")));
    EXPECT_EQ(SaveAs("stored.jpg"), Jpeg(30));
    Main().MenuItem("EnvWinItem")->trigger();
    EXPECT_EQ(Env().Label2->text(), QStringLiteral("[30%]"));
    EXPECT_EQ(Env().TrackBarJpeg->value(), 30);
    QTest::mouseClick(Env().BitBtn2, Qt::LeftButton);
}

// Follows three saves: at the default of 80, at 55 after OK, and still at 55 after a Cancel with
// the slider at 20. The last opening shows that the slider also returns to the accepted value.
TEST_F(FileMenu, PreferencesOkSetsTheQualityOfJpegSaves) {
    ASSERT_TRUE(App->FileOpener(MakeDocument("a.vmi")));
    Main().ActiveChild()->Session().FPaper.Layers->SetPaperColor(0x3070B0);
    Main().ActiveChild()->RecompositeAll();
    const test::Bytes at80 = Jpeg(80), at55 = Jpeg(55);
    // If both qualities gave the same bytes, the comparisons below would pass whatever quality was
    // used.
    ASSERT_NE(at80, at55);
    EXPECT_EQ(SaveAs("first.jpg"), at80);
    Preferences(55, true);
    EXPECT_EQ(Env().JpegQuality(), 55);
    EXPECT_EQ(SaveAs("second.jpg"), at55);
    Preferences(20, false);
    EXPECT_EQ(SaveAs("third.jpg"), at55);
    Main().MenuItem("EnvWinItem")->trigger();
    EXPECT_EQ(Env().TrackBarJpeg->value(), 55);
    QTest::mouseClick(Env().BitBtn2, Qt::LeftButton);
}

TEST_F(FileMenu, PreferencesOkRepaintsTheActiveDocument) {
    ASSERT_TRUE(App->FileOpener(MakeDocument("a.vmi")));
    TDrawWindow* w = Main().ActiveChild();
    QCoreApplication::processEvents();
    // A reference to the widget's own image, so later paints show through it without fetching it
    // again. Point 40,40 lies inside the 24 by 16 picture, which starts at 32,32.
    const QImage& image = w->FormCanvas->Image();
    ASSERT_EQ(image.pixel(40, 40) & 0xFFFFFF, 0xFFFFFFu);
    // Changed behind the window's back: shown only after a repaint.
    w->Session().FPaper.Layers->SetPaperColor(0x20A040);
    Preferences(80, false);
    EXPECT_EQ(image.pixel(40, 40) & 0xFFFFFF, 0xFFFFFFu);
    // The quality stays at 80, so the repaint must come from OK itself and not from a changed
    // value.
    Preferences(80, true);
    EXPECT_EQ(image.pixel(40, 40) & 0xFFFFFF, 0x20A040u);
}

TEST_F(FileMenu, PreferencesOkReopensTheTabletContextWhenThereIsATablet) {
    TWinTab32& tablet = App->Rules()->WinTab();
    ASSERT_EQ(tablet.Available, 0);
    // With no tablet available, OK must not open a context.
    Preferences(70, true);
    EXPECT_EQ(tablet.Context, 0);
    tablet.DeviceSeen();
    // Closes the context after the device has been seen, so that the open context found after OK
    // can only have been opened by OK.
    tablet.CloseContext();
    Preferences(70, true);
    EXPECT_EQ(tablet.Context, 1);
    EXPECT_EQ(tablet.OwnerWindow, static_cast<const void*>(&Main()));
}

TEST_F(FileMenu, AllSevenPreferencesAreWrittenAtTheEnd) {
    EXPECT_FALSE(Raw.ValueExists(ProductKey, "JpegQuality"));
    Preferences(42, true);
    // OK changes the value in the running program but does not store it. The fake store belongs to
    // the fixture, so it can still be read after the program has ended.
    EXPECT_FALSE(Raw.ValueExists(ProductKey, "JpegQuality"));
    App.reset();
    const std::vector<std::pair<const char*, int32_t>> stored{
        {"GridWidth", 25},           {"JpegQuality", 42},   {"TabletCorrect", 0},
        {"TabletCorrectX", 0},       {"TabletCorrectY", 0}, {"TabletCorrectWidth", 100},
        {"TabletCorrectHeight", 100}};
    for (const auto& [name, value] : stored) EXPECT_EQ(Stored(name), value) << name;
}
