/*
 * Builds the paths of the program's own folders and creates the folders where needed. The data
 * folder and the fallback runtime folder both pass through MakePrivateFolder. An empty string
 * stands for failure throughout, so results can be chained: no data folder gives no autosave path.
 */
#include "app/core/Folders.h"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

bool MakePrivateFolder(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // The error code is not read; this check decides, whether the folder is new or was already
    // there. Unlike stat, lstat reports a symbolic link as itself, which then fails S_ISDIR.
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

std::string DataFolderUnder(const std::string& dataLocation) {
    if (dataLocation.empty()) return {};
    const std::string folder = (fs::path(dataLocation) / "Quistrel" / "Velmora").string();
    return MakePrivateFolder(folder) ? folder : std::string();
}

std::string RuntimeFolder() {
    if (const char* xdg = getenv("XDG_RUNTIME_DIR"); xdg && xdg[0] == '/') {
        std::error_code ec;
        if (fs::is_directory(xdg, ec)) return xdg;
    }
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return {};
    // The user id keeps the folders of several users apart in a shared temporary folder.
    const std::string own = (temp / ("velmora-runtime-" + std::to_string(geteuid()))).string();
    return MakePrivateFolder(own) ? own : std::string();
}

std::string WithSeparator(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + '/';
}

std::string AutosavePathIn(const std::string& dataFolder) {
    if (dataFolder.empty()) return {};
    return WithSeparator(dataFolder) + AutosaveFileName;
}

} // namespace velmora
