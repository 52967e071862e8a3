// Child processes of a test: their output lines collected as they come, lines
// written to their input; and copies of the program with folders of their own.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace velmora::test {

inline constexpr int ChildWaitMs = 60000;

class TChildProcess {
public:
    TChildProcess(const QProcessEnvironment& env, const QString& program,
                  const QStringList& args = {}, const QString& folder = {}) {
        FProcess.setProcessEnvironment(env);
        if (!folder.isEmpty()) FProcess.setWorkingDirectory(folder);
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
        FProcess.start(program, args);
    }
    ~TChildProcess() { Kill(); }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // One line on the process's input.
    void Send(const std::string& line) {
        FProcess.write(QByteArray::fromStdString(line + "\n"));
        FProcess.waitForBytesWritten(ChildWaitMs);
    }

    // Waits for a line of output equal to line; false when it did not come in
    // time or the process ended first.
    bool WaitFor(const std::string& line, int ms = ChildWaitMs) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            Collect();
            if (std::find(Lines.begin(), Lines.end(), line) != Lines.end()) return true;
            if (t.elapsed() > ms || !Running()) return false;
            QTest::qWait(10);
        }
    }

    // The first line from the cursor on that starts with prefix; the cursor
    // moves past it. Empty when none came within ms or the process ended.
    std::string Next(const std::string& prefix, int ms) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            Collect();
            for (; FCursor < Lines.size(); ++FCursor) {
                if (Lines[FCursor].rfind(prefix, 0) == 0) return Lines[FCursor++];
            }
            if (t.elapsed() > ms || !Running()) return {};
            QTest::qWait(5);
        }
    }
    // Sends the command and waits for its answer.
    std::string Ask(const std::string& command, const std::string& prefix, int ms) {
        Send(command);
        return Next(prefix, ms);
    }

    // The lines so far that start with prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) {
        Collect();
        std::vector<std::string> out;
        for (const std::string& l : Lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

    bool Running() const { return FProcess.state() != QProcess::NotRunning; }

    // The exit code once it ended within ms; -1 after a crash or a time-out.
    int Finish(int ms = ChildWaitMs) {
        QElapsedTimer t;
        t.start();
        while (Running() && t.elapsed() < ms) QTest::qWait(10);
        Collect();
        if (Running() || FProcess.exitStatus() != QProcess::NormalExit) return -1;
        return FProcess.exitCode();
    }
    void Kill() {
        if (!Running()) return;
        FProcess.kill();
        FProcess.waitForFinished(ChildWaitMs);
    }
    std::string Errors() { return FProcess.readAllStandardError().toStdString(); }

    std::vector<std::string> Lines;

private:
    void Collect() {
        FPending += FProcess.readAllStandardOutput().toStdString();
        size_t end;
        while ((end = FPending.find('\n')) != std::string::npos) {
            Lines.push_back(FPending.substr(0, end));
            FPending.erase(0, end + 1);
        }
    }

    QProcess FProcess;
    std::string FPending;
    size_t FCursor = 0;
};

// One copy's own runtime (0700), config and data folders.
struct TCopyFolders {
    std::string Run, Config, Data;

    // The three folders under folder, made.
    static TCopyFolders MadeUnder(const std::string& folder) {
        TCopyFolders f{folder + "/run", folder + "/config", folder + "/data"};
        for (const std::string& d : {f.Run, f.Config, f.Data})
            std::filesystem::create_directories(d);
        chmod(f.Run.c_str(), 0700);
        return f;
    }

    // The environment of a copy of the program in these folders: offscreen,
    // in the C locale with UTF-8.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Run));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(Config));
        env.insert("XDG_DATA_HOME", QString::fromStdString(Data));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("LC_ALL");
        env.insert("LANG", "C.UTF-8");
        return env;
    }
};

// A copy of the program with its folders under folder.
class TCopyProcess : public TChildProcess {
public:
    TCopyProcess(const QString& program, const std::string& folder, const QStringList& args = {})
        : TChildProcess(TCopyFolders::MadeUnder(folder).Environment(), program, args) {}
};

} // namespace velmora::test
