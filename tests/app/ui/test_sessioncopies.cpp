// Copies of the program in one network session on loopback, each its own
// process with its own folders: they join, draw at once and end with one
// picture; a raw hostile client against a running host changes nothing of the
// honest members; every copy's saved session log replays headless to its last
// picture.
#include "CopyProcess.h"
#include "LoopbackPort.h"
#include "TestSupport.h"

#include <QProcess>

#include <array>
#include <memory>
#include <sstream>

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int StartMs = 60000;
constexpr int32_t Width = 200;
constexpr int32_t Height = 150;
constexpr int32_t Layers = 2;

struct TRecorderState {
    int64_t Size = 0, Read = 0, Open = 0, Waiting = 0;
};

// A copy's "report" line.
struct TReport {
    int32_t Phase = -1, Member = -1;
    int64_t Sent = 0;
    std::array<TRecorderState, 4> Recorders{};
};

TReport Parse(const std::string& line) {
    TReport r;
    std::istringstream in(line);
    std::string word;
    in >> word >> r.Phase >> r.Member >> r.Sent;
    for (TRecorderState& s : r.Recorders) {
        std::string item;
        in >> item;
        char c = 0;
        std::istringstream(item) >> s.Size >> c >> s.Read >> c >> s.Open >> c >> s.Waiting;
    }
    return r;
}

// A layer of a "layers" line.
struct TLayerState {
    int32_t Undos = 0, Opacity = 0;
    int64_t Magenta = 0;
    std::string Digest;
};

std::vector<TLayerState> ParseLayers(const std::string& line) {
    std::vector<TLayerState> layers;
    std::istringstream in(line);
    std::string item;
    in >> item;
    while (in >> item) {
        TLayerState s;
        char c = 0;
        std::istringstream fields(item);
        fields >> s.Undos >> c >> s.Opacity >> c >> s.Magenta >> c >> s.Digest;
        layers.push_back(s);
    }
    return layers;
}

using test::FreePort;

class SessionCopies : public TempFolder {
protected:
    void TearDown() override {
        for (auto& c : Copies) c->Kill();
        Copies.clear();
        TempFolder::TearDown();
    }

    TCopyProcess& Start(const std::string& name) {
        Copies.push_back(
            std::make_unique<TCopyProcess>(VELMORA_SESSION_DRIVER, Path(name), QStringList{}));
        TCopyProcess& copy = *Copies.back();
        EXPECT_EQ(copy.Next("ready", StartMs), "ready") << copy.Errors();
        return copy;
    }

    TReport Report(TCopyProcess& copy) { return Parse(copy.Ask("report", "report ", 20000)); }

    // Until the copy's session runs.
    bool Running(TCopyProcess& copy) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < StartMs) {
            if (Report(copy).Phase == 2) return true;
            QTest::qWait(50);
        }
        return false;
    }

    // The host of members copies and layers per member, then members joined
    // one after the other.
    void StartSession(int32_t maxMembers, int32_t members) {
        TCopyProcess& host = Start("host");
        host.Send("host " + std::to_string(Port) + " " + std::to_string(maxMembers) + " " +
                  std::to_string(Layers) + " " + std::to_string(Width) + " " +
                  std::to_string(Height));
        ASSERT_TRUE(Running(host));
        for (int32_t i = 1; i < members; ++i) {
            TCopyProcess& member = Start("member" + std::to_string(i));
            member.Send("join " + std::to_string(Port) + " M" + std::to_string(i));
            ASSERT_TRUE(Running(member)) << i;
            ASSERT_EQ(Report(member).Member, i);
        }
    }

    // Every copy has sent all its own bytes and read everything of the ids
    // given and of the departed members' ids, and each recorder of ids grew on
    // every copy by what its author recorded since the bases (none: no growth
    // is compared).
    bool Settled(const std::vector<int32_t>& ids, const std::vector<TReport>* bases,
                 std::vector<TReport>& reports, const std::vector<int32_t>& departed) {
        reports.clear();
        for (auto& c : Copies) reports.push_back(Report(*c));
        for (const TReport& r : reports) {
            if (r.Phase != 2) return false;
            for (int32_t i : departed)
                if (r.Recorders[size_t(i)].Read != r.Recorders[size_t(i)].Size) return false;
            for (int32_t i : ids) {
                const TRecorderState& s = r.Recorders[size_t(i)];
                if (i == r.Member) {
                    if (r.Sent != s.Size) return false;
                } else if (s.Read != s.Size || s.Open != 0 || s.Waiting != 0) {
                    return false;
                }
            }
        }
        if (bases == nullptr) return true;
        for (int32_t i : ids) {
            const int64_t grown = reports[size_t(i)].Recorders[size_t(i)].Size -
                                  (*bases)[size_t(i)].Recorders[size_t(i)].Size;
            for (size_t c = 0; c < reports.size(); ++c)
                if (reports[c].Recorders[size_t(i)].Size - (*bases)[c].Recorders[size_t(i)].Size !=
                    grown)
                    return false;
        }
        return true;
    }

    bool WaitSettled(const std::vector<int32_t>& ids, const std::vector<TReport>* bases,
                     std::vector<TReport>& reports, int ms,
                     const std::vector<int32_t>& departed = {}) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (Settled(ids, bases, reports, departed)) return true;
            QTest::qWait(200);
        }
        return false;
    }

    // Each copy's composite as BMP, equal to its full recomposite; the files.
    std::vector<Bytes> Pictures(const std::string& tag) {
        std::vector<Bytes> pictures;
        for (size_t c = 0; c < Copies.size(); ++c) {
            const std::string path = Path(tag + std::to_string(c) + ".bmp");
            EXPECT_EQ(Copies[c]->Ask("bmp " + path, "bmp", 20000), "bmp same") << c;
            pictures.push_back(Read(path));
            EXPECT_GT(pictures.back().size(), 54u);
        }
        return pictures;
    }

    // The copy's network window closes; its log saved at path, with the close
    // question and the saved notice answered.
    void CloseAndSave(TCopyProcess& copy, const std::string& path) {
        copy.Send("close " + path);
        EXPECT_EQ(copy.Next("dialog ", 30000), "dialog " + path);
        EXPECT_EQ(copy.Next("box ", 30000), "box イベントデータを保存しました。");
        EXPECT_EQ(copy.Next("closed", 30000), "closed");
    }

    // The saved log replayed headless gives the picture.
    void ExpectReplaysTo(const std::string& log, const Bytes& picture) {
        const std::string out = log + ".bmp";
        QProcess replay;
        replay.start(VELMORA_REPLAY,
                     {QString::fromStdString(log), "--bmp", QString::fromStdString(out)});
        ASSERT_TRUE(replay.waitForFinished(120000));
        ASSERT_EQ(replay.exitCode(), 0) << replay.readAllStandardError().toStdString();
        EXPECT_TRUE(Read(out) == picture) << log;
    }

    void Quit() {
        for (auto& c : Copies) {
            c->Send("quit");
            EXPECT_EQ(c->Finish(30000), 0) << c->Errors();
        }
    }

    int Port = FreePort();
    std::vector<std::unique_ptr<TCopyProcess>> Copies;
};

} // namespace

TEST_F(SessionCopies, FourCopiesDrawAtOnceAndEndWithOnePictureThatEachLogReplaysTo) {
    ASSERT_GT(Port, 0);
    StartSession(4, 4);
    std::vector<TReport> bases, reports;
    ASSERT_TRUE(WaitSettled({0, 1, 2, 3}, nullptr, bases, 60000));
    for (size_t c = 0; c < Copies.size(); ++c) Copies[c]->Send("draw 300 " + std::to_string(c));
    for (auto& c : Copies) ASSERT_EQ(c->Next("drawn", 600000), "drawn 300") << c->Errors();
    ASSERT_TRUE(WaitSettled({0, 1, 2, 3}, &bases, reports, 120000));
    for (const TReport& r : reports) {
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_GT(r.Recorders[size_t(i)].Size -
                          bases[size_t(r.Member)].Recorders[size_t(i)].Size,
                      300 * 27)
                << r.Member << " " << i;
    }

    const std::vector<Bytes> pictures = Pictures("copy");
    for (size_t c = 1; c < pictures.size(); ++c) EXPECT_TRUE(pictures[c] == pictures[0]) << c;

    // Members 3 and 2 close, then the host, and member 1 loses its host; every
    // log replays to its copy's picture.
    for (size_t c : {3, 2, 0}) {
        const std::string log = Path("log" + std::to_string(c) + ".vmk");
        if (c == 0) Copies[1]->Send("savepath " + Path("log1.vmk"));
        CloseAndSave(*Copies[c], log);
        ExpectReplaysTo(log, pictures[c]);
    }
    TCopyProcess& left = *Copies[1];
    EXPECT_EQ(left.Next("box ", 30000), "box サーバが落ちたので切断します。");
    EXPECT_EQ(left.Next("dialog ", 30000), "dialog " + Path("log1.vmk"));
    EXPECT_EQ(left.Next("box ", 30000), "box イベントデータを保存しました。");
    EXPECT_EQ(left.Next("closed", 30000), "closed");
    EXPECT_EQ(Parse(left.Ask("report", "report ", 20000)).Phase, 0);
    ExpectReplaysTo(Path("log1.vmk"), pictures[1]);
    Quit();
}

TEST_F(SessionCopies, AHostileClientLeavesTheHonestMembersAlike) {
    ASSERT_GT(Port, 0);
    StartSession(4, 3);
    std::vector<TReport> bases, reports;
    ASSERT_TRUE(WaitSettled({0, 1, 2}, nullptr, bases, 60000));
    for (size_t c = 0; c < Copies.size(); ++c) Copies[c]->Send("draw 120 " + std::to_string(c));
    QProcess tool;
    // A refused joiner keeps the host from taking another for a while: it goes last.
    tool.start(HOSTILE_CLIENT, {"127.0.0.1", QString::number(Port), "pw", QString::number(Layers),
                                "length-1", "length4081", "length7fffffff", "spoof", "early",
                                "nologin", "admitted", "flood", "badpassword"});
    ASSERT_TRUE(tool.waitForStarted(5000));
    for (auto& c : Copies) ASSERT_EQ(c->Next("drawn", 600000), "drawn 120") << c->Errors();
    ASSERT_TRUE(tool.waitForFinished(300000));
    const QStringList lines =
        QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9) << tool.readAllStandardError().toStdString();
    for (int i : {0, 1, 2, 3, 5, 7, 8})
        EXPECT_TRUE(lines[i].contains(": closed after")) << lines[i].toStdString();
    EXPECT_EQ(lines[4], "early: open (reply status 0)");
    EXPECT_TRUE(lines[6].startsWith("admitted: open (id ")) << lines[6].toStdString();
    EXPECT_TRUE(lines[8].endsWith("(reply status -2)")) << lines[8].toStdString();

    // Only the three honest copies remain, alike, each having read what the
    // admitted intruder (id 3) got in.
    ASSERT_TRUE(WaitSettled({0, 1, 2}, &bases, reports, 120000, {3}));
    for (const TReport& r : reports) EXPECT_EQ(r.Recorders[3].Size, r.Recorders[3].Read);
    const std::vector<Bytes> pictures = Pictures("honest");
    for (size_t c = 1; c < pictures.size(); ++c) EXPECT_TRUE(pictures[c] == pictures[0]) << c;
    std::vector<std::vector<TLayerState>> layers;
    for (auto& c : Copies) layers.push_back(ParseLayers(c->Ask("layers", "layers", 20000)));
    for (size_t c = 0; c < layers.size(); ++c) {
        ASSERT_EQ(layers[c].size(), 8u);
        for (size_t i = 0; i < 3 * Layers; ++i) {
            SCOPED_TRACE("copy " + std::to_string(c) + " layer " + std::to_string(i));
            EXPECT_EQ(layers[c][i].Digest, layers[0][i].Digest);
            EXPECT_EQ(layers[c][i].Undos, layers[0][i].Undos);
            // the intruder's opacity, fills and strokes of magenta never came
            EXPECT_EQ(layers[c][i].Opacity, 255);
            EXPECT_EQ(layers[c][i].Magenta, 0);
        }
    }

    const std::string log = Path("hostlog.vmk");
    for (size_t c = Copies.size(); c-- > 1;) {
        Copies[c]->Send("quit");
        EXPECT_EQ(Copies[c]->Finish(30000), 0) << Copies[c]->Errors();
    }
    CloseAndSave(*Copies[0], log);
    ExpectReplaysTo(log, pictures[0]);
    Copies[0]->Send("quit");
    EXPECT_EQ(Copies[0]->Finish(30000), 0) << Copies[0]->Errors();
}
