// Settings in INI files under the user's configuration folder.
#pragma once

#include "platform/Settings.h"

namespace velmora {

// A key path "Software\Org\App\Sub\..." lives in the file <root>/Org/App.ini
// (a leading "Software" is dropped; one file per top key), its further parts
// being the group inside that file; a one-part key has the file <root>/Part.ini.
// INI values carry no type: integers and floats are read from their text, and
// a text that does not parse as the asked type is a failed read.
class TQtSettings final : public ISettings {
public:
    // An empty root is the user's generic configuration folder
    // (QStandardPaths::GenericConfigLocation, so tests in test mode stay apart).
    explicit TQtSettings(std::string root = {});

    bool OpenKey(const std::string& key) override;
    bool KeyExists(const std::string& key) const override;
    bool ValueExists(const std::string& key, const std::string& name) const override;

    bool ReadInt(const std::string& key, const std::string& name, int32_t& value) const override;
    bool ReadBool(const std::string& key, const std::string& name, bool& value) const override;
    bool ReadFloat(const std::string& key, const std::string& name, double& value) const override;
    bool ReadString(const std::string& key, const std::string& name,
                    std::string& value) const override;

    bool WriteInt(const std::string& key, const std::string& name, int32_t value) override;
    bool WriteBool(const std::string& key, const std::string& name, bool value) override;
    bool WriteFloat(const std::string& key, const std::string& name, double value) override;
    bool WriteString(const std::string& key, const std::string& name,
                     const std::string& value) override;
    bool DeleteValue(const std::string& key, const std::string& name) override;

    // The file and group that hold a key; false for a key that names no file.
    bool Locate(const std::string& key, std::string& file, std::string& group) const;

private:
    bool ReadText(const std::string& key, const std::string& name, std::string& text) const;
    bool WriteText(const std::string& key, const std::string& name, const std::string& text);

    std::string FRoot;
};

} // namespace velmora
