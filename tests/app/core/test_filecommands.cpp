/*
 * Exercises the file commands from dialog or path through to window and disk, using real files in
 * a temporary folder and fakes for the boxes, chooser, windows, settings and clock. The fixture
 * builds the commands over these fakes, and the tests keep hold of them, so both sides share one
 * state. A test queues an answer in the chooser or the boxes, calls a command, and then reads what
 * the fakes recorded, the session inside the host's window and the bytes on disk. The save, export
 * and capture commands act on the host's active window, so such tests first make or open a
 * document.
 */
#include "app/core/FileCommands.h"

#include "FakeDocumentHost.h"
#include "FakeFileChooser.h"
#include "TestSupport.h"
#include "app/core/FakeMessageBoxes.h"
#include "app/core/Localize.h"
#include "app/core/SettingsSchema.h"
#include "engine/Stroke.h"
#include "platform/FakeClock.h"
#include "platform/FakeSettings.h"

#include <memory>
#include <string>
#include <vector>

using namespace velmora;
using test::Bytes;
using test::TFakeDocWindow;
using TFakeHost = test::TFakeDocumentHost;

namespace {

class FileCommands : public test::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        // Questions are answered yes unless a test queues something else, so only a no has to be
        // pushed into Boxes.Answers.
        Boxes.DefaultAnswer = true;
        // The date goes in as a callable that reads Date when it is called, which lets a test
        // change the day halfway through.
        Commands.emplace(TFileServices{Settings, Texts, Boxes, Chooser, Host, Clock, Brush,
                                       Dir.string(), [this] { return Date; }});
        Texts.ApplyLanguage(LangEnglish);
        // LastText() is empty when no box was shown. If one of these messages were empty too, a
        // comparison with it would pass although nothing appeared.
        for (const std::string* text :
             {&T().MsgFileNotFound, &T().MsgUnknownFormat, &T().MsgWriteFailed, &T().MsgCaptured})
            ASSERT_FALSE(text->empty());
    }

    // A document file of that size with its record.
    std::string MakeDocument(const std::string& name, int32_t w, int32_t h) {
        // The same native save is used whatever the name ends in, so a valid document can be
        // stored under a foreign extension. The packet gets the canvas size as well, so that
        // record and picture agree.
        TPaper paper;
        TEventPacket packet;
        EXPECT_TRUE(paper.NewCanvas("x", w, h));
        packet.RecordNewCanvas(w, h);
        const std::string path = Path(name);
        EXPECT_EQ(paper.SaveToFile(path, packet), TDocSaveStatus::Saved);
        return path;
    }
    std::string MakeBitmap(const std::string& name, int32_t w, int32_t h) {
        TTC raster(w, h);
        // Each pixel holds its column modulo 251, which stays within the blue byte. A pixel read
        // back later therefore tells which column it came from: column 4999 holds 230 and column
        // 321 holds 70.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) raster.Row(y)[x] = 0xFF000000u | uint32_t(x % 251);
        const std::string path = Path(name);
        EXPECT_TRUE(raster.SaveToBMP(path));
        return path;
    }
    // An event file: the new canvas and then selections, events in all with
    // the end mark.
    std::string MakeEventFile(const std::string& name, int32_t events, bool protect) {
        TEventPacket packet;
        packet.RecordNewCanvas(40, 30);
        // Counting starts at 2 because the new canvas and the end mark are events too: with events
        // = 10 the loop adds 8 selections.
        for (int32_t i = 2; i < events; ++i) packet.RecordSelectLayer(0);
        packet.AddEndMark();
        const std::string path = Path(name);
        EXPECT_EQ(packet.ExportFile(path, protect), TExportStatus::Exported);
        return path;
    }
    // A fresh untitled document in a window, as the new-canvas dialog makes it.
    TFakeDocWindow& NewDocument(int32_t w = 40, int32_t h = 30) {
        auto session = std::make_unique<TDocSession>();
        session->FPaper.NewCanvas("NONAME", w, h);
        session->FPackets[0].RecordNewCanvas(w, h);
        Host.CreateChild(std::move(session), "");
        // Relies on CreateChild having made the new window the active one, which is also the
        // window the commands work on.
        return *Host.Active;
    }
    std::string LastText() const { return Boxes.Shown.empty() ? "" : Boxes.Shown.back().Text; }
    const TInterfaceTexts& T() const { return Texts.Texts(); }

    // The order of the members matters: Settings is built on Raw, and Commands comes last so that
    // it is destroyed before the services it was given.
    TFakeSettings Raw;
    TSettingsStore Settings{Raw};
    TLocalize Texts;
    TFakeMessageBoxes Boxes;
    test::TFakeFileChooser Chooser;
    TFakeHost Host;
    // The import test expects this start value back as the time of the first replay step.
    TFakeClock Clock{1234};
    TStroke Brush;
    TDate Date{2004, 7, 5};
    // Made in SetUp, once the folder exists.
    std::optional<TFileCommands> Commands;
    TFileCommands& Files() { return *Commands; }
};

// The extension runs from the last dot of the file name alone. A dot in a folder name does not
// count, so "a.b/file" has none. BaseNameOf cuts off just that last extension, and FolderOf keeps
// the closing slash.
TEST(FilePaths, UpperExtensionOfTheFileName) {
    EXPECT_EQ(UpperExtension("x.tar.VmI"), ".VMI");
    EXPECT_EQ(UpperExtension("pic.jpeg"), ".JPEG");
    EXPECT_EQ(UpperExtension("a.b/file"), "");
    EXPECT_EQ(UpperExtension("/d/a.bmp"), ".BMP");
    EXPECT_EQ(BaseNameOf("pics/cat.vmi"), "cat");
    EXPECT_EQ(BaseNameOf("pic.v1.vmi"), "pic.v1");
    EXPECT_EQ(FolderOf("/pics/cat.vmi"), "/pics/");
}

// The position is half the view minus half the picture minus 32, each half cut toward zero. For -3
// and 1 that is -1 - 0 - 32 = -33, where rounding down would give -34.
TEST(FilePaths, PlacedBarPositionTruncatesTowardZero) {
    EXPECT_EQ(CentredBarPosition(1000, 41), 500 - 20 - 32);
    EXPECT_EQ(CentredBarPosition(0, 300), -182);
    EXPECT_EQ(CentredBarPosition(-3, 1), -1 - 0 - 32);
}

TEST(FileDialogs, FiltersAndDefaultExtensions) {
    // The default extension belongs to the dialog and not to the word bitmap in its name: this one
    // proposes vmi, while the copy dialog proposes bmp.
    EXPECT_EQ(FileDialogDef(TFileDialog::OpenBitmap).DefaultExt, "vmi");
    EXPECT_EQ(FileDialogDef(TFileDialog::SaveEvent).Title, "イベントファイルの保存");
    EXPECT_EQ(FileDialogDef(TFileDialog::SaveCopy).DefaultExt, "bmp");
    EXPECT_EQ(FileDialogDef(TFileDialog::SaveCopy).Title, "ファイルの複製を保存");
    // A filter is the shown text and its pattern, separated by a bar.
    EXPECT_EQ(FileDialogDef(TFileDialog::OpenEvent).Filter, "Velmoraイベント形式 (*.vmk)|*.vmk");
    EXPECT_TRUE(FileDialogDef(TFileDialog::SaveBitmap).Save);
    EXPECT_FALSE(FileDialogDef(TFileDialog::OpenBitmap).Save);
}

// The files made here all hold a valid document, so the name alone decides. An extension that is
// not handled is refused without a box, while a handled one that leads to no readable file reports
// it as not found.
TEST_F(FileCommands, OpenByExtension) {
    const std::string doc = MakeDocument("x.tar.VmI", 40, 30);
    MakeDocument("pic.jpeg", 40, 30);
    MakeDocument("a.txt", 40, 30);
    std::filesystem::create_directories(Dir / "a.b");
    MakeDocument("a.b/file", 40, 30);
    // A folder that is named like a document exists on disk, yet has to be reported like a missing
    // file.
    std::filesystem::create_directory(Dir / "p.vmi");
    struct Case {
        std::string Name;
        bool Opens;
        int Boxes;
    };
    const Case cases[] = {
        {"x.tar.VmI", true, 0}, {"pic.jpeg", false, 0}, {"a.txt", false, 0},
        {"a.b/file", false, 0}, {"p.vmi", false, 1},    {"missing.vmi", false, 1},
    };
    for (const Case& c : cases) {
        // Windows opened by earlier cases stay open, so the growth is checked and not the total.
        const size_t windows = Host.Windows.size();
        // Without this the box count and LastText() would still include the case before.
        Boxes.Shown.clear();
        EXPECT_EQ(Files().OpenFileByExt(Path(c.Name)), c.Opens) << c.Name;
        EXPECT_EQ(Host.Windows.size(), windows + (c.Opens ? 1 : 0)) << c.Name;
        ASSERT_EQ(int(Boxes.Shown.size()), c.Boxes) << c.Name;
        if (c.Boxes) {
            EXPECT_EQ(LastText(), T().MsgFileNotFound) << c.Name;
        }
    }
    // The first case is the one that opens, so window 0 belongs to it. The document takes the full
    // path as its name.
    TFakeDocWindow& w = Host.Window(0);
    EXPECT_EQ(w.Session().FPaper.Name, doc);
    EXPECT_EQ(w.Caption, w.Session().FPaper.GetTitle());
    EXPECT_EQ(w.Left, 0);
    // For the 40 x 30 picture these come to 500 - 20 - 32 = 448 and 300 - 15 - 32 = 253.
    EXPECT_EQ(w.HBar, CentredBarPosition(1000, 40));
    EXPECT_EQ(w.VBar, CentredBarPosition(600, 30));
    EXPECT_EQ(w.ClientW, 40 + 80);
    EXPECT_EQ(w.Recomposites, 1);
}

TEST_F(FileCommands, SecondWindowIsPlacedSixteenPixelsOn) {
    const std::string doc = MakeDocument("a.vmi", 40, 30);
    Files().OpenFileByExt(doc);
    // Opening another document has to bring a maximized window back to normal, which the check
    // after the second open confirms.
    Host.Window(0).Maximized = true;
    Files().OpenFileByExt(doc);
    EXPECT_FALSE(Host.Window(0).Maximized);
    EXPECT_EQ(Host.Window(1).Left, 16);
    EXPECT_EQ(Host.Window(1).Top, 16);
}

TEST_F(FileCommands, OpenByTheSelectedFilterNotTheExtension) {
    TFakeDocWindow& active = NewDocument();
    active.Session().FPaper.Name = "/old/name.vmi";
    const std::string bmp = MakeBitmap("b.bmp", 20, 10);
    // Filter 1 has the bitmap read as a document, which fails although the extension is right. The
    // same file opens below with filter 2.
    Chooser.Answer(bmp, 1);
    Files().FileOpenItemClick();
    EXPECT_EQ(LastText(), T().MsgUnknownFormat);
    EXPECT_EQ(Host.Windows.size(), 1u);
    // A failed open must not touch the document that was active before.
    EXPECT_EQ(active.Session().FPaper.Name, "/old/name.vmi");
    // The chosen folder is stored even though the open failed, and the next dialog starts from it.
    EXPECT_EQ(Settings.Get(setting::Path), Dir.string() + "/");

    // An answer serves one dialog. The third call below finds none queued and so counts as
    // cancelled.
    Chooser.Answer(bmp, 2);
    Files().FileOpenItemClick();
    ASSERT_EQ(Host.Windows.size(), 2u);
    EXPECT_EQ(Host.Window(1).Session().FPaper.Name, bmp);
    EXPECT_EQ(Chooser.Requests.back().StartFolder, Dir.string() + "/");
    EXPECT_EQ(Chooser.Requests.back().Dialog, TFileDialog::OpenBitmap);

    Files().FileOpenItemClick(); // cancelled
    EXPECT_EQ(Host.Windows.size(), 2u);
}

TEST_F(FileCommands, NoToEventsLostMakesNoWindow) {
    const std::string bmp = MakeBitmap("b.bmp", 20, 10);
    // A plain picture carries no event record, so opening one asks first. A no leaves neither a
    // window nor a half-made document in the host.
    Boxes.Answers.push_back(false);
    EXPECT_FALSE(Files().OpenFileByExt(bmp));
    EXPECT_TRUE(Host.Windows.empty());
    EXPECT_EQ(Boxes.Shown.back().Kind, TBoxKind::Question);
    EXPECT_EQ(LastText(), T().MsgEventsLostConfirm);
}

// A picture wider than 5000 is cut to that width and loses its name. Since saving an untitled
// document asks for a file name, the cropped picture cannot silently replace the wider file.
TEST_F(FileCommands, WideBitmapIsCroppedAndUntitled) {
    const std::string bmp = MakeBitmap("wide.bmp", 6000, 300);
    ASSERT_TRUE(Files().OpenFileByExt(bmp));
    TDocSession& s = Host.Window(0).Session();
    EXPECT_EQ(s.FPaper.GetWidth(), 5000);
    EXPECT_EQ(s.FPaper.GetHeight(), 300);
    EXPECT_EQ(s.FPaper.Name, "NONAME");
    // The record holds the cropped size in little-endian order: 0x1388 is 5000 and 0x012C is 300.
    // With the file's 6000 in it, a replay would build a canvas of another size than the document.
    EXPECT_EQ(test::Content(s.FPackets[0]), (Bytes{0x00, 0x02, 0x88, 0x13, 0x2C, 0x01}));
    EXPECT_EQ(s.FPaper.EventsIncomplete, 1);
    // The pixels came from a file and not from events, so an event file could not rebuild them.
    // Saving the picture itself stays possible.
    EXPECT_FALSE(Files().FileMenuState().EventExport);
    EXPECT_TRUE(Files().FileMenuState().Save);
    const TBlockImage& image = s.FPaper.Layers->GetLayer(0)->Image;
    // Column 4999 is the last one kept. Its value shows that the crop took columns from the left
    // without a shift; the mask drops the alpha byte.
    EXPECT_EQ(image.GetPixel(4999, 0) & 0xFFFFFF, uint32_t(4999 % 251));
    EXPECT_EQ(image.GetPixel(1234, 299) & 0xFFFFFF, uint32_t(1234 % 251));
    // The composite has to be built during the open, not just the layer's image.
    EXPECT_EQ(s.FPaper.Composite.Row(7)[321] & 0xFFFFFF, uint32_t(321 % 251));
    EXPECT_EQ(Host.LayerLists, 1);
}

// A picture that fits keeps its path as its name, unlike a cropped one, and its record starts with
// a new canvas of the picture's size.
TEST_F(FileCommands, PictureOpensNamedByItsPath) {
    const std::string bmp = MakeBitmap("small.bmp", 30, 20);
    ASSERT_TRUE(Files().OpenFileByExt(bmp));
    TFakeDocWindow& w = Host.Window(0);
    EXPECT_EQ(w.Session().FPaper.Name, bmp);
    EXPECT_EQ(w.Caption, w.Session().FPaper.GetTitle());
    EXPECT_EQ(w.ClientW, 30 + 80);
    EXPECT_EQ(test::Content(w.Session().FPackets[0]), (Bytes{0x00, 0x02, 30, 0, 20, 0}));
}

// Refusals come in two forms. Broken pictures and a .vmi with a foreign start give the general
// message, while files that start with VMI but cannot be read give a warning with the document
// loader's own text.
TEST_F(FileCommands, BrokenPicturesAreRefused) {
    const std::string bmp = Write("broken.bmp", Bytes{'X', 'Y', 1, 2, 3, 4});
    const std::string jpg = Write("broken.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 1, 2});
    const std::string vmi = Write("broken.vmi", Bytes{'V', 'M', 'I', '2', 1});
    const std::string old = Write("old.vmi", Bytes{'V', 'M', 'I', ' ', 0, 0, 0, 0});
    const std::string foreign = Write("foreign.vmi", Bytes{'R', 'I', 'F', 'F', 0});
    for (const std::string& path : {bmp, jpg}) {
        // Both paths expect the same text, so a box left from the first would hide a missing one
        // for the second.
        Boxes.Shown.clear();
        EXPECT_FALSE(Files().OpenFileByExt(path)) << path;
        EXPECT_EQ(LastText(), T().MsgUnknownFormat) << path;
    }
    for (const std::string& path : {vmi, old}) {
        EXPECT_FALSE(Files().OpenFileByExt(path)) << path;
        EXPECT_EQ(Boxes.Shown.back().Kind, TBoxKind::Warning) << path;
        EXPECT_EQ(LastText(), DocUnknownFormatText) << path;
    }
    EXPECT_FALSE(Files().OpenFileByExt(foreign));
    EXPECT_EQ(LastText(), T().MsgUnknownFormat);
    EXPECT_TRUE(Host.Windows.empty());
}

// The first save of an untitled document goes through the dialog and gives the document that path
// as its name. From then on a plain save writes there without asking, in the format of the
// extension.
TEST_F(FileCommands, UntitledSavedAsJpegThenSaveRewritesIt) {
    TFakeDocWindow& w = NewDocument();
    const std::string jpg = Path("a.jpg");
    Chooser.Answer(jpg, 3);
    Files().FileSaveItemClick();
    ASSERT_EQ(Chooser.Requests.size(), 1u);
    EXPECT_EQ(Chooser.Requests[0].Dialog, TFileDialog::SaveBitmap);
    EXPECT_EQ(Chooser.Requests[0].FileName, "*.vmi");
    EXPECT_EQ(Chooser.Requests[0].FilterIndex, 1);
    EXPECT_EQ(LastText(), T().MsgImageSaved);
    const Bytes first = Read(jpg);
    ASSERT_GE(first.size(), 3u);
    // A JPEG stream begins with the bytes FF D8.
    EXPECT_EQ(first[0], 0xFF);
    EXPECT_EQ(first[1], 0xD8);
    EXPECT_EQ(w.Session().FPaper.Name, jpg);
    EXPECT_EQ(w.Caption, w.Session().FPaper.GetTitle());

    // With the file gone, the bytes read below can only come from the second save.
    std::filesystem::remove(jpg);
    Files().FileSaveItemClick();
    EXPECT_EQ(Chooser.Requests.size(), 1u);
    EXPECT_EQ(Read(jpg), first);
}

// The quality is asked from the host at each save. A JPEG stores quantisation tables that depend
// on it, so the two files differ even where the pixels look alike.
TEST_F(FileCommands, JpegTakesThePreferencesQuality) {
    NewDocument(64, 64);
    Host.Quality = 5;
    ASSERT_TRUE(Files().SaveFileByExt(Path("low.jpg")));
    Host.Quality = 100;
    ASSERT_TRUE(Files().SaveFileByExt(Path("high.jpg")));
    EXPECT_NE(Read(Path("low.jpg")), Read(Path("high.jpg")));
}

TEST_F(FileCommands, SavedDocumentAndBitmapReadBack) {
    TFakeDocWindow& w = NewDocument(12, 9);
    // The paper colour gives the flattened picture a known value, which is read back from the
    // bitmap below.
    w.Session().FPaper.Layers->SetPaperColor(0x123456);
    ASSERT_TRUE(Files().SaveFileByExt(Path("d.vmi")));
    ASSERT_TRUE(Files().SaveFileByExt(Path("d.bmp")));
    TTCDC raster;
    ASSERT_EQ(raster.LoadBMP(Path("d.bmp")), TImageLoad::Loaded);
    EXPECT_EQ(raster.Width, 12);
    EXPECT_EQ(raster.Row(4)[5] & 0xFFFFFF, 0x123456u);
    ASSERT_TRUE(Files().OpenFileByExt(Path("d.vmi")));
    EXPECT_EQ(Host.Window(1).Session().FPaper.GetWidth(), 12);
    const Bytes record = test::Content(Host.Window(1).Session().FPackets[0]);
    // The original record is just the six bytes of its new-canvas event. Only that beginning is
    // compared, so the reopened record may hold more behind it.
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 6), test::Content(w.Session().FPackets[0]));
}

// The proposal is the name without folder and extension. Unlike a plain save or a save under a new
// name, a copy leaves the document's own name as it was.
TEST_F(FileCommands, SaveCopyProposesTheBareNameAndKeepsTheName) {
    TFakeDocWindow& w = NewDocument();
    w.Session().FPaper.Name = "pics/cat.vmi";
    const std::string copy = Path("copy.bmp");
    Chooser.Answer(copy, 1);
    Files().FileSaveCopyItemClick();
    ASSERT_EQ(Chooser.Requests.size(), 1u);
    EXPECT_EQ(Chooser.Requests[0].Dialog, TFileDialog::SaveCopy);
    EXPECT_EQ(Chooser.Requests[0].FileName, "cat");
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(w.Session().FPaper.Name, "pics/cat.vmi");

    w.Session().FPaper.Name = "NONAME";
    // No answer is queued, so this dialog is cancelled, but its request is still recorded. An
    // untitled document proposes an empty name and not NONAME.
    Files().FileSaveCopyItemClick();
    EXPECT_EQ(Chooser.Requests[1].FileName, "");
}

// The extension is checked before anything is written or renamed, so a refusal leaves no file
// behind and the document keeps its name.
TEST_F(FileCommands, SaveNameOfAnotherFormatIsRefused) {
    TFakeDocWindow& w = NewDocument();
    w.Session().FPaper.Name = "/keep/me.vmi";
    Chooser.Answer(Path("pic.png"));
    Files().FileSaveAsItemClick();
    EXPECT_EQ(Chooser.Requests.at(0).FileName, "");
    EXPECT_EQ(LastText(), T().MsgUnknownFormat);
    EXPECT_EQ(w.Session().FPaper.Name, "/keep/me.vmi");
    EXPECT_FALSE(std::filesystem::exists(Path("pic.png")));
}

TEST_F(FileCommands, FailedWriteKeepsTheOldFileAndName) {
    // The saved document has to be larger than the 64 bytes allowed further down, or that limit
    // would not make the write fail.
    TFakeDocWindow& w = NewDocument(200, 200);
    const std::string old = Path("old.vmi");
    ASSERT_TRUE(Files().SaveFileByExt(old));
    w.Session().FPaper.Name = old;
    const Bytes before = Read(old);
    // A plain file where the path needs a folder makes the write below fail at once.
    Write("blocker", Bytes{1});
    Chooser.Answer(Path("blocker/new.vmi"));
    Files().FileSaveAsItemClick();
    EXPECT_EQ(Boxes.Shown.back().Kind, TBoxKind::Error);
    EXPECT_EQ(LastText(), T().MsgWriteFailed);
    EXPECT_EQ(w.Session().FPaper.Name, old);
    {
        // This write starts but breaks off at 64 bytes. The old file must still be whole
        // afterwards, so a save must not write straight over it. The limit ends with the block.
        test::FileSizeLimit limit(64);
        Files().FileSaveItemClick();
    }
    EXPECT_EQ(LastText(), T().MsgWriteFailed);
    EXPECT_EQ(Read(old), before);
}

// A capture takes the first number for the day that has no file yet, starting at 0. Month and day
// are written without leading zeros.
TEST_F(FileCommands, CapturesCountUpPerDay) {
    NewDocument();
    Files().CaptureSaveItemClick();
    Files().CaptureSaveItemClick();
    EXPECT_TRUE(std::filesystem::exists(Path("2004-7-5-0.bmp")));
    EXPECT_TRUE(std::filesystem::exists(Path("2004-7-5-1.bmp")));
    EXPECT_EQ(LastText(), Path("2004-7-5-1.bmp") + " - " + T().MsgCaptured);

    Date = {2004, 12, 25};
    std::filesystem::create_directory(Dir / "caps");
    // Captures follow the stored path once there is one; the first two went to the folder given to
    // the commands.
    Settings.Write(setting::Path, (Dir / "caps").string() + "/");
    // Their content does not matter, since the mere existence of a name makes it taken. With 0 to
    // 9 in use the next number has two digits.
    for (int n = 0; n <= 9; ++n) Write("caps/2004-12-25-" + std::to_string(n) + ".bmp", Bytes{1});
    Files().CaptureSaveItemClick();
    EXPECT_TRUE(std::filesystem::exists(Path("caps/2004-12-25-10.bmp")));

    Settings.Write(setting::Path, Path("blocker") + "/");
    Write("blocker", Bytes{1});
    Files().CaptureSaveItemClick();
    EXPECT_EQ(LastText(), T().MsgWriteFailed);
}

// The limit of 31 counts the paths handed in, not the windows opened. The text file uses up one of
// them, so 30 documents open in the first round and 31 in the second.
TEST_F(FileCommands, DroppedFilesOpenAtMostThirtyOne) {
    const std::string doc = MakeDocument("d.vmi", 8, 8);
    std::vector<std::string> paths(40, doc);
    paths.insert(paths.begin(), Path("notes.txt"));
    const auto open = [this](const std::string& path) { return Files().OpenFileByExt(path); };
    Files().DropFiles(paths, open);
    EXPECT_EQ(Host.Windows.size(), 30u);
    Host.Windows.clear();
    // Active pointed at one of the windows just removed.
    Host.Active = nullptr;
    Files().DropFiles(std::vector<std::string>(40, doc), open);
    EXPECT_EQ(Host.Windows.size(), 31u);
}

TEST_F(FileCommands, ExportProposesTheNameWithVmk) {
    TFakeDocWindow& w = NewDocument();
    w.Session().FPaper.Name = "/x/pic.v1.vmi";
    Chooser.Answer(Path("e.vmk"));
    Files().EventExportItemClick();
    // Only the last extension is exchanged, so the dot inside the name survives.
    EXPECT_EQ(Chooser.Requests.at(0).FileName, "pic.v1.vmk");
    EXPECT_EQ(Chooser.Requests.at(0).Dialog, TFileDialog::SaveEvent);
    EXPECT_EQ(LastText(), T().MsgEventExported);
    // An end mark left in the open document's record would stop further recording, so the export
    // must not leave one there.
    EXPECT_FALSE(w.Session().FPackets[0].EndMarkHeld());
    // Starts with the opposite of the expected value, so the check fails if the import does not
    // set it.
    bool locked = true;
    TEventPacket back;
    ASSERT_TRUE(back.ImportFile(Path("e.vmk"), locked));
    EXPECT_FALSE(locked);

    w.Session().FPaper.Name = "NONAME";
    Files().EventExportItemClick();
    // An untitled document gives the dialog no proposal at all here, while saving a copy proposes
    // an empty name.
    EXPECT_FALSE(Chooser.Requests.at(1).FileName.has_value());
}

// The end mark counts toward the 48 events. With 46 recorded the export would hold 47 and is
// refused; one more selection makes it 48.
TEST_F(FileCommands, ProtectedExportNeedsFortyEightEvents) {
    TFakeDocWindow& w = NewDocument();
    TEventPacket& packet = w.Session().FPackets[0];
    while (packet.EventCount < 46) packet.RecordSelectLayer(0);
    Chooser.Answer(Path("short.vmk"));
    Files().EventExportLockItemClick();
    EXPECT_EQ(Boxes.Shown.at(0).Text, T().MsgProtectedExportConfirm);
    EXPECT_EQ(LastText(), T().MsgTooShortToProtect);
    EXPECT_FALSE(std::filesystem::exists(Path("short.vmk")));
    // The refused export must take its end mark back, or the selection below could not be
    // recorded.
    EXPECT_FALSE(packet.EndMarkHeld());

    packet.RecordSelectLayer(0);
    Chooser.Answer(Path("long.vmk"));
    Files().EventExportLockItemClick();
    EXPECT_EQ(LastText(), T().MsgEventExported);
    bool locked = false;
    TEventPacket back;
    ASSERT_TRUE(back.ImportFile(Path("long.vmk"), locked));
    EXPECT_TRUE(locked);

    // A no to the confirmation ends the command before the dialog, so no new request appears.
    Boxes.Answers.push_back(false);
    const size_t requests = Chooser.Requests.size();
    Files().EventExportLockItemClick();
    EXPECT_EQ(Chooser.Requests.size(), requests);
}

// The import runs one replay step before it returns, so the canvas already has its size. While the
// replay goes on, the document can be closed but neither saved nor exported.
TEST_F(FileCommands, ImportReplaysTheFirstStepAtOnce) {
    const std::string vmk = MakeEventFile("e.vmk", 10, false);
    ASSERT_TRUE(Files().OpenFileByExt(vmk));
    TFakeDocWindow& w = Host.Window(0);
    TDocSession& s = w.Session();
    EXPECT_TRUE(s.FReplaying);
    EXPECT_EQ(s.FLastReplayTime, 1234u);
    EXPECT_EQ(s.FPaper.GetWidth(), 40);
    EXPECT_EQ(s.FPaper.Locked, 0);
    EXPECT_EQ(Host.Replays, 1);
    EXPECT_EQ(w.Caption, s.FPaper.GetTitle());
    const TFileMenuState state = Files().FileMenuState();
    EXPECT_TRUE(state.Close);
    EXPECT_FALSE(state.Save);
    EXPECT_FALSE(state.EventExport);
}

TEST_F(FileCommands, ImportRefusals) {
    EXPECT_FALSE(Files().OpenFileByExt(Path("none.vmk")));
    EXPECT_EQ(LastText(), T().MsgFileNotFound);
    EXPECT_FALSE(Files().OpenFileByExt(Write("bad.vmk", Bytes{1, 2, 3})));
    EXPECT_EQ(LastText(), T().MsgImportAborted);
    // A valid stream whose new canvas has no size a document can have.
    TEventPacket big;
    // The stream itself is well formed and exports without complaint. Only the import can notice
    // that the width is too large, and it must not leave a window behind.
    big.RecordNewCanvas(6000, 10);
    big.AddEndMark();
    ASSERT_EQ(big.ExportFile(Path("big.vmk"), false), TExportStatus::Exported);
    Boxes.Shown.clear();
    EXPECT_FALSE(Files().OpenFileByExt(Path("big.vmk")));
    EXPECT_EQ(LastText(), T().MsgImportAborted);
    EXPECT_TRUE(Host.Windows.empty());
}

TEST_F(FileCommands, ProtectedReplayOffersNeitherSaveNorExport) {
    // 60 events are enough for a protected file, which needs 48.
    const std::string vmk = MakeEventFile("p.vmk", 60, true);
    Chooser.Answer(vmk);
    Files().EventImportItemClick();
    ASSERT_EQ(Host.Windows.size(), 1u);
    TDocSession& s = Host.Window(0).Session();
    EXPECT_EQ(s.FPaper.Locked, 1);
    s.FReplaying = false; // the replay ended
    const TFileMenuState state = Files().FileMenuState();
    EXPECT_TRUE(state.Close);
    EXPECT_FALSE(state.Save);
    EXPECT_FALSE(state.EventExport);
    EXPECT_FALSE(state.ProtectedExport);
    // This answer stays queued during all five commands. If one of them opened the dialog, the
    // request count or the file on disk would give it away.
    Chooser.Answer(Path("x.vmi"));
    Files().FileSaveItemClick();
    Files().FileSaveAsItemClick();
    Files().FileSaveCopyItemClick();
    Files().EventExportItemClick();
    Files().EventExportLockItemClick();
    EXPECT_EQ(Chooser.Requests.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Path("x.vmi")));
}

// Being on the network takes away saving and the protected export but leaves the plain event
// export. The commands check the state themselves, because a shortcut reaches them without the
// menu.
TEST_F(FileCommands, MenuStateFollowsTheDocument) {
    EXPECT_FALSE(Files().FileMenuState().Close);
    TFakeDocWindow& w = NewDocument();
    TFileMenuState s = Files().FileMenuState();
    EXPECT_TRUE(s.Close && s.Save && s.EventExport && s.ProtectedExport);
    w.Session().FPaper.SetNetState(nsNetworking);
    s = Files().FileMenuState();
    EXPECT_TRUE(s.Close && s.EventExport);
    EXPECT_FALSE(s.Save || s.ProtectedExport);
    // Ctrl+S on a networked document does nothing.
    w.Session().FPaper.Name = Path("n.vmi");
    Files().FileSaveItemClick();
    EXPECT_FALSE(std::filesystem::exists(Path("n.vmi")));
    // Back offline, so that the open stroke alone has to stop the next save.
    w.Session().FPaper.SetNetState(nsOffline);
    // Nor while a stroke is open.
    w.Session().FPackets[0].BeginStroke(Brush, 1, 1, 0.5f);
    Files().FileSaveItemClick();
    EXPECT_FALSE(std::filesystem::exists(Path("n.vmi")));
    EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(FileCommands, RefreshDocumentRefitsOnlyANormalWindow) {
    TFakeDocWindow& w = NewDocument(100, 50);
    // Zoomed first, so that the fit has to use the shown size and not the canvas size.
    w.Session().FPaper.View.ZoomIn();
    const float scale = w.Session().FPaper.View.GetScale();
    Files().RefreshDocument(w, true);
    EXPECT_EQ(w.HBar, CentredBarPosition(1000, int32_t(100 * scale)));
    EXPECT_EQ(w.ClientW, int32_t(100 * scale) + 80);
    // Once to range the bars for the new size, once with their positions.
    EXPECT_EQ(w.Refreshes, 2);
    w.Maximized = true;
    // In a maximized window the bar has to stay where it was put. No refit means one refresh
    // instead of two, while the layer list is still updated once per call.
    w.HBar = 7;
    Files().RefreshDocument(w, true);
    EXPECT_EQ(w.HBar, 7);
    EXPECT_EQ(w.Refreshes, 3);
    EXPECT_EQ(Host.LayerLists, 2);
}

} // namespace
