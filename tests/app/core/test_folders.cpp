/*
 * Checks the creation of private per-user folders, the choice of the runtime folder from the
 * environment and the closing slash of a path. Each result is read back from disk, where a private
 * folder must have mode 0700.
 */
#include "app/core/Folders.h"

#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

using namespace velmora;

namespace {

mode_t Mode(const std::string& path) {
    struct stat st {};
    // lstat does not follow a link, so the mode is that of the entry itself.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

class Folders : public test::TempFolder {};

} // namespace

TEST_F(Folders, DataFolderIsPrivate) {
    const std::string folder = DataFolderUnder(Path("share"));
    EXPECT_EQ(folder, Path("share/Quistrel/Velmora"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(Mode(folder), 0700u);
    // An existing folder open to others is closed again.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(DataFolderUnder(Path("share")), folder);
    EXPECT_EQ(Mode(folder), 0700u);
    // Without a base the result is empty, not a path relative to the current folder.
    EXPECT_EQ(DataFolderUnder(""), "");
}

TEST_F(Folders, LinksAndFilesAreNoFolder) {
    Write("file", {1});
    EXPECT_FALSE(MakePrivateFolder(Path("file")));
    std::filesystem::create_directory(Path("real"));
    std::filesystem::create_directory_symlink(Path("real"), Path("link"));
    // Refused although the link leads to a real folder.
    EXPECT_FALSE(MakePrivateFolder(Path("link")));
    EXPECT_FALSE(MakePrivateFolder(""));
}

TEST_F(Folders, RuntimeFolderFromTheEnvironment) {
    test::TKeptVariable keep("XDG_RUNTIME_DIR");
    test::TKeptVariable keepTemp("TMPDIR");
    setenv("XDG_RUNTIME_DIR", Dir.c_str(), 1);
    EXPECT_EQ(RuntimeFolder(), Dir.string());
    // Unset, relative or missing: a private folder of our own in TMPDIR.
    setenv("TMPDIR", Dir.c_str(), 1);
    // The effective user id in the name keeps users apart who share one TMPDIR.
    const std::string own = Path("velmora-runtime-" + std::to_string(geteuid()));
    for (const char* value : {"", "relative", "/no/such/folder"}) {
        setenv("XDG_RUNTIME_DIR", value, 1);
        EXPECT_EQ(RuntimeFolder(), own) << value;
    }
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RuntimeFolder(), own);
    EXPECT_EQ(Mode(own), 0700u);
}

TEST(FoldersText, WithSeparator) {
    EXPECT_EQ(WithSeparator("/a"), "/a/");
    EXPECT_EQ(WithSeparator("/a/"), "/a/");
    // An empty path stays empty, since a slash would turn it into the root.
    EXPECT_EQ(WithSeparator(""), "");
}
