// Real copies of the program, offscreen, handing their files over.
#include "app/ui/SingleInstance.h"

#include "CopyProcess.h"
#include "TestSupport.h"
#include "app/core/Folders.h"
#include "engine/EventPacket.h"
#include "engine/Paper.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using namespace velmora;

namespace {

// Upper limit in milliseconds for the waits in this process; they end as soon as their condition
// holds, so a large value costs time when a test fails, not when it passes.
constexpr int WaitMs = 60000;

using TCopy = test::TChildProcess;

// Gives the copies of one test a runtime, config and data folder of their own, so that they meet
// each other and not a copy running in the user's session. Env is handed to a copy when it is
// constructed, so variables must be set before that.
class HandOverCopies : public test::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        for (const char* sub : {"run", "config", "data", "work"})
            std::filesystem::create_directories(Dir / sub);
        // The runtime folder has to be open to its owner alone, while create_directories leaves
        // the mode to the umask.
        chmod(Path("run").c_str(), 0700);
        Env = QProcessEnvironment::systemEnvironment();
        Env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Path("run")));
        Env.insert("XDG_CONFIG_HOME", QString::fromStdString(Path("config")));
        Env.insert("XDG_DATA_HOME", QString::fromStdString(Path("data")));
        Env.insert("QT_QPA_PLATFORM", "offscreen");
        // LC_ALL outranks LANG, so an inherited value would defeat the UTF-8 locale set next.
        Env.remove("LC_ALL");
        Env.insert("LANG", "C.UTF-8");
    }

    // A copy that reports what happens to it as output lines, such as "ready", "open <path>" and
    // "raised"; the tests wait for these.
    std::unique_ptr<TCopy> Driver(const QStringList& args = {}) {
        return std::make_unique<TCopy>(Env, VELMORA_DRIVER, args, Work());
    }
    std::unique_ptr<TCopy> FileDriver(const QStringList& args = {}) {
        return std::make_unique<TCopy>(Env, VELMORA_FILE_DRIVER, args, Work());
    }
    std::unique_ptr<TCopy> Program(const QStringList& args = {}) {
        return std::make_unique<TCopy>(Env, VELMORA_PROGRAM, args, Work());
    }
    QString Work() const { return QString::fromStdString(Path("work")); }
    std::string Runtime() const { return Path("run"); }
    // Must be the file the started copies derive from XDG_DATA_HOME, or a document planted here
    // would go unnoticed.
    std::string Autosave() const { return AutosavePathIn(Path("data") + "/Quistrel/Velmora"); }
    // A small document file with its record.
    static void MakeDocument(const std::string& path) {
        // Folders such as work/pics do not exist until a document is put there.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        TPaper paper;
        TEventPacket packet;
        ASSERT_TRUE(paper.NewCanvas("x", 24, 16));
        // The record gets the same 24 x 16 canvas as the paper, so picture and record agree.
        packet.RecordNewCanvas(24, 16);
        ASSERT_EQ(paper.SaveToFile(path, packet), TDocSaveStatus::Saved);
    }

    QProcessEnvironment Env;
};

} // namespace

// The second copy starts in the work folder with a relative argument, and the first must receive
// it joined to that folder. No such file is made: only the handover is tested here.
TEST_F(HandOverCopies, SecondCopyHandsTheAbsolutePathOverAndEnds) {
    auto first = Driver();
    // Without this wait the other copy could come first and take the lock itself.
    ASSERT_TRUE(first->WaitFor("ready"));
    auto second = Program({"pics/one.vmi"});
    EXPECT_EQ(second->Finish(), 0);
    const std::string path = Path("work") + "/pics/one.vmi";
    ASSERT_TRUE(first->WaitFor("open " + path));
    EXPECT_TRUE(first->WaitFor("title OK"));
    EXPECT_TRUE(first->WaitFor("raised"));
    // A second copy shows no window: as the driver it would say so.
    auto third = Driver({"/abs/two.vmk"});
    EXPECT_EQ(third->Finish(), 0);
    EXPECT_TRUE(third->Lines.empty());
    EXPECT_TRUE(first->WaitFor("open /abs/two.vmk"));
}

TEST_F(HandOverCopies, WithoutAnArgumentTheFirstIsOnlyRaised) {
    auto first = Driver();
    ASSERT_TRUE(first->WaitFor("ready"));
    // With this signal ignored, a write past the file size limit fails with an error instead of
    // killing the process.
    EXPECT_EQ(first->Lines.front(), "SIGXFSZ ignored");
    auto second = Program();
    EXPECT_EQ(second->Finish(), 0);
    ASSERT_TRUE(first->WaitFor("raised"));
    for (const std::string& line : first->Lines) {
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the line begins with "open ".
        EXPECT_NE(line.rfind("open ", 0), 0u) << line;
        EXPECT_NE(line, "title OK");
    }
}

// Waits for the lock file and not for "ready", so the second copy may start while the first holds
// the lock but does not listen yet. Its file must still arrive.
TEST_F(HandOverCopies, ACopyStartedRightAfterTheFirstKeepsItsFile) {
    auto first = Driver();
    const std::string lock = InstanceLockPath(Runtime());
    QElapsedTimer t;
    t.start();
    while (!std::filesystem::exists(lock) && t.elapsed() < WaitMs) QTest::qWait(1);
    auto second = Program({"late.vmi"});
    EXPECT_EQ(second->Finish(), 0);
    EXPECT_TRUE(first->WaitFor("open " + Path("work") + "/late.vmi"));
    EXPECT_TRUE(first->WaitFor("ready"));
}

// A killed process cleans nothing up, so its lock file and socket stay on disk; the next copy must
// take over both.
TEST_F(HandOverCopies, AKilledCopysLockDoesNotBlock) {
    auto first = Driver();
    ASSERT_TRUE(first->WaitFor("ready"));
    first->Kill();
    auto next = Driver({"/x/after.vmi"});
    EXPECT_TRUE(next->WaitFor("open /x/after.vmi"));
    EXPECT_TRUE(next->WaitFor("ready"));
    // And it answers a second copy on the socket the dead one left behind.
    auto second = Program({"/x/again.vmi"});
    EXPECT_EQ(second->Finish(), 0);
    EXPECT_TRUE(next->WaitFor("open /x/again.vmi"));
}

// The test takes the lock itself, so the program finds a first copy that has no socket yet. It has
// to keep trying until the server listens.
TEST_F(HandOverCopies, ALockWithoutListenerIsRetried) {
    TInstanceLock lock(Runtime());
    ASSERT_EQ(lock.TryLock(), TLockState::Taken);
    auto second = Program({"wait.vmi"});
    // Time for the program to start and find nobody listening.
    QTest::qWait(500);
    THandOverServer server;
    // The spy is connected before Listen, so an early message cannot slip past it.
    QSignalSpy received(&server, &THandOverServer::Received);
    ASSERT_TRUE(server.Listen(HandOverSocketPath(Runtime())));
    ASSERT_TRUE(received.wait(WaitMs));
    EXPECT_EQ(received.at(0).at(0).value<std::string>(), Path("work") + "/wait.vmi");
    EXPECT_EQ(second->Finish(), 0);
}

// The lock stays held and no server ever listens: the program gives up with exit code 0 and prints
// nothing.
TEST_F(HandOverCopies, NobodyListeningEndsTheSecondCopyQuietly) {
    TInstanceLock lock(Runtime());
    ASSERT_EQ(lock.TryLock(), TLockState::Taken);
    auto second = Program({"lost.vmi"});
    EXPECT_EQ(second->Finish(), 0);
    EXPECT_TRUE(second->Lines.empty());
}

TEST_F(HandOverCopies, TheServerTakesOnlyWellFormedMessages) {
    THandOverServer server;
    QSignalSpy received(&server, &THandOverServer::Received);
    const std::string socketPath = HandOverSocketPath(Runtime());
    ASSERT_TRUE(server.Listen(socketPath));
    std::vector<uint8_t> relative = EncodeHandOver("/x");
    // Four length bytes come first, so index 4 is the slash. The length of 2 stays right and the
    // path is the only thing wrong.
    relative[4] = 'x';                                             // "xx": not absolute
    // Low byte first: 0x1001 is 4097. No path bytes follow, so the length alone must lead to the
    // refusal.
    const std::vector<uint8_t> tooLong = {0x01, 0x10, 0x00, 0x00}; // 4097
    for (const auto& bytes : {relative, tooLong}) {
        QLocalSocket client;
        client.connectToServer(QString::fromStdString(socketPath));
        ASSERT_TRUE(client.waitForConnected(WaitMs));
        client.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        client.flush();
        // The server drops the connection without an answer.
        QElapsedTimer t;
        t.start();
        // The server lives in this thread and handles the client only while qWait runs the event
        // loop.
        while (client.state() == QLocalSocket::ConnectedState && t.elapsed() < WaitMs)
            QTest::qWait(5);
        EXPECT_EQ(client.readAll(), QByteArray());
    }
    EXPECT_EQ(received.count(), 0);
}

TEST_F(HandOverCopies, NoSocketNoListener) {
    EXPECT_EQ(SendHandOver(HandOverSocketPath(Runtime()), "/a.vmi", 100),
              THandOverResult::NoListener);
    // Nobody listens here either, yet the answer differs: a relative path is turned down whatever
    // the state of the socket.
    EXPECT_EQ(SendHandOver(HandOverSocketPath(Runtime()), "relative.vmi", 100),
              THandOverResult::Refused);
}

TEST_F(HandOverCopies, ARelativeDocumentOpensInTheFirstCopy) {
    const std::string path = Path("work") + "/pics/one.vmi";
    MakeDocument(path);
    auto first = FileDriver();
    ASSERT_TRUE(first->WaitFor("ready"));
    auto second = Program({"pics/one.vmi"});
    EXPECT_EQ(second->Finish(), 0);
    EXPECT_TRUE(first->WaitFor("title OK"));
    EXPECT_TRUE(first->WaitFor("document " + path));
}

TEST_F(HandOverCopies, AnAutosaveFileOpensUntitledAfterTheNotice) {
    MakeDocument(Autosave());
    const std::string arg = Path("work") + "/arg.vmi";
    MakeDocument(arg);
    auto copy = FileDriver({"arg.vmi"});
    ASSERT_TRUE(copy->WaitFor("ready"));
    // The index of a line in the output, or Lines.size() if it is missing. The checks against the
    // size therefore prove that a line was found, and a missing notice fails the comparison with
    // noname.
    const auto at = [&](const std::string& line) {
        return std::find(copy->Lines.begin(), copy->Lines.end(), line) - copy->Lines.begin();
    };
    const auto notice = at("box 前回異常終了しましたので、ファイルを復帰します。");
    const auto noname = at("document NONAME");
    const auto argument = at("document arg.vmi");
    ASSERT_LT(noname, copy->Lines.size());
    EXPECT_LT(notice, noname);
    EXPECT_LT(noname, argument);
    ASSERT_LT(argument, copy->Lines.size());
}

TEST_F(HandOverCopies, AKilledProgramsAutosaveIsRecoveredAndANormalCloseDeletesIt) {
    MakeDocument(Autosave());
    const std::string closeFile = Path("close-now");
    // Both copies get this path, but the file does not exist yet; writing it later makes the
    // running copy close in the normal way.
    Env.insert("VELMORA_CLOSE_FILE", QString::fromStdString(closeFile));
    {
        auto killed = FileDriver();
        // The autosave file is already opened when the kill comes, so the next check shows that
        // recovery alone does not delete it.
        ASSERT_TRUE(killed->WaitFor("document NONAME"));
        killed->Kill();
    }
    ASSERT_TRUE(std::filesystem::exists(Autosave()));
    auto next = FileDriver();
    ASSERT_TRUE(next->WaitFor("ready"));
    EXPECT_TRUE(next->WaitFor("document NONAME"));
    test::TempFolder::Write("close-now", {1});
    EXPECT_EQ(next->Finish(), 0);
    // The question about quitting shows that the copy went through its ordinary close.
    EXPECT_NE(
        std::find(next->Lines.begin(), next->Lines.end(), "box アプリケーションを終了しますか？"),
        next->Lines.end());
    EXPECT_FALSE(std::filesystem::exists(Autosave()));
}
