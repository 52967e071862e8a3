/*
 * Turns typed keys into stored names and reads or writes them through ISettings. A key selects its
 * table row, the row and index give the name, and the Find helpers return a value only if it
 * exists, can be read and passes the row's rules; Get then falls back to the row's default. Writes
 * check the name or preset number but not the bounds, which are applied on reading. Presets use
 * one subkey for each kind and number, and the lobby's values are only read.
 */
#include "app/core/SettingsSchema.h"

#include "engine/Stroke.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

std::optional<int32_t> FindInt(const ISettings& s, const std::string& key, const TSettingRow& row,
                               const std::string& name) {
    // An invalid index produces an empty name, which stops here before the store is asked.
    if (name.empty() || !s.ValueExists(key, name)) return std::nullopt;
    int32_t v = 0;
    if (!s.ReadInt(key, name, v)) return std::nullopt;
    // For masked rows Max is a bit mask, not a limit: 0x1FF8040 becomes 0xFF8040, where clamping
    // would give 0xFFFFFF. The unsigned cast keeps the operation on plain bits for negative
    // values.
    if (row.Masked) return static_cast<int32_t>(static_cast<uint32_t>(v) & uint32_t(row.Max));
    return std::clamp(v, row.Min, row.Max);
}

std::optional<bool> FindBool(const ISettings& s, const std::string& key, const std::string& name) {
    if (name.empty() || !s.ValueExists(key, name)) return std::nullopt;
    bool v = false;
    if (!s.ReadBool(key, name, v)) return std::nullopt;
    return v;
}

std::optional<std::string> FindString(const ISettings& s, const std::string& key,
                                      const TSettingRow& row, const std::string& name) {
    if (name.empty() || !s.ValueExists(key, name)) return std::nullopt;
    std::string v;
    // The limit counts bytes and includes Max itself. A longer string is dropped whole, since a
    // shortened path or address would name something else.
    if (!s.ReadString(key, name, v) || v.size() > static_cast<size_t>(row.Max)) return std::nullopt;
    return v;
}

std::optional<double> FindFloat(const ISettings& s, const std::string& key,
                                const std::string& name) {
    if (!s.ValueExists(key, name)) return std::nullopt;
    double v = 0.0;
    // NaN and infinities count as absent, so they never reach a caller as a usable number.
    if (!s.ReadFloat(key, name, v) || !std::isfinite(v)) return std::nullopt;
    return v;
}

template <TSettingTable Table, TSettingType Type> std::string NameOf(TSettingKey<Table, Type> key) {
    return SettingName(SettingRow(key), key.Index);
}

bool ValidPreset(uint8_t kind, int32_t number) {
    // kind is unsigned and needs only an upper bound; number counts from 1.
    return kind < BrushKindCount && number >= 1 && number <= PresetCount;
}

// A view of the settings in which a preset value that does not read as its
// table type does not exist, so the brush's load skips it like an absent one.
class TReadablePresetValues : public ISettings {
public:
    // Keeps a reference, so the wrapped store must outlive this view.
    explicit TReadablePresetValues(ISettings& settings) : FSettings(settings) {}

    bool OpenKey(const std::string& key) override { return FSettings.OpenKey(key); }
    bool KeyExists(const std::string& key) const override { return FSettings.KeyExists(key); }
    // The filtering happens here alone, by trying the typed read. It therefore protects only
    // callers that ask ValueExists before reading; the read methods pass straight through.
    bool ValueExists(const std::string& key, const std::string& name) const override {
        for (const TSettingRow& row : schema::PresetRows) {
            if (row.Name != name) continue;
            if (row.Type == TSettingType::Float) return FindFloat(FSettings, key, name).has_value();
            // Preset rows are either Float or Boolean, so what is not Float is tried as Boolean.
            return FindBool(FSettings, key, name).has_value();
        }
        return FSettings.ValueExists(key, name);
    }
    bool ReadInt(const std::string& key, const std::string& name, int32_t& value) const override {
        return FSettings.ReadInt(key, name, value);
    }
    bool ReadBool(const std::string& key, const std::string& name, bool& value) const override {
        return FSettings.ReadBool(key, name, value);
    }
    bool ReadFloat(const std::string& key, const std::string& name, double& value) const override {
        return FSettings.ReadFloat(key, name, value);
    }
    bool ReadString(const std::string& key, const std::string& name,
                    std::string& value) const override {
        return FSettings.ReadString(key, name, value);
    }
    bool WriteInt(const std::string& key, const std::string& name, int32_t value) override {
        return FSettings.WriteInt(key, name, value);
    }
    bool WriteBool(const std::string& key, const std::string& name, bool value) override {
        return FSettings.WriteBool(key, name, value);
    }
    bool WriteFloat(const std::string& key, const std::string& name, double value) override {
        return FSettings.WriteFloat(key, name, value);
    }
    bool WriteString(const std::string& key, const std::string& name,
                     const std::string& value) override {
        return FSettings.WriteString(key, name, value);
    }
    bool DeleteValue(const std::string& key, const std::string& name) override {
        return FSettings.DeleteValue(key, name);
    }

private:
    ISettings& FSettings;
};

} // namespace

std::string SettingName(const TSettingRow& row, int32_t index) {
    // A plain value takes only a negative index, because 0 is a real index for families such as
    // NewWidth.
    if (!row.Indexed()) return index < 0 ? std::string(row.Name) : std::string();
    // PaletteRGB accepts 1 to 16: index 3 gives "PaletteRGB3", while 0 and 17 give an empty name.
    if (index < row.FirstIndex || index > row.LastIndex) return {};
    return std::string(row.Name) + std::to_string(index);
}

bool TSettingsStore::OpenKey() {
    return FSettings.OpenKey(ProductKey);
}

std::optional<int32_t> TSettingsStore::Find(TIntSetting key) const {
    return FindInt(FSettings, ProductKey, SettingRow(key), NameOf(key));
}

std::optional<bool> TSettingsStore::Find(TBoolSetting key) const {
    return FindBool(FSettings, ProductKey, NameOf(key));
}

std::optional<std::string> TSettingsStore::Find(TStringSetting key) const {
    return FindString(FSettings, ProductKey, SettingRow(key), NameOf(key));
}

int32_t TSettingsStore::Get(TIntSetting key) const {
    if (auto v = Find(key)) return *v;
    const TSettingRow& row = SettingRow(key);
    // Callers that must tell an absent value from a stored 0, such as a window position, need Find
    // instead.
    if (!row.HasDefault) return 0;
    // PaletteRGB 3 defaults to 0x808080 + 3 * 0x050505 = 0x8F8F8F. An index outside the family has
    // no stored value and still goes through this formula.
    return row.Indexed() ? row.Default + key.Index * row.DefaultStep : row.Default;
}

bool TSettingsStore::Get(TBoolSetting key) const {
    if (auto v = Find(key)) return *v;
    // No HasDefault test is needed: rows without a default hold 0 and so give false.
    return SettingRow(key).Default != 0;
}

std::string TSettingsStore::Get(TStringSetting key) const {
    if (auto v = Find(key)) return *v;
    return std::string(SettingRow(key).TextDefault);
}

bool TSettingsStore::Write(TIntSetting key, int32_t value) {
    const std::string name = NameOf(key);
    // The value is stored as given: a JpegQuality of 150 is written as 150 and read back as 100.
    // An empty name returns false without touching the store.
    return !name.empty() && FSettings.WriteInt(ProductKey, name, value);
}

bool TSettingsStore::Write(TBoolSetting key, bool value) {
    const std::string name = NameOf(key);
    return !name.empty() && FSettings.WriteBool(ProductKey, name, value);
}

bool TSettingsStore::Write(TStringSetting key, const std::string& value) {
    const std::string name = NameOf(key);
    return !name.empty() && FSettings.WriteString(ProductKey, name, value);
}

std::string TSettingsStore::PresetKey(uint8_t kind, int32_t number) {
    return ValidPreset(kind, number) ? TStroke::PresetKey(kind, number) : std::string();
}

std::optional<double> TSettingsStore::Find(uint8_t kind, int32_t number, TPresetFloat key) const {
    // Checked first because PresetKey returns an empty key for an invalid preset.
    if (!ValidPreset(kind, number)) return std::nullopt;
    return FindFloat(FSettings, PresetKey(kind, number), NameOf(key));
}

std::optional<bool> TSettingsStore::Find(uint8_t kind, int32_t number, TPresetBool key) const {
    if (!ValidPreset(kind, number)) return std::nullopt;
    return FindBool(FSettings, PresetKey(kind, number), NameOf(key));
}

bool TSettingsStore::Write(uint8_t kind, int32_t number, TPresetFloat key, double value) {
    // The && order matters: the key is built only after kind and number have passed.
    return ValidPreset(kind, number) &&
           FSettings.WriteFloat(PresetKey(kind, number), NameOf(key), value);
}

bool TSettingsStore::Write(uint8_t kind, int32_t number, TPresetBool key, bool value) {
    return ValidPreset(kind, number) &&
           FSettings.WriteBool(PresetKey(kind, number), NameOf(key), value);
}

bool TSettingsStore::LoadPreset(TStroke& stroke, uint8_t kind, int32_t number) {
    if (number < 1 || number > PresetCount) return false;
    // The filtered view lives only for this call, so the brush must not keep a reference to it.
    TReadablePresetValues readable(FSettings);
    return stroke.LoadPreset(readable, kind, number);
}

bool TSettingsStore::SavePreset(const TStroke& stroke, uint8_t kind, int32_t number) {
    // Saving uses the store directly, as the filter only concerns values being read.
    return ValidPreset(kind, number) && stroke.SavePreset(FSettings, kind, number);
}

std::optional<int32_t> TLobbyConfig::Find(TLobbyInt key) const {
    // There is no fallback to a default here, so the caller can see that a value is missing. A
    // stored MaxConnections of 9 is found as 4.
    return FindInt(FSettings, LobbyKey, SettingRow(key), NameOf(key));
}

std::optional<bool> TLobbyConfig::Find(TLobbyBool key) const {
    return FindBool(FSettings, LobbyKey, NameOf(key));
}

std::string TLobbyConfig::Get(TLobbyString key) const {
    // A string over the row's limit also ends up empty, so the caller cannot tell it from a
    // missing one.
    return FindString(FSettings, LobbyKey, SettingRow(key), NameOf(key)).value_or(std::string());
}

} // namespace velmora
