// The layering check: reads the includes of every tracked C++ file and names each
// line that crosses a layer.
//   velmora_layering SOURCE_DIR NET_CORE_SOURCES WIDGETS_INCLUDES
// NET_CORE_SOURCES lists the sources of net_core, WIDGETS_INCLUDES the include folders
// of Qt Widgets, each separated by commas. Exits 1 when any line breaks a rule.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TInclude {
    // Counted from 1, as editors and compilers do, so that a report leads to the line.
    int Line = 0;
    std::string Name;
    bool Angled = false;
};

struct TSourceFile {
    std::string Path; // relative to the source folder, with '/'
    std::vector<TInclude> Includes;
};

// System headers the engine may use besides the C++ standard library: libjpeg, the
// POSIX file calls and the compiler's vector intrinsics.
const std::set<std::string> EngineSystemHeaders = {
    "jpeglib.h", "jerror.h", "immintrin.h", "fcntl.h", "unistd.h", "sys/stat.h", "sys/types.h",
};

// The comparison is case-sensitive, and files with other extensions are not read at all.
bool IsCppFile(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc";
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix compares unequal, so "net" does not start with "net/".
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    // Empty parts are dropped: "a,,b" gives two parts and an empty argument none.
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// The tracked files below root, or every file of the project folders when root is no
// git checkout.
std::vector<std::string> ListFiles(const fs::path& root) {
    std::vector<std::string> files;
    // Outside a checkout git fails with a message on stderr, which is thrown away because the
    // folder walk below takes over.
    const std::string command = "git -C '" + root.string() + "' ls-files 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::string line;
        while (fgets(buffer, sizeof buffer, pipe)) {
            line = buffer;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (!line.empty()) files.push_back(line);
        }
        // The list counts only if git succeeded and named at least one file; otherwise the folders
        // are walked.
        if (pclose(pipe) == 0 && !files.empty()) return files;
    }
    // Drops names read before git failed, so that the walk starts from an empty list.
    files.clear();
    for (const char* folder : {"engine", "platform", "net", "app", "tests", "bench", "fuzz"}) {
        // The iterator would throw on a folder that does not exist.
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), root).generic_string());
    }
    return files;
}

// The include of a line "#include <name>" or "#include "name"", if it is one.
bool ParseInclude(const std::string& line, TInclude& inc) {
    // Leading blanks are allowed, but the first other character must be '#', so an include behind
    // // does not count.
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return false;
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return false;
    // What follows must open a name: "#include_next" stops at its underscore and "#include MACRO"
    // at its letter, and both are refused.
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '<' && line[i] != '"')) return false;
    const char close = line[i] == '<' ? '>' : '"';
    const std::size_t end = line.find(close, i + 1);
    if (end == std::string::npos) return false;
    inc.Angled = close == '>';
    // For #include "net/a.h" the opening quote is at 9 and the closing one at 17, which leaves 7
    // characters. Text behind the closing mark is ignored. inc is written only on success.
    inc.Name = line.substr(i + 1, end - i - 1);
    return true;
}

TSourceFile ReadIncludes(const fs::path& root, const std::string& path) {
    TSourceFile file{path, {}};
    // A file that cannot be opened yields no lines, so it is kept with an empty include list.
    std::ifstream in(root / path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        TInclude inc;
        inc.Line = number;
        if (ParseInclude(line, inc)) file.Includes.push_back(inc);
    }
    return file;
}

// <QObject>, <QtCore/QObject>, <QtNetwork>.
bool IsQtHeader(const TInclude& inc) {
    // The size test protects Name[1], and the cast keeps isalpha from getting a negative char,
    // which is undefined.
    return inc.Angled && inc.Name.size() > 1 && inc.Name[0] == 'Q' &&
           std::isalpha(static_cast<unsigned char>(inc.Name[1]));
}

// A platform header the engine may include: an interface, not a Qt implementation
// or a test fake.
bool IsPlatformInterface(const std::string& name) {
    if (!StartsWith(name, "platform/")) return false;
    // Nine characters are "platform/". "platform/Clock.h" leaves "Clock.h" and passes;
    // "platform/sub/X.h" still holds a slash and "platform/FakeClock.h" starts with Fake, so both
    // fail.
    const std::string file = name.substr(9);
    return file.find('/') == std::string::npos && !StartsWith(file, "Qt") &&
           !StartsWith(file, "Fake");
}

// <vector>, <string_view>: lower-case names without an extension.
bool IsStandardHeader(const std::string& name) {
    // all_of is true for an empty range, hence the first test. A dot, slash, digit or capital
    // refuses the name.
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

// Holds the files by path and applies the rules to them. All files must be added before CheckAll,
// because the closure of net_core is followed through FFiles; Failures is meaningful only
// afterwards. The map is sorted, so reports come in path order.
class TChecker {
public:
    TChecker(fs::path root, std::set<std::string> widgets)
        : FRoot(std::move(root)), FWidgets(std::move(widgets)) {}

    void Add(const TSourceFile& file) { FFiles[file.Path] = file; }
    int Failures() const { return FFailures; }
    std::size_t FileCount() const { return FFiles.size(); }

    void CheckAll(const std::vector<std::string>& netCore) {
        const std::set<std::string> core = NetCoreClosure(netCore);
        for (const auto& [path, file] : FFiles) {
            const std::string folder = fs::path(path).parent_path().generic_string();
            for (const TInclude& inc : file.Includes) {
                // This rule holds for all files; the ones below depend on the folder or on
                // membership in net_core, and several can apply to one file.
                CheckQualified(file, folder, inc);
                if (StartsWith(path, "engine/")) CheckEngine(file, inc);
                if (StartsWith(path, "platform/")) CheckPlatform(file, inc);
                // Only files in the closure are held to this, so other files in net/ may include
                // Qt.
                if (core.count(path)) CheckNetCore(file, inc);
                if (StartsWith(path, "app/core/")) CheckAppCore(file, inc);
            }
        }
    }

private:
    void Fail(const TSourceFile& file, const TInclude& inc, const std::string& why) {
        const char open = inc.Angled ? '<' : '"', close = inc.Angled ? '>' : '"';
        std::cerr << file.Path << ':' << inc.Line << ": " << open << inc.Name << close << ": "
                  << why << '\n';
        // Counts broken rules, not lines: "X.h" included from engine/ fails both CheckQualified
        // and CheckEngine and adds two.
        ++FFailures;
    }

    bool Exists(const std::string& relative) const { return fs::is_regular_file(FRoot / relative); }

    // Project headers are named with their folder: "engine/X.h", never "X.h".
    void CheckQualified(const TSourceFile& file, const std::string& folder, const TInclude& inc) {
        if (inc.Angled || inc.Name.find('/') != std::string::npos) return;
        // The folder comes without a trailing slash, as in "engine", so the prefixes have none
        // either.
        const bool layered = StartsWith(folder, "engine") || StartsWith(folder, "platform") ||
                             StartsWith(folder, "net") || StartsWith(folder, "app");
        // Outside the layers, as in tests/, a bare name is a fault only if a header of that name
        // lies in one of these folders; a helper beside the test passes.
        const bool project = Exists("engine/" + inc.Name) || Exists("platform/" + inc.Name) ||
                             Exists("net/" + inc.Name);
        if (layered || project)
            Fail(file, inc,
                 "project headers are included with their folder, as \"" +
                     (layered ? folder : std::string("engine")) + "/" + inc.Name + "\"");
    }

    void CheckEngine(const TSourceFile& file, const TInclude& inc) {
        if (inc.Angled) {
            if (!IsStandardHeader(inc.Name) && !EngineSystemHeaders.count(inc.Name))
                Fail(file, inc,
                     "the engine includes only the standard library, libjpeg and the system's "
                     "file calls");
        } else if (!StartsWith(inc.Name, "engine/") && !IsPlatformInterface(inc.Name)) {
            Fail(file, inc, "the engine includes only engine/ and the platform interfaces");
        }
    }

    void CheckPlatform(const TSourceFile& file, const TInclude& inc) {
        // Looks at the name alone, so the angled form is caught as well as the quoted one.
        for (const char* above : {"engine/", "app/", "net/"})
            if (StartsWith(inc.Name, above))
                Fail(file, inc, std::string("platform/ never includes ") + above);
    }

    void CheckNetCore(const TSourceFile& file, const TInclude& inc) {
        if (IsQtHeader(inc)) Fail(file, inc, "the transport core is free of Qt");
        if (StartsWith(inc.Name, "app/")) Fail(file, inc, "net/ never includes app/");
    }

    void CheckAppCore(const TSourceFile& file, const TInclude& inc) {
        // Ten characters are "QtWidgets/", so <QtWidgets/QLabel> and <QLabel> both look up
        // "QLabel".
        const std::string name =
            StartsWith(inc.Name, "QtWidgets/") ? inc.Name.substr(10) : inc.Name;
        if (inc.Angled && (inc.Name == "QtWidgets" || FWidgets.count(name)))
            Fail(file, inc, "app/core/ holds no Qt Widgets");
        if (StartsWith(inc.Name, "app/ui/")) Fail(file, inc, "app/core/ never includes app/ui/");
    }

    // The net_core sources and every net/ header they reach.
    std::set<std::string> NetCoreClosure(const std::vector<std::string>& sources) const {
        std::set<std::string> core;
        std::vector<std::string> todo;
        for (const std::string& s : sources) {
            // Absolute paths are made relative to the root to match the keys of FFiles; a bare
            // "X.cpp" becomes "net/X.cpp".
            const std::string path =
                fs::path(s).is_absolute() ? fs::relative(s, FRoot).generic_string() : "net/" + s;
            todo.push_back(path);
        }
        while (!todo.empty()) {
            const std::string path = todo.back();
            todo.pop_back();
            // A path already in the set is not followed again, which ends the loop when headers
            // include each other.
            if (!core.insert(path).second) continue;
            const auto it = FFiles.find(path);
            // A path that was not read stays in the set but has no includes to follow.
            if (it == FFiles.end()) continue;
            for (const TInclude& inc : it->second.Includes)
                if (!inc.Angled && StartsWith(inc.Name, "net/")) todo.push_back(inc.Name);
        }
        return core;
    }

    fs::path FRoot;
    std::set<std::string> FWidgets;
    std::map<std::string, TSourceFile> FFiles;
    int FFailures = 0;
};

} // namespace

// Exits 0 when no rule is broken, 1 when one is, and 2 when the check could not be made.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: velmora_layering SOURCE_DIR NET_CORE_SOURCES WIDGETS_INCLUDES\n";
        return 2;
    }
    const fs::path root = argv[1];
    // The names of the Qt Widgets headers, from the folder QtWidgets among the includes.
    std::set<std::string> widgets;
    for (const std::string& dir : Split(argv[3], ','))
        if (fs::path(dir).filename() == "QtWidgets" && fs::is_directory(dir))
            for (const auto& entry : fs::directory_iterator(dir))
                widgets.insert(entry.path().filename().string());
    // Without these names the widget rule of app/core/ would pass unnoticed, so the check stops
    // instead.
    if (widgets.empty()) {
        std::cerr << "no Qt Widgets headers among " << argv[3] << '\n';
        return 2;
    }
    TChecker checker(root, std::move(widgets));
    for (const std::string& path : ListFiles(root))
        if (IsCppFile(path)) checker.Add(ReadIncludes(root, path));
    checker.CheckAll(Split(argv[2], ','));
    if (checker.Failures() > 0) {
        std::cerr << checker.Failures() << " include(s) cross a layer\n";
        return 1;
    }
    std::cout << "layering: " << checker.FileCount() << " files keep to their layers\n";
    return 0;
}
