// Persistent user settings: typed values in keys addressed by a path.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// The program's own key; its subkeys hold the brush presets.
inline constexpr char ProductKey[] = "Software\\Quistrel\\Velmora";

// A key is a path whose parts are separated by '\' or '/'; a value is named
// within its key. A read gives false when the value is missing or cannot be
// read as the asked type, and leaves the target untouched then. Values read
// here come from outside the program: callers bound what they get.
class ISettings {
public:
    virtual ~ISettings() = default;

    // Makes sure the key can hold values, creating it when missing; false
    // when it can be neither opened nor created.
    virtual bool OpenKey(const std::string& key) = 0;
    virtual bool KeyExists(const std::string& key) const = 0;
    virtual bool ValueExists(const std::string& key, const std::string& name) const = 0;

    virtual bool ReadInt(const std::string& key, const std::string& name, int32_t& value) const = 0;
    // Booleans are integers: any non-zero value reads as true.
    virtual bool ReadBool(const std::string& key, const std::string& name, bool& value) const = 0;
    virtual bool ReadFloat(const std::string& key, const std::string& name,
                           double& value) const = 0;
    virtual bool ReadString(const std::string& key, const std::string& name,
                            std::string& value) const = 0;

    // Writes create the key when missing; false when the value could not be stored.
    virtual bool WriteInt(const std::string& key, const std::string& name, int32_t value) = 0;
    // Stored as the integer 0 or 1.
    virtual bool WriteBool(const std::string& key, const std::string& name, bool value) = 0;
    virtual bool WriteFloat(const std::string& key, const std::string& name, double value) = 0;
    virtual bool WriteString(const std::string& key, const std::string& name,
                             const std::string& value) = 0;
    virtual bool DeleteValue(const std::string& key, const std::string& name) = 0;
};

// The parts of a key path, empty parts dropped: "A\\B//C" gives A, B, C.
inline std::string NormalizeKeyPath(const std::string& key) {
    std::string out;
    std::string part;
    auto flush = [&] {
        if (part.empty()) return;
        if (!out.empty()) out += '\\';
        out += part;
        part.clear();
    };
    for (char c : key) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    flush();
    return out;
}

} // namespace velmora
