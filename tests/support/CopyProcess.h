// A copy of the program run as a child process with folders of its own: its
// output lines collected as they come, commands written to its input.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace velmora::test {

class TCopyProcess {
public:
    // Config, data and runtime folders under folder, which is made.
    TCopyProcess(const QString& program, const std::string& folder, const QStringList& args = {}) {
        const std::string run = folder + "/run", config = folder + "/config",
                          data = folder + "/data";
        for (const std::string& d : {run, config, data}) std::filesystem::create_directories(d);
        chmod(run.c_str(), 0700);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(run));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
        env.insert("XDG_DATA_HOME", QString::fromStdString(data));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("LC_ALL");
        env.insert("LANG", "C.UTF-8");
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::SeparateChannels);
        FProcess.start(program, args);
    }
    ~TCopyProcess() { Kill(); }
    TCopyProcess(const TCopyProcess&) = delete;
    TCopyProcess& operator=(const TCopyProcess&) = delete;

    void Send(const std::string& command) {
        FProcess.write((command + "\n").c_str());
        FProcess.waitForBytesWritten(1000);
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
            if (t.elapsed() > ms || FProcess.state() == QProcess::NotRunning) return {};
            QTest::qWait(5);
        }
    }
    // Sends the command and waits for its answer.
    std::string Ask(const std::string& command, const std::string& prefix, int ms) {
        Send(command);
        return Next(prefix, ms);
    }
    bool Running() const { return FProcess.state() != QProcess::NotRunning; }

    // The exit code once it ended within ms, else -1.
    int Finish(int ms) {
        QElapsedTimer t;
        t.start();
        while (Running() && t.elapsed() < ms) QTest::qWait(10);
        Collect();
        return Running() ? -1 : FProcess.exitCode();
    }
    void Kill() {
        if (!Running()) return;
        FProcess.kill();
        FProcess.waitForFinished(10000);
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

} // namespace velmora::test
