/*
 * Drives the new canvas, canvas size and resolution dialogs through real Qt widgets and checks
 * what they leave in a document's event record. A dialog asks the host for the active session, or
 * for a new one, and tells it after a successful OK. A typical test shows the window, types or
 * clicks, then compares the bytes added to recorder 0 with a known sequence. Replaying that record
 * into an empty paper must give the same layers, so a change that was made but not recorded fails.
 * The last group switches the language under a living window.
 */
#include "app/core/CanvasDialogs.h"
#include "app/core/DocSession.h"
#include "app/core/SettingsSchema.h"
#include "app/ui/NewWin.h"
#include "app/ui/NumberField.h"
#include "app/ui/ResoWin.h"
#include "app/ui/SizeWin.h"
#include "platform/FakeSettings.h"

#include "ReplayRecord.h"
#include "SameLayers.h"
#include "TestSupport.h"
#include "WidgetTexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// The main window as the dialogs see it: document sessions it makes and shows.
class TFakeHost : public ICanvasDialogHost {
public:
    // Owns the sessions. Each is held by pointer, so a reference given out by Document stays good
    // when the vector grows.
    std::vector<std::unique_ptr<TDocSession>> Sessions;
    // Points into Sessions and is null until the first CreateDocument, which is how the tests get
    // a host without a document.
    TDocSession* Active = nullptr;
    int NewShown = 0;
    int ChangedShown = 0;

    TDocSession* ActiveSession() override { return Active; }
    // The new session becomes the active one at once, and both Show methods check for exactly that
    // session.
    TDocSession* CreateDocument() override {
        Sessions.push_back(std::make_unique<TDocSession>());
        Active = Sessions.back().get();
        return Active;
    }
    void ShowNewDocument(TDocSession& session) override {
        EXPECT_EQ(&session, Active);
        ++NewShown;
    }
    void ShowChangedCanvas(TDocSession& session) override {
        EXPECT_EQ(&session, Active);
        ++ChangedShown;
    }

    // An active document of width x height made as File > New makes one.
    TDocSession& Document(int32_t width, int32_t height) {
        // Goes round ShowNewDocument, so NewShown counts only what a dialog reported and not the
        // documents a test set up.
        TDocSession& s = *CreateDocument();
        EXPECT_TRUE(s.NewCanvas(width, height));
        return s;
    }
};

// Reads the characters on show, which value() could hide: the tests compare both to see that the
// rule rewrote the text too.
QString Text(const TNumberField* field) {
    return field->findChild<QLineEdit*>()->text();
}

// Types over the field's text, one key press and release per character.
void Type(TNumberField* field, const char* keys) {
    // Selecting all first makes the first key replace the old text. Without it the digits would be
    // added to the number already there.
    field->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(keys));
}

// The bytes recorded after the first from bytes. from must not exceed the size of the record; the
// callers take it from Stream.Size before the dialog acts.
Bytes Tail(const TEventPacket& p, std::size_t from) {
    const Bytes all = Content(p);
    return Bytes(all.begin() + std::ptrdiff_t(from), all.end());
}

// GetLastIndex is itself a valid layer, hence the <= in the loop.
bool AnyUndo(const TPaper& paper) {
    for (int32_t i = 0; i <= paper.Layers->GetLastIndex(); ++i)
        if (paper.Layers->CanUndo(i)) return true;
    return false;
}

// Only recorder 0 is replayed, so everything that built the document must have gone through it,
// including the first canvas.
void ExpectReplaysTheSame(const TDocSession& s) {
    TPaper replayed;
    ReplayRecord(s.FPackets[0], replayed);
    ExpectSameLayers(s.FPaper, replayed);
}

// ---- number fields ----

TEST(NumberFieldWidget, KeyReleasesKeepTheTextInRange) {
    TNumberField field(5000);
    field.setValue(480);
    // The fourth 9 already passes the limit of 5000, so the rule has to act during typing and not
    // just at the end.
    Type(&field, "99999");
    EXPECT_EQ(Text(&field), QStringLiteral("5000"));
    EXPECT_EQ(field.value(), 5000);
    QLineEdit* edit = field.findChild<QLineEdit*>();
    edit->end(false);
    // Four backspaces take 5000 down to 500, 50, 5 and an empty text, and the rule puts the
    // minimum 1 in place of nothing.
    for (int i = 0; i < 4; ++i) QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(Text(&field), QStringLiteral("1"));
    EXPECT_EQ(field.value(), 1);
    // A 1 that stands for nothing is selected: the next digit replaces it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("1"));
    // Leading zeros must leave no trace: the text is 42, neither 0042 nor a 1 followed by the
    // digits.
    Type(&field, "0042");
    EXPECT_EQ(Text(&field), QStringLiteral("42"));
    Type(&field, "12345");
    EXPECT_EQ(Text(&field), QStringLiteral("5000"));
}

TEST(NumberFieldWidget, OnlyDigitsAndBackspaceFromTheKeyboard) {
    TNumberField field(1600);
    // The letters, the space, the minus and the point are dropped one by one while 1 and 2 stay,
    // so the result is 12 and no sign or fraction can get in.
    Type(&field, "1a -2.x");
    EXPECT_EQ(Text(&field), QStringLiteral("12"));
    Type(&field, "16000");
    EXPECT_EQ(Text(&field), QStringLiteral("1600"));
}

TEST(NumberFieldWidget, PastedTextGetsTheRule) {
    TNumberField field(5000);
    QLineEdit* edit = field.findChild<QLineEdit*>();
    // setText sends no key release, so nothing applies the rule by itself here and the test calls
    // ApplyRule by hand.
    edit->setText(QStringLiteral("12345"));
    field.ApplyRule();
    EXPECT_EQ(Text(&field), QStringLiteral("5000"));
    edit->setText(QString());
    field.ApplyRule();
    EXPECT_EQ(field.value(), 1);
    // Text that is no number is refused by the field itself.
    edit->setText(QStringLiteral("42"));
    edit->insert(QStringLiteral("abc"));
    EXPECT_EQ(Text(&field), QStringLiteral("42"));
}

// ---- new canvas ----

class NewWin : public testing::Test {
protected:
    // The order of the members matters: Settings refers to Fake, and Window to Texts, Settings and
    // Host. They are built from the top down and destroyed in reverse, so Window must stay last.
    TFakeSettings Fake;
    TSettingsStore Settings{Fake};
    TLocalize Texts;
    TFakeHost Host;
    TNewWindow Window{Texts, Settings, Host};

    // Tests call this again on the same window to get a second activation. The ASSERT leaves only
    // this helper, so a test goes on after a failure here.
    void Open() {
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
    void SetSize(const char* width, const char* height) {
        Type(Window.EditWidth, width);
        Type(Window.EditHeight, height);
    }
    TCanvasSize Shown() const { return {Window.EditWidth->value(), Window.EditHeight->value()}; }
};

TEST_F(NewWin, FormAsDesigned) {
    EXPECT_EQ(Window.size(), QSize(321, 155));
    // Equal minimum and maximum sizes mean that the user can't resize the form.
    EXPECT_EQ(Window.minimumSize(), Window.maximumSize());
    ASSERT_EQ(Window.TabControl1->count(), 6);
    const char* tabs[] = {"*1", "*2", "*3", "*4", "*5", "*Clipboard's Size"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Window.TabControl1->tabText(i), QLatin1String(tabs[i]));
    for (const TNumberField* f : {Window.EditWidth, Window.EditHeight}) {
        EXPECT_EQ(f->minimum(), 1);
        EXPECT_EQ(f->maximum(), 5000);
    }
}

TEST_F(NewWin, OkMakesARecordedCanvasAndStoresTheTabSize) {
    Open();
    EXPECT_EQ(Shown(), (TCanvasSize{480, 320}));
    Window.TabControl1->setCurrentIndex(3);
    SetSize("800", "600");
    QTest::mouseClick(Window.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(Window.isVisible());
    ASSERT_NE(Window.Created(), nullptr);
    const TDocSession& s = *Window.Created();
    // Sizes are recorded low byte first: 20 03 is 0x0320 = 800 and 58 02 is 0x0258 = 600.
    EXPECT_EQ(Content(s.FPackets[0]), (Bytes{0x00, 0x02, 0x20, 0x03, 0x58, 0x02}));
    EXPECT_EQ(s.FPaper.GetWidth(), 800);
    EXPECT_EQ(s.FPaper.GetHeight(), 600);
    EXPECT_EQ(Host.NewShown, 1);
    ExpectReplaysTheSame(s);
    // The size is stored under the index of the tab in use, here 3. Tab 1 must stay without an
    // entry, which the reopened window below shows again by giving it the default 480 x 320.
    EXPECT_EQ(Settings.Find(setting::NewWidth(3)), 800);
    EXPECT_EQ(Settings.Find(setting::NewHeight(3)), 600);
    EXPECT_FALSE(Settings.Find(setting::NewWidth(1)).has_value());

    Open();
    EXPECT_EQ(Window.TabControl1->currentIndex(), 3);
    EXPECT_EQ(Shown(), (TCanvasSize{800, 600}));
    Window.TabControl1->setCurrentIndex(1);
    EXPECT_EQ(Shown(), (TCanvasSize{480, 320}));
}

TEST_F(NewWin, ClipboardTabTakesThePictureSizeOrFallsBackToTabZero) {
    QGuiApplication::clipboard()->setImage(QImage(640, 480, QImage::Format_RGB32));
    Open();
    Window.TabControl1->setCurrentIndex(ClipboardTab);
    EXPECT_EQ(Window.TabControl1->currentIndex(), ClipboardTab);
    EXPECT_EQ(Shown(), (TCanvasSize{640, 480}));
    QTest::mouseClick(Window.BitBtn1, Qt::LeftButton);
    ASSERT_NE(Window.Created(), nullptr);
    EXPECT_EQ(Window.Created()->FPaper.GetWidth(), 640);
    // The clipboard tab has index 5 and stores its size like the other tabs, although it takes the
    // size from the picture when it is chosen.
    EXPECT_EQ(Settings.Find(setting::NewWidth(5)), 640);
    EXPECT_EQ(Settings.Find(setting::NewHeight(5)), 480);

    QGuiApplication::clipboard()->setText(QStringLiteral("no picture"));
    // Only the width of tab 0 gets a stored value, so the fallback shows 200 with the default
    // height 320. This proves that the fields were filled anew for tab 0 and did not keep 640 x
    // 480.
    Fake.WriteInt(ProductKey, "NewWidth0", 200);
    Open(); // activation on the clipboard tab
    EXPECT_EQ(Window.TabControl1->currentIndex(), 0);
    EXPECT_EQ(Shown(), (TCanvasSize{200, 320}));
    // The same fallback must work when the tab is chosen by hand, not only when the window is
    // activated on it.
    Window.TabControl1->setCurrentIndex(ClipboardTab);
    EXPECT_EQ(Window.TabControl1->currentIndex(), 0);
}

TEST_F(NewWin, CancelMakesNothing) {
    Open();
    // The typed size has to vanish without a trace: no session is asked from the host and no
    // setting is written.
    SetSize("900", "700");
    QTest::mouseClick(Window.BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(Window.isVisible());
    EXPECT_EQ(Window.Created(), nullptr);
    EXPECT_TRUE(Host.Sessions.empty());
    EXPECT_FALSE(Settings.Find(setting::NewWidth(0)).has_value());
}

// ---- canvas size ----

class SizeWin : public testing::Test {
protected:
    TLocalize Texts;
    TFakeHost Host;
    TSizeWindow Window{Texts, Host};

    // The language is set before any test shows the window, because the captions are compared as
    // English text.
    void SetUp() override { Texts.ApplyLanguage(LangEnglish); }
    void Open() {
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
};

TEST_F(SizeWin, CaptionAndFieldsFromTheActiveDocument) {
    // The document is made after the window was constructed, so the caption and the fields can
    // only be right if showing the window reads the active session.
    Host.Document(480, 320);
    Open();
    EXPECT_EQ(Window.windowTitle(), QStringLiteral("Resize - NONAME 480*320"));
    EXPECT_EQ(Window.EditWidth->value(), 480);
    EXPECT_EQ(Window.EditHeight->value(), 320);
    EXPECT_TRUE(Window.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(SizeWin, NineAnchorsInOneGroupCentreFirst) {
    EXPECT_TRUE(Window.Anchors->exclusive());
    ASSERT_EQ(Window.Anchors->buttons().size(), 9);
    EXPECT_EQ(Window.Anchors->checkedId(), 4);
    for (int i = 0; i < 9; ++i) {
        QRadioButton* b = Window.RadioButtons[std::size_t(i)];
        // The names count from 1 and the group ids from 0, so the centre is RadioButton5 with id
        // 4. The id is also the anchor value that goes into the record.
        EXPECT_EQ(b->objectName(), QStringLiteral("RadioButton%1").arg(i + 1));
        EXPECT_EQ(Window.Anchors->id(b), i);
    }
    Open();
    // Laid out three by three, row by row.
    const QPoint first = Window.RadioButtons[0]->pos();
    EXPECT_GT(Window.RadioButtons[2]->x(), Window.RadioButtons[1]->x());
    EXPECT_GT(Window.RadioButtons[1]->x(), first.x());
    EXPECT_EQ(Window.RadioButtons[3]->x(), first.x());
    EXPECT_GT(Window.RadioButtons[3]->y(), first.y());
    EXPECT_GT(Window.RadioButtons[6]->y(), Window.RadioButtons[3]->y());
    QTest::mouseClick(Window.RadioButtons[8], Qt::LeftButton);
    EXPECT_EQ(Window.Anchors->checkedId(), 8);
    EXPECT_FALSE(Window.RadioButtons[4]->isChecked());
}

TEST_F(SizeWin, OkRecordsTheSizeThenTheUndoReset) {
    TDocSession& s = Host.Document(480, 320);
    ASSERT_TRUE(s.FillRect(0, 0, 100, 100, 0xFF0000).has_value());
    // Taken after the fill, so that Tail below holds only what the dialog recorded.
    const std::size_t before = std::size_t(s.FPackets[0].Stream.Size);
    Open();
    Type(Window.EditWidth, "800");
    Type(Window.EditHeight, "600");
    QTest::mouseClick(Window.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(Window.isVisible());
    EXPECT_TRUE(Window.Changed());
    // The size 800 x 600, low bytes first, then 04 for the centre anchor that was checked from the
    // start. The closing 06 02 resets the undos and must come after the resize.
    EXPECT_EQ(Tail(s.FPackets[0], before),
              (Bytes{0x02, 0x02, 0x20, 0x03, 0x58, 0x02, 0x04, 0x06, 0x02}));
    EXPECT_FALSE(AnyUndo(s.FPaper));
    EXPECT_EQ(Host.ChangedShown, 1);
    ExpectReplaysTheSame(s);

    // The anchor is kept for the next time, the fields follow the new canvas.
    Open();
    EXPECT_EQ(Window.windowTitle(), QStringLiteral("Resize - NONAME 800*600"));
    QTest::mouseClick(Window.RadioButtons[0], Qt::LeftButton);
    // Only the width is typed. The height field must still hold the 600 of the changed canvas.
    Type(Window.EditWidth, "700");
    QTest::mouseClick(Window.BitBtn1, Qt::LeftButton);
    // Opening the window records nothing, so the last three bytes are still those of the resize to
    // 700, with anchor 0 for the top left.
    Open();
    EXPECT_EQ(Window.Anchors->checkedId(), 0);
    EXPECT_EQ(Content(s.FPackets[0]).end()[-3], 0x00); // anchor byte before 06 02
    EXPECT_EQ(s.FPaper.GetWidth(), 700);
    ExpectReplaysTheSame(s);
}

TEST_F(SizeWin, RefusedWhileTheDocumentReplays) {
    TDocSession& s = Host.Document(480, 320);
    s.FReplaying = true;
    EXPECT_FALSE(Window.Execute()); // not even shown
    const Bytes before = Content(s.FPackets[0]);
    // Shows the window without Execute, to check that OK refuses on its own as well. A replay must
    // not have events added to the record it is reading.
    Open();
    QTest::mouseClick(Window.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(Window.isVisible());
    EXPECT_FALSE(Window.Changed());
    EXPECT_EQ(Content(s.FPackets[0]), before);
    EXPECT_EQ(Host.ChangedShown, 0);
}

TEST_F(SizeWin, WithoutADocumentNothingHappens) {
    // The host has no active session here, so Execute, the activation and OK each have to cope
    // with a null pointer.
    EXPECT_FALSE(Window.Execute());
    Open();
    QTest::mouseClick(Window.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(Window.isVisible());
    EXPECT_FALSE(Window.Changed());
}

// ---- resolution ----

class ResoWin : public testing::Test {
protected:
    TLocalize Texts;
    TFakeHost Host;
    TResoWindow Window{Texts, Host};

    void SetUp() override { Texts.ApplyLanguage(LangEnglish); }
    void Open() {
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
    // Typing into a field after entering it.
    void Enter(TNumberField* field, const char* keys) {
        // Calls the enter handler directly, so a test needs no keyboard focus. It must run before
        // the typing, since it tells the window which side is edited and so which one has to
        // follow.
        if (field == Window.EditPixelX) Window.EditPixelXEnter();
        if (field == Window.EditPixelY) Window.EditPixelYEnter();
        if (field == Window.EditPerX) Window.EditPerXEnter();
        if (field == Window.EditPerY) Window.EditPerYEnter();
        Type(field, keys);
    }
    TCanvasSize Pixels() const { return {Window.EditPixelX->value(), Window.EditPixelY->value()}; }
    TCanvasSize Percents() const { return {Window.EditPerX->value(), Window.EditPerY->value()}; }
};

TEST_F(ResoWin, ActivationFromTheActiveDocument) {
    Host.Document(300, 200);
    Open();
    EXPECT_EQ(Window.windowTitle(), QStringLiteral("Change resolution - NONAME 300*200"));
    EXPECT_EQ(Pixels(), (TCanvasSize{300, 200}));
    EXPECT_EQ(Percents(), (TCanvasSize{100, 100}));
    EXPECT_TRUE(Window.CheckFixed->isChecked());
    EXPECT_EQ(Window.PageControl1->tabText(0), QStringLiteral("[pixel]"));
    EXPECT_EQ(Window.PageControl1->tabText(1), QStringLiteral("[%]"));
    EXPECT_EQ(Window.EditPixelX->maximum(), 5000);
    EXPECT_EQ(Window.EditPerX->maximum(), 1600);
}

TEST_F(ResoWin, PercentLoweredForAWideCanvas) {
    Host.Document(4000, 100);
    Open();
    Window.PageControl1->setCurrentIndex(1);
    // 200% of 4000 would be 8000. The largest percentage that keeps the width within 5000 is 5000
    // / 4000 = 125%, and both the value and the text on show must change to it.
    Enter(Window.EditPerX, "200");
    EXPECT_EQ(Window.EditPerX->value(), 125);
    EXPECT_EQ(Text(Window.EditPerX), QStringLiteral("125"));
}

TEST_F(ResoWin, AspectKeptWithinEachPage) {
    Host.Document(300, 200);
    Open();
    // The other side follows the document's ratio: 150 / 300 * 200 = 100, and below 50 / 200 * 300
    // = 75.
    Enter(Window.EditPixelX, "150");
    EXPECT_EQ(Pixels(), (TCanvasSize{150, 100}));
    Enter(Window.EditPixelY, "50");
    EXPECT_EQ(Pixels(), (TCanvasSize{75, 50}));
    Window.PageControl1->setCurrentIndex(1);
    // The pages don't feed each other: 50% here leaves the pixel page at 75 x 50, not at half of
    // the document's 150 x 100.
    Enter(Window.EditPerY, "50");
    EXPECT_EQ(Percents(), (TCanvasSize{50, 50}));
    EXPECT_EQ(Pixels(), (TCanvasSize{75, 50}));
}

TEST_F(ResoWin, UpDownClicksSayWhichSideWasEdited) {
    Host.Document(300, 200);
    Open();
    // The step goes through no enter handler, so the step itself must mark the height as edited.
    // The fraction is dropped, not rounded: 301.5 becomes 301.
    QTest::keyClick(Window.EditPixelY, Qt::Key_Up); // an up-down step
    EXPECT_EQ(Window.Choice().FEditingX, 0);
    EXPECT_EQ(Pixels(), (TCanvasSize{301, 201})); // 201 / 200 * 300 = 301.5
    Window.EditPixelX->stepBy(1);
    EXPECT_EQ(Window.Choice().FEditingX, 1);
    EXPECT_EQ(Pixels(), (TCanvasSize{302, 201})); // 302 / 300 * 200 = 201.33
}

TEST_F(ResoWin, EnteringAFieldByFocus) {
    Host.Document(300, 200);
    Open();
    // Qt delivers focus events only in an active window, so the test must wait for activation
    // before it moves the focus.
    Window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    Window.EditPixelY->setFocus();
    EXPECT_EQ(Window.Choice().FEditingX, 0);
    Window.EditPixelX->setFocus();
    EXPECT_EQ(Window.Choice().FEditingX, 1);
}

TEST_F(ResoWin, WithoutTheAspectTheOtherSideStays) {
    Host.Document(300, 200);
    Open();
    // The box starts checked, so one click turns the fixed ratio off.
    QTest::mouseClick(Window.CheckFixed, Qt::LeftButton);
    EXPECT_FALSE(Window.CheckFixed->isChecked());
    Enter(Window.EditPixelX, "150");
    EXPECT_EQ(Pixels(), (TCanvasSize{150, 200}));
}

// One run of the dialog: the document's size, the page used, the text typed, and the size that
// must be both recorded and taken by the canvas.
struct TResoCase {
    const char* Name;
    int32_t W, H;
    bool Percent;
    const char* Field; // typed into the width field of the page
    TCanvasSize Recorded;
};

// googletest finds this by the type's namespace and prints the case name instead of the raw bytes.
void PrintTo(const TResoCase& c, std::ostream* os) {
    *os << c.Name;
}

class ResoOk : public ResoWin, public testing::WithParamInterface<TResoCase> {};

// The recorded size is in range, equals the new canvas, and replays.
TEST_P(ResoOk, RecordsASizeThatReplays) {
    const TResoCase& c = GetParam();
    TDocSession& s = Host.Document(c.W, c.H);
    // Gives the picture an edge to scale, so the replay is compared on more than a blank canvas.
    ASSERT_TRUE(s.FillRect(0, 0, c.W / 2 + 1, c.H / 2 + 1, 0x00FF00).has_value());
    const std::size_t before = std::size_t(s.FPackets[0].Stream.Size);
    Open();
    Window.PageControl1->setCurrentIndex(c.Percent ? 1 : 0);
    Enter(c.Percent ? Window.EditPerX : Window.EditPixelX, c.Field);
    QTest::mouseClick(Window.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(Window.isVisible());
    ASSERT_TRUE(Window.Changed());
    // The size again goes low byte first, so 200 x 5000 is C8 00 88 13. There is no anchor byte as
    // in a canvas resize, and the undo reset follows directly.
    const Bytes expected = {0x03,
                            0x02,
                            uint8_t(c.Recorded.Width),
                            uint8_t(c.Recorded.Width >> 8),
                            uint8_t(c.Recorded.Height),
                            uint8_t(c.Recorded.Height >> 8),
                            0x06,
                            0x02};
    EXPECT_EQ(Tail(s.FPackets[0], before), expected);
    EXPECT_EQ(s.FPaper.GetWidth(), c.Recorded.Width);
    EXPECT_EQ(s.FPaper.GetHeight(), c.Recorded.Height);
    EXPECT_TRUE(IsCanvasSize(s.FPaper.GetWidth(), s.FPaper.GetHeight()));
    EXPECT_FALSE(AnyUndo(s.FPaper));
    EXPECT_EQ(Host.ChangedShown, 1);
    ExpectReplaysTheSame(s);
}

// The cases reach both limits. TallDoubled keeps 200% for the width, but its height of 8000 is cut
// to 5000, so the ratio gives way. TinyTenth gets 0.3 and ThinPixels a height of 1 / 4000 * 2 =
// 0.0005, and both are raised to 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResoOk,
    testing::Values(TResoCase{"TallDoubled", 100, 4000, true, "200", {200, 5000}},
                    TResoCase{"TinyTenth", 3, 3, true, "10", {1, 1}},
                    TResoCase{"HalfPercent", 300, 200, true, "50", {150, 100}},
                    TResoCase{"Pixels", 300, 200, false, "150", {150, 100}},
                    TResoCase{"ThinPixels", 4000, 2, false, "1", {1, 1}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ResoWin, RefusedWhileTheDocumentReplays) {
    TDocSession& s = Host.Document(300, 200);
    s.FReplaying = true;
    EXPECT_FALSE(Window.Execute());
    const Bytes before = Content(s.FPackets[0]);
    Open();
    QTest::mouseClick(Window.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(Window.Changed());
    EXPECT_EQ(Content(s.FPackets[0]), before);
}

TEST_F(ResoWin, CancelChangesNothing) {
    TDocSession& s = Host.Document(300, 200);
    const Bytes before = Content(s.FPackets[0]);
    Open();
    // Typing changes only the dialog's fields. The document must keep its size and its record
    // until OK.
    Enter(Window.EditPixelX, "20");
    QTest::mouseClick(Window.BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(Window.isVisible());
    EXPECT_EQ(Content(s.FPackets[0]), before);
    EXPECT_EQ(s.FPaper.GetWidth(), 300);
}

// ---- languages ----

// The texts of the window as an activation shows them.
QMap<QString, QString> Shown(QDialog& w) {
    // Hides the window again after the wait, so that the next call is a new activation, where the
    // captions are set for the language of that moment.
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.hide();
    return WidgetTexts(w);
}

// Japanese, English, Japanese again: every caption as at a fresh Japanese start.
template <class Window, class Make> void SwitchBack(Make make) {
    // The host and the texts are declared before the windows, which are made with references to
    // them and must be destroyed first.
    TFakeHost host;
    host.Document(480, 320);
    TLocalize texts;
    texts.ApplyLanguage(LangJapanese);
    std::unique_ptr<Window> w = make(texts, host);
    const auto japanese = Shown(*w);
    texts.ApplyLanguage(LangEnglish);
    const auto english = Shown(*w);
    texts.ApplyLanguage(LangJapanese);
    const auto back = Shown(*w);

    // A separate TLocalize that was never set to English, so the fresh window shows what Japanese
    // looks like without any switch. It shares the host, so the document size in a caption is
    // equal too.
    TLocalize freshTexts;
    freshTexts.ApplyLanguage(LangJapanese);
    std::unique_ptr<Window> fresh = make(freshTexts, host);
    EXPECT_EQ(back, Shown(*fresh));
    EXPECT_EQ(back, japanese);
    // Without this the test would also pass if switching the language changed nothing at all.
    EXPECT_NE(english, japanese);
}

TEST(DialogLanguages, NewWindow) {
    TFakeSettings fake;
    TSettingsStore settings(fake);
    // The settings are captured by reference because this window needs them besides the texts and
    // the host. They are declared first and so outlive both windows.
    SwitchBack<TNewWindow>(
        [&](TLocalize& t, TFakeHost& h) { return std::make_unique<TNewWindow>(t, settings, h); });
    TLocalize texts;
    texts.ApplyLanguage(LangEnglish);
    TFakeHost host;
    TNewWindow w(texts, settings, host);
    // This window is not shown, so its texts must be in place as soon as it is constructed.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("New"));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("Width"));
    EXPECT_EQ(w.Label4->text(), QStringLiteral("Height"));
}

TEST(DialogLanguages, SizeWindow) {
    SwitchBack<TSizeWindow>(
        [](TLocalize& t, TFakeHost& h) { return std::make_unique<TSizeWindow>(t, h); });
    TLocalize texts;
    texts.ApplyLanguage(LangEnglish);
    TFakeHost host;
    host.Document(480, 320);
    TSizeWindow w(texts, host);
    const char* anchors[] = {"TopLeft", "Top",        "TopRight", "Left",       "Center",
                             "Right",   "BottomLeft", "Bottom",   "BottomRight"};
    // The captions follow the ids row by row, so index 4 is Center and index 8 is BottomRight.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(w.RadioButtons[std::size_t(i)]->text(), QLatin1String(anchors[i]));
    // The language changes after construction and nothing waits after show, so the new texts must
    // be there when show returns.
    texts.ApplyLanguage(LangJapanese);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("サイズ変更 - NONAME 480*320"));
    EXPECT_EQ(w.RadioButtons[4]->text(), QStringLiteral("中央"));
    EXPECT_EQ(w.LabelWidth->text(), QStringLiteral("幅"));
}

TEST(DialogLanguages, ResoWindow) {
    SwitchBack<TResoWindow>(
        [](TLocalize& t, TFakeHost& h) { return std::make_unique<TResoWindow>(t, h); });
    TLocalize texts;
    texts.ApplyLanguage(LangEnglish);
    TFakeHost host;
    // Made without a document, so the constructor must do without an active session.
    TResoWindow w(texts, host);
    // The pixel and the percent page have labels of their own, and each must get its text.
    EXPECT_EQ(w.LabelWidth->text(), QStringLiteral("NewWidth"));
    EXPECT_EQ(w.LabelWidth2->text(), QStringLiteral("NewWidth"));
    EXPECT_EQ(w.LabelHeight2->text(), QStringLiteral("NewHeight"));
    EXPECT_EQ(w.CheckFixed->text(), QStringLiteral("Fix width and height rate"));
    EXPECT_EQ(w.LabelCaution->text(), QStringLiteral("(*) Use mainly minimize."));
}

} // namespace
