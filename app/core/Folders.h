// The folders the program keeps its own files in: the per-user data folder (the
// autosave file and the cursor file) and the runtime folder (the one-copy lock
// and the hand-over socket).
#pragma once

#include <string>

namespace velmora {

inline constexpr char AutosaveFileName[] = "$$$tmp.vmi";
inline constexpr char CursorFileName[] = "MYPOINT.CUR";

// Creates the folder and its parents; the folder itself is made 0700. True when
// it is then a real directory (no symbolic link) owned by this user with no
// access for others.
bool MakePrivateFolder(const std::string& path);

// "Quistrel/Velmora" under the given data location, made private; empty when
// the location is empty or the folder cannot be made.
std::string DataFolderUnder(const std::string& dataLocation);

// $XDG_RUNTIME_DIR when it names a directory; otherwise a private folder of our
// own in the temporary folder. Empty when neither can be had.
std::string RuntimeFolder();

// The folder with one trailing separator.
std::string WithSeparator(const std::string& folder);

// The autosave file in the data folder; empty without a data folder.
std::string AutosavePathIn(const std::string& dataFolder);

} // namespace velmora
