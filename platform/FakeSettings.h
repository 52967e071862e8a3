// In-memory settings for tests, typed like the registry: integers (booleans
// among them), floats and strings are distinct kinds of value.
#pragma once

#include "platform/Settings.h"

#include <map>
#include <set>
#include <variant>

namespace velmora {

// Keeps opened keys in one set and typed values in a map indexed by key path and name. Key paths
// pass through NormalizeKeyPath on the way in and at lookup, so spellings it maps to the same path
// share an entry; value names are compared exactly. The writers go through Put and the readers
// through ReadAs. Locked stops changes but not reads.
class TFakeSettings final : public ISettings {
public:
    using TValue = std::variant<int32_t, double, std::string>;

    // While set, keys cannot be opened or created and every write fails.
    bool Locked = false;

    bool OpenKey(const std::string& key) override {
        if (Locked) return false;
        // Opening a missing key creates it, so KeyExists is true afterwards even without values.
        Keys.insert(NormalizeKeyPath(key));
        return true;
    }
    bool KeyExists(const std::string& key) const override {
        return Keys.count(NormalizeKeyPath(key)) != 0;
    }
    bool ValueExists(const std::string& key, const std::string& name) const override {
        return Find(key, name) != nullptr;
    }

    bool ReadInt(const std::string& key, const std::string& name, int32_t& value) const override {
        return ReadAs(key, name, value);
    }
    bool ReadBool(const std::string& key, const std::string& name, bool& value) const override {
        int32_t v = 0;
        if (!ReadAs(key, name, v)) return false;
        // Booleans are stored as integers, so a planted 2 reads as true.
        value = v != 0;
        return true;
    }
    bool ReadFloat(const std::string& key, const std::string& name, double& value) const override {
        return ReadAs(key, name, value);
    }
    bool ReadString(const std::string& key, const std::string& name,
                    std::string& value) const override {
        return ReadAs(key, name, value);
    }

    bool WriteInt(const std::string& key, const std::string& name, int32_t value) override {
        return Put(key, name, value);
    }
    bool WriteBool(const std::string& key, const std::string& name, bool value) override {
        return Put(key, name, int32_t{value ? 1 : 0});
    }
    bool WriteFloat(const std::string& key, const std::string& name, double value) override {
        return Put(key, name, value);
    }
    bool WriteString(const std::string& key, const std::string& name,
                     const std::string& value) override {
        return Put(key, name, value);
    }
    bool DeleteValue(const std::string& key, const std::string& name) override {
        if (Locked) return false;
        // Returns false for a missing value as well. The key itself stays in Keys.
        return Values.erase({NormalizeKeyPath(key), name}) != 0;
    }

    // Stores a value of any kind, for tests that plant a value of the wrong type.
    bool Put(const std::string& key, const std::string& name, TValue value) {
        if (Locked) return false;
        const std::string k = NormalizeKeyPath(key);
        // A write creates its key, so no OpenKey is needed first.
        Keys.insert(k);
        // Replaces an earlier value of whatever kind.
        Values[{k, name}] = std::move(value);
        return true;
    }

    std::set<std::string> Keys;
    std::map<std::pair<std::string, std::string>, TValue> Values;

private:
    const TValue* Find(const std::string& key, const std::string& name) const {
        auto it = Values.find({NormalizeKeyPath(key), name});
        return it == Values.end() ? nullptr : &it->second;
    }
    template <class T>
    bool ReadAs(const std::string& key, const std::string& name, T& value) const {
        const TValue* v = Find(key, name);
        // Kinds are not converted: an integer 3 makes ReadFloat return false. On failure the
        // caller's variable keeps its content, so a default set beforehand survives.
        if (v == nullptr || !std::holds_alternative<T>(*v)) return false;
        value = std::get<T>(*v);
        return true;
    }
};

} // namespace velmora
