// The lobby as the tests play it.
//
//   velmora_fake_lobby --config DIR --runtime DIR (--host | --member | --keep)
//                      [--set NAME=TEXT]... [--omit NAME]... [--no-launch]
//                      [--listen] [--count N] [--timeout MS]
//
// Writes the launch values where a copy with XDG_CONFIG_HOME=DIR reads them:
// the host's or the member's defaults, each --set stored as the text given
// (so "--set Port=abc" is a value of another type), each --omit left out;
// --keep leaves the values as they are. Then it sends the launch message to
// the copy whose XDG_RUNTIME_DIR is the runtime folder, unless --no-launch.
// With --listen it listens there as the lobby, before the launch, and prints
// every notice with its time, until --count notices came or --timeout ran out
// (or until it is ended). Passwords are never printed.
#include "app/core/LobbyNotice.h"
#include "app/core/SettingsSchema.h"
#include "app/ui/LobbyNotices.h"
#include "app/ui/SingleInstance.h"
#include "platform/QtSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// Parses the command line into TOptions, stores the launch values, then plays the lobby's side
// over two local sockets, one for sending the launch and one for receiving notices. Both the
// values and the listening socket must be in place before the launch goes out, so that the copy
// reads the new values and an early notice finds a listener. The notice callbacks share the
// options, clock and count that live in main. The exit code is 2 for bad arguments or failed
// set-up, 1 for an undelivered launch or a count not reached in time, otherwise 0.
constexpr int LaunchAnswerMs = 10000;

// Flushes after each line because stdout to a pipe is block buffered; a test waiting for
// "listening" would otherwise see nothing until the program ends.
void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int Usage(const std::string& why) {
    std::fprintf(stderr, "fake-lobby: %s\n", why.c_str());
    return 2;
}

struct TOptions {
    std::string Config;
    std::string Runtime;
    // None means that no role was given, and main rejects it. If several role arguments are given,
    // the last one wins.
    enum class TRole { None, Host, Member, Keep } Role = TRole::None;
    std::map<std::string, std::string> Set;
    std::set<std::string> Omit;
    bool Launch = true;
    bool Listen = false;
    // For both numbers -1 means not given. A Count of 0 also sets no limit, while a TimeoutMs of 0
    // does start the timer.
    int Count = -1;
    int TimeoutMs = -1;
};

// The names that WriteValues clears before writing. A launch value missing here would survive from
// an earlier run.
const char* const LaunchValues[] = {"IsServer", "User",           "Password", "X",        "Y",
                                    "Port",     "MaxConnections", "Layer",    "IPAddress"};

std::map<std::string, std::string> Defaults(TOptions::TRole role) {
    if (role == TOptions::TRole::Host) {
        return {{"IsServer", "1"}, {"User", "LOBBYHOST"}, {"Password", "lobby"},   {"X", "600"},
                {"Y", "600"},      {"Port", "9001"},      {"MaxConnections", "3"}, {"Layer", "2"}};
    }
    return {{"IsServer", "0"},
            {"User", "LOBBYGUEST"},
            {"Password", "lobby"},
            {"Port", "9001"},
            {"IPAddress", "127.0.0.1"}};
}

// Builds the final set in memory first: defaults, then --set over them, then --omit, so a name
// given to both ends up absent. With --keep it returns before any of this, and --set and --omit
// have no effect.
bool WriteValues(const TOptions& o) {
    TQtSettings settings(o.Config);
    if (o.Role == TOptions::TRole::Keep) return true;
    std::map<std::string, std::string> values = Defaults(o.Role);
    for (const auto& [name, text] : o.Set) values[name] = text;
    for (const std::string& name : o.Omit) values.erase(name);
    // The two roles have different names: a member has no X, Y, MaxConnections or Layer, and a
    // host has no IPAddress. Without this clearing, a member run after a host run would still find
    // the host's values.
    for (const char* name : LaunchValues) settings.DeleteValue(LobbyKey, name);
    for (const auto& [name, text] : values) {
        if (!settings.WriteString(LobbyKey, name, text)) return false;
        Say("value " + name + (name == "Password" ? " (set)" : " = " + text));
    }
    return true;
}

const char* NoticeName(uint32_t message) {
    switch (message) {
    case 0x602:
        return "LobbyClosedMessage";
    case 0x603:
        return "LobbyFullMessage";
    case 0x604:
        return "LobbyLeftMessage";
    default:
        return "unknown";
    }
}

// Pads to three digits, so 0x602 gives "$602". The longest result, "$" with eight digits and the
// end zero, takes 10 of the 16 bytes.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "$%03X", v);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TOptions o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const std::string a = args[i].toStdString();
        // Takes the following argument and moves i past it, so the loop doesn't read it as an
        // option. At the end of the line it gives an empty string, which for --config and
        // --runtime fails the check after the loop.
        const auto next = [&]() -> std::string {
            return i + 1 < args.size() ? args[++i].toStdString() : std::string();
        };
        if (a == "--config") {
            o.Config = next();
        } else if (a == "--runtime") {
            o.Runtime = next();
        } else if (a == "--host") {
            o.Role = TOptions::TRole::Host;
        } else if (a == "--member") {
            o.Role = TOptions::TRole::Member;
        } else if (a == "--keep") {
            o.Role = TOptions::TRole::Keep;
        } else if (a == "--set") {
            const std::string pair = next();
            // Splits at the first "=", so "User=a=b" stores "a=b" under User, and "User=" stores
            // an empty text.
            const size_t eq = pair.find('=');
            if (eq == std::string::npos) return Usage("--set needs NAME=TEXT");
            o.Set[pair.substr(0, eq)] = pair.substr(eq + 1);
        } else if (a == "--omit") {
            o.Omit.insert(next());
        } else if (a == "--no-launch") {
            o.Launch = false;
        } else if (a == "--listen") {
            o.Listen = true;
        } else if (a == "--count") {
            o.Count = std::atoi(next().c_str());
        } else if (a == "--timeout") {
            o.TimeoutMs = std::atoi(next().c_str());
        } else {
            return Usage("unknown argument " + a);
        }
    }
    if (o.Config.empty() || o.Runtime.empty() || o.Role == TOptions::TRole::None)
        return Usage("needs --config, --runtime and --host, --member or --keep");
    if (!WriteValues(o)) return Usage("cannot write the launch values");

    QElapsedTimer clock;
    // Starts before the launch, so the "+ms" printed with a notice includes the time the launch
    // took.
    clock.start();
    int notices = 0;
    QLocalServer server;
    // Has to be set before listen, which creates the socket with these access rights.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (o.Listen) {
        const QString name = QString::fromStdString(LobbySocketPath(o.Runtime));
        // A run that was killed can leave its socket file behind, and listen would then fail
        // because the name is taken.
        QLocalServer::removeServer(name);
        if (!server.listen(name)) return Usage("cannot listen as the lobby");
        QObject::connect(&server, &QLocalServer::newConnection, &server, [&] {
            // Several connections may be waiting when the signal arrives, so the loop runs until
            // none is left.
            while (QLocalSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::disconnected, socket,
                                 &QObject::deleteLater);
                if (!PeerIsThisUser(int(socket->socketDescriptor()))) {
                    socket->abort();
                    continue;
                }
                // A notice may arrive in pieces, so each connection gathers its own bytes. The
                // callback holds the buffer, which is freed when the socket and its connections
                // are deleted.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [&, socket, buffer] {
                    buffer->append(socket->readAll());
                    // The buffer never needs more than one notice, as it is emptied after each.
                    // Two notices that arrive in a single read are over the size and are refused
                    // as well.
                    if (buffer->size() > qsizetype(LobbyNoticeSize)) {
                        Say("refused: a message longer than a notice");
                        socket->abort();
                        return;
                    }
                    const auto notice =
                        DecodeLobbyNotice(reinterpret_cast<const uint8_t*>(buffer->constData()),
                                          size_t(buffer->size()));
                    // Nothing decoded yet: the bytes stay in the buffer and the next readyRead
                    // adds to them.
                    if (!notice) return;
                    buffer->clear();
                    Say("notice " + Hex(notice->Message) + " " + NoticeName(notice->Message) +
                        " wParam " + std::to_string(notice->WParam) + " lParam " +
                        std::to_string(notice->LParam) + " at " +
                        QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString() +
                        " +" + std::to_string(clock.elapsed()) + " ms");
                    // Notices are counted only when a count was asked for. With --count 2 the
                    // first gives 1 >= 2 and goes on, the second gives 2 >= 2 and ends the loop.
                    if (o.Count > 0 && ++notices >= o.Count) QCoreApplication::exit(0);
                });
            }
        });
        Say("listening");
    }
    if (o.Launch) {
        switch (SendLobbyLaunch(HandOverSocketPath(o.Runtime), LaunchAnswerMs)) {
        case THandOverResult::Delivered:
            Say("launch delivered");
            break;
        case THandOverResult::NoListener:
            Say("launch: no copy listens");
            return 1;
        case THandOverResult::Refused:
            Say("launch refused");
            return 1;
        }
    }
    // Without --listen there is nothing to wait for, and the event loop is never entered.
    if (!o.Listen) return 0;
    // Armed after the launch, so the timeout doesn't include the launch time. Running out is a
    // failure only if a count was expected; otherwise it is the normal end of listening.
    if (o.TimeoutMs >= 0) {
        QTimer::singleShot(o.TimeoutMs, &app, [&o] {
            Say("timeout");
            QCoreApplication::exit(o.Count > 0 ? 1 : 0);
        });
    }
    return app.exec();
}
