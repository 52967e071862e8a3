// The one table of the user's settings: every value of the product key, the
// values of a brush preset, and the lobby's launch values, each with its
// type, default, bounds and the windows that read and write it. Windows reach
// their values through the typed keys of namespace `setting`, never by name.
#pragma once

#include "platform/Settings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

class TStroke;

// The lobby program's launch values; this program only reads them.
inline constexpr char LobbyKey[] = "Software\\Quistrel\\Salonvia\\vLConfig";

enum class TSettingType : uint8_t { Integer, Boolean, String, Float };

// The three groups of values: the product key, one brush preset subkey, the lobby key.
enum class TSettingTable : uint8_t { Product, Preset, Lobby };

// Who reads or writes a value.
enum class TSettingUser : uint8_t {
    Nobody,
    Program, // the program start and the language choice
    MainWindow,
    FileCommands, // the file dialogs and the quick capture
    ToolsWindow,
    PreviewWindow,
    LayerWindow,
    PenWindow,
    ColorWindow,
    NewWindow,
    EnvWindow,
    NetWindow,
    Localize,
    LobbyLaunch,
};

// One value. An indexed value is a family named Name followed by the decimal
// index FirstIndex..LastIndex ("PaletteRGB1" .. "PaletteRGB16").
struct TSettingRow {
    std::string_view Name;
    TSettingType Type = TSettingType::Integer;
    // Without a default the window computes its own (positions from the screen)
    // or the value has none at all.
    bool HasDefault = false;
    int32_t Default = 0;          // integers and booleans (0 or 1)
    int32_t DefaultStep = 0;      // indexed integers: Default + index * DefaultStep
    std::string_view TextDefault; // strings
    // Integers read outside Min..Max are clamped to it; a string longer than
    // Max bytes counts as absent.
    int32_t Min = 0;
    int32_t Max = 0;
    // Integers read keep only the bits of Max (colours $RRGGBB) instead of
    // being clamped.
    bool Masked = false;
    int32_t FirstIndex = -1; // -1: a plain value
    int32_t LastIndex = -1;
    TSettingUser Reader = TSettingUser::Nobody;
    TSettingUser Writer = TSettingUser::Nobody;

    constexpr bool Indexed() const { return FirstIndex >= 0; }
};

// A typed handle of one value of a table; Index is the index of an indexed value, else -1.
template <TSettingTable Table, TSettingType Type> struct TSettingKey {
    uint16_t Row = 0;
    int32_t Index = -1;
};

using TIntSetting = TSettingKey<TSettingTable::Product, TSettingType::Integer>;
using TBoolSetting = TSettingKey<TSettingTable::Product, TSettingType::Boolean>;
using TStringSetting = TSettingKey<TSettingTable::Product, TSettingType::String>;
using TPresetFloat = TSettingKey<TSettingTable::Preset, TSettingType::Float>;
using TPresetBool = TSettingKey<TSettingTable::Preset, TSettingType::Boolean>;
using TLobbyInt = TSettingKey<TSettingTable::Lobby, TSettingType::Integer>;
using TLobbyBool = TSettingKey<TSettingTable::Lobby, TSettingType::Boolean>;
using TLobbyString = TSettingKey<TSettingTable::Lobby, TSettingType::String>;

namespace schema {

inline constexpr int32_t PositionMin = -32000;
inline constexpr int32_t PositionMax = 32000;
inline constexpr int32_t Int32Min = INT32_MIN;
inline constexpr int32_t Int32Max = INT32_MAX;
inline constexpr int32_t PathMax = 4096;
inline constexpr int32_t UrlMax = 2048;
inline constexpr int32_t NameMax = 255;

using U = TSettingUser;

constexpr TSettingRow Int(std::string_view name, int32_t def, int32_t min, int32_t max, U reader,
                          U writer) {
    TSettingRow r;
    r.Name = name;
    r.Type = TSettingType::Integer;
    r.HasDefault = true;
    r.Default = def;
    r.Min = min;
    r.Max = max;
    r.Reader = reader;
    r.Writer = writer;
    return r;
}
constexpr TSettingRow IntNoDefault(std::string_view name, int32_t min, int32_t max, U reader,
                                   U writer) {
    TSettingRow r = Int(name, 0, min, max, reader, writer);
    r.HasDefault = false;
    return r;
}
constexpr TSettingRow IntFamily(std::string_view name, int32_t first, int32_t last, int32_t def,
                                int32_t step, int32_t min, int32_t max, U reader, U writer) {
    TSettingRow r = Int(name, def, min, max, reader, writer);
    r.DefaultStep = step;
    r.FirstIndex = first;
    r.LastIndex = last;
    return r;
}
constexpr TSettingRow ColourFamily(std::string_view name, int32_t first, int32_t last, int32_t def,
                                   int32_t step, U reader, U writer) {
    TSettingRow r = IntFamily(name, first, last, def, step, 0, 0xFFFFFF, reader, writer);
    r.Masked = true;
    return r;
}
constexpr TSettingRow Bool(std::string_view name, bool def, U reader, U writer) {
    TSettingRow r = Int(name, def ? 1 : 0, 0, 1, reader, writer);
    r.Type = TSettingType::Boolean;
    return r;
}
constexpr TSettingRow BoolNoDefault(std::string_view name, U reader, U writer) {
    TSettingRow r = Bool(name, false, reader, writer);
    r.HasDefault = false;
    return r;
}
constexpr TSettingRow Text(std::string_view name, std::string_view def, int32_t maxBytes, U reader,
                           U writer) {
    TSettingRow r = Int(name, 0, 0, maxBytes, reader, writer);
    r.Type = TSettingType::String;
    r.TextDefault = def;
    return r;
}
constexpr TSettingRow TextNoDefault(std::string_view name, int32_t maxBytes, U reader, U writer) {
    TSettingRow r = Text(name, {}, maxBytes, reader, writer);
    r.HasDefault = false;
    return r;
}
constexpr TSettingRow Float(std::string_view name, U reader, U writer) {
    TSettingRow r = IntNoDefault(name, 0, 0, reader, writer);
    r.Type = TSettingType::Float;
    return r;
}

// The values of "Software\Quistrel\Velmora".
inline constexpr TSettingRow ProductRows[] = {
    TextNoDefault("LastExecute", PathMax, U::Nobody, U::Program),
    Bool("EventWait", false, U::MainWindow, U::MainWindow),
    Bool("Maximized", true, U::MainWindow, U::MainWindow),
    IntNoDefault("WinLeft", PositionMin, PositionMax, U::MainWindow, U::MainWindow),
    IntNoDefault("WinTop", PositionMin, PositionMax, U::MainWindow, U::MainWindow),
    Int("WinWidth", 467, 100, 5000, U::MainWindow, U::MainWindow),
    Int("WinHeight", 322, 100, 5000, U::MainWindow, U::MainWindow),
    BoolNoDefault("Japanese", U::Program, U::MainWindow),
    TextNoDefault("Path", PathMax, U::FileCommands, U::FileCommands),
    Int("JpegQuality", 80, 1, 100, U::EnvWindow, U::EnvWindow),
    Int("GridWidth", 25, Int32Min, Int32Max, U::EnvWindow, U::EnvWindow),
    Bool("TabletCorrect", false, U::EnvWindow, U::EnvWindow),
    Int("TabletCorrectX", 0, Int32Min, Int32Max, U::EnvWindow, U::EnvWindow),
    Int("TabletCorrectY", 0, Int32Min, Int32Max, U::EnvWindow, U::EnvWindow),
    Int("TabletCorrectWidth", 100, Int32Min, Int32Max, U::EnvWindow, U::EnvWindow),
    Int("TabletCorrectHeight", 100, Int32Min, Int32Max, U::EnvWindow, U::EnvWindow),
    IntNoDefault("ToolX", PositionMin, PositionMax, U::ToolsWindow, U::ToolsWindow),
    IntNoDefault("ToolY", PositionMin, PositionMax, U::ToolsWindow, U::ToolsWindow),
    Int("PreviewX", 0, PositionMin, PositionMax, U::PreviewWindow, U::PreviewWindow),
    Int("PreviewY", 40, PositionMin, PositionMax, U::PreviewWindow, U::PreviewWindow),
    Int("PreviewWidth", 124, 32, 5000, U::PreviewWindow, U::PreviewWindow),
    Int("PreviewHeight", 135, 32, 5000, U::PreviewWindow, U::PreviewWindow),
    IntNoDefault("LayerX", PositionMin, PositionMax, U::LayerWindow, U::LayerWindow),
    IntNoDefault("LayerY", PositionMin, PositionMax, U::LayerWindow, U::LayerWindow),
    Int("LayerWidth", 210, 210, 210, U::LayerWindow, U::LayerWindow),
    Int("LayerHeight", 169, 120, 5000, U::LayerWindow, U::LayerWindow),
    IntNoDefault("PenX", PositionMin, PositionMax, U::PenWindow, U::PenWindow),
    IntNoDefault("PenY", PositionMin, PositionMax, U::PenWindow, U::PenWindow),
    IntNoDefault("ColorX", PositionMin, PositionMax, U::ColorWindow, U::ColorWindow),
    IntNoDefault("ColorY", PositionMin, PositionMax, U::ColorWindow, U::ColorWindow),
    // Stock colour n: (5 * n + 128) * $010101.
    ColourFamily("PaletteRGB", 1, 16, 128 * 0x010101, 5 * 0x010101, U::ColorWindow, U::ColorWindow),
    // Index 5 (the clipboard tab) is written, never read.
    IntFamily("NewWidth", 0, 5, 480, 0, 1, 5000, U::NewWindow, U::NewWindow),
    IntFamily("NewHeight", 0, 5, 320, 0, 1, 5000, U::NewWindow, U::NewWindow),
    Text("NetIP", "127.0.0.1", NameMax, U::NetWindow, U::NetWindow),
    Text("NetClientUser", "GUEST", NameMax, U::NetWindow, U::NetWindow),
    Text("NetServerUser", "HOST", NameMax, U::NetWindow, U::NetWindow),
    Int("NetWidth", 600, 1, 3000, U::NetWindow, U::NetWindow),
    Int("NetHeight", 600, 1, 3000, U::NetWindow, U::NetWindow),
    // The maker's web pages; set by hand in the settings file, nothing built in.
    TextNoDefault("HomePageURL", UrlMax, U::MainWindow, U::Nobody),
    TextNoDefault("UploadPageURL", UrlMax, U::Localize, U::Nobody),
};

// The values of one preset subkey; absent values keep the brush kind's defaults.
inline constexpr TSettingRow PresetRows[] = {
    Float("MIN", U::PenWindow, U::PenWindow),
    Float("WIDTH", U::PenWindow, U::PenWindow),
    Float("GAMMA", U::PenWindow, U::PenWindow),
    Float("EFFECT", U::PenWindow, U::PenWindow),
    Float("ENV", U::PenWindow, U::PenWindow),
    Float("SPEED", U::PenWindow, U::PenWindow),
    BoolNoDefault("ifSIZE", U::PenWindow, U::PenWindow),
    BoolNoDefault("ifTRANSPARENCY", U::PenWindow, U::PenWindow),
    BoolNoDefault("ifEDGE", U::PenWindow, U::PenWindow),
};

// The lobby's launch values, read without creating anything; integers are
// clamped as the network window's fields clamp them.
inline constexpr TSettingRow LobbyRows[] = {
    BoolNoDefault("IsServer", U::LobbyLaunch, U::Nobody),
    Text("User", "", NameMax, U::LobbyLaunch, U::Nobody),
    Text("Password", "", NameMax, U::LobbyLaunch, U::Nobody),
    IntNoDefault("X", 1, 3000, U::LobbyLaunch, U::Nobody),
    IntNoDefault("Y", 1, 3000, U::LobbyLaunch, U::Nobody),
    IntNoDefault("Port", 0, 65535, U::LobbyLaunch, U::Nobody),
    IntNoDefault("MaxConnections", 2, 4, U::LobbyLaunch, U::Nobody),
    IntNoDefault("Layer", 1, 4, U::LobbyLaunch, U::Nobody),
    Text("IPAddress", "", NameMax, U::LobbyLaunch, U::Nobody),
};

template <TSettingTable Table> constexpr std::span<const TSettingRow> Rows() {
    if constexpr (Table == TSettingTable::Product)
        return ProductRows;
    else if constexpr (Table == TSettingTable::Preset)
        return PresetRows;
    else
        return LobbyRows;
}

// The key of a named value; a name missing from the table or of another type
// does not compile.
template <TSettingTable Table, TSettingType Type>
consteval TSettingKey<Table, Type> KeyOf(std::string_view name) {
    const auto rows = Rows<Table>();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Name != name) continue;
        if (rows[i].Type != Type) throw "setting of another type";
        return {static_cast<uint16_t>(i), -1};
    }
    throw "no such setting";
}

} // namespace schema

inline std::span<const TSettingRow> SettingRows(TSettingTable table) {
    switch (table) {
    case TSettingTable::Product:
        return schema::ProductRows;
    case TSettingTable::Preset:
        return schema::PresetRows;
    case TSettingTable::Lobby:
        return schema::LobbyRows;
    }
    return {};
}

template <TSettingTable Table, TSettingType Type>
const TSettingRow& SettingRow(TSettingKey<Table, Type> key) {
    return schema::Rows<Table>()[key.Row];
}

// The stored name of a value: "JpegQuality", "PaletteRGB3"; empty for an
// indexed value without a valid index or a plain value with one.
std::string SettingName(const TSettingRow& row, int32_t index = -1);

namespace setting {

#define VELMORA_SETTING(Type, Table, Kind, Name)                                                   \
    inline constexpr Type Name = schema::KeyOf<TSettingTable::Table, TSettingType::Kind>(#Name)

VELMORA_SETTING(TStringSetting, Product, String, LastExecute);
VELMORA_SETTING(TBoolSetting, Product, Boolean, EventWait);
VELMORA_SETTING(TBoolSetting, Product, Boolean, Maximized);
VELMORA_SETTING(TIntSetting, Product, Integer, WinLeft);
VELMORA_SETTING(TIntSetting, Product, Integer, WinTop);
VELMORA_SETTING(TIntSetting, Product, Integer, WinWidth);
VELMORA_SETTING(TIntSetting, Product, Integer, WinHeight);
VELMORA_SETTING(TBoolSetting, Product, Boolean, Japanese);
VELMORA_SETTING(TStringSetting, Product, String, Path);
VELMORA_SETTING(TIntSetting, Product, Integer, JpegQuality);
VELMORA_SETTING(TIntSetting, Product, Integer, GridWidth);
VELMORA_SETTING(TBoolSetting, Product, Boolean, TabletCorrect);
VELMORA_SETTING(TIntSetting, Product, Integer, TabletCorrectX);
VELMORA_SETTING(TIntSetting, Product, Integer, TabletCorrectY);
VELMORA_SETTING(TIntSetting, Product, Integer, TabletCorrectWidth);
VELMORA_SETTING(TIntSetting, Product, Integer, TabletCorrectHeight);
VELMORA_SETTING(TIntSetting, Product, Integer, ToolX);
VELMORA_SETTING(TIntSetting, Product, Integer, ToolY);
VELMORA_SETTING(TIntSetting, Product, Integer, PreviewX);
VELMORA_SETTING(TIntSetting, Product, Integer, PreviewY);
VELMORA_SETTING(TIntSetting, Product, Integer, PreviewWidth);
VELMORA_SETTING(TIntSetting, Product, Integer, PreviewHeight);
VELMORA_SETTING(TIntSetting, Product, Integer, LayerX);
VELMORA_SETTING(TIntSetting, Product, Integer, LayerY);
VELMORA_SETTING(TIntSetting, Product, Integer, LayerWidth);
VELMORA_SETTING(TIntSetting, Product, Integer, LayerHeight);
VELMORA_SETTING(TIntSetting, Product, Integer, PenX);
VELMORA_SETTING(TIntSetting, Product, Integer, PenY);
VELMORA_SETTING(TIntSetting, Product, Integer, ColorX);
VELMORA_SETTING(TIntSetting, Product, Integer, ColorY);
VELMORA_SETTING(TStringSetting, Product, String, NetIP);
VELMORA_SETTING(TStringSetting, Product, String, NetClientUser);
VELMORA_SETTING(TStringSetting, Product, String, NetServerUser);
VELMORA_SETTING(TIntSetting, Product, Integer, NetWidth);
VELMORA_SETTING(TIntSetting, Product, Integer, NetHeight);
VELMORA_SETTING(TStringSetting, Product, String, HomePageURL);
VELMORA_SETTING(TStringSetting, Product, String, UploadPageURL);

// Stock colour n, 1..16.
constexpr TIntSetting PaletteRGB(int32_t n) {
    return {schema::KeyOf<TSettingTable::Product, TSettingType::Integer>("PaletteRGB").Row, n};
}
// The new-canvas size of tab n, 0..5.
constexpr TIntSetting NewWidth(int32_t n) {
    return {schema::KeyOf<TSettingTable::Product, TSettingType::Integer>("NewWidth").Row, n};
}
constexpr TIntSetting NewHeight(int32_t n) {
    return {schema::KeyOf<TSettingTable::Product, TSettingType::Integer>("NewHeight").Row, n};
}

inline constexpr TPresetFloat PresetMin =
    schema::KeyOf<TSettingTable::Preset, TSettingType::Float>("MIN");
inline constexpr TPresetFloat PresetWidth =
    schema::KeyOf<TSettingTable::Preset, TSettingType::Float>("WIDTH");
inline constexpr TPresetFloat PresetGamma =
    schema::KeyOf<TSettingTable::Preset, TSettingType::Float>("GAMMA");
inline constexpr TPresetFloat PresetEffect =
    schema::KeyOf<TSettingTable::Preset, TSettingType::Float>("EFFECT");
inline constexpr TPresetFloat PresetEnv =
    schema::KeyOf<TSettingTable::Preset, TSettingType::Float>("ENV");
inline constexpr TPresetFloat PresetSpeed =
    schema::KeyOf<TSettingTable::Preset, TSettingType::Float>("SPEED");
inline constexpr TPresetBool PresetIfSize =
    schema::KeyOf<TSettingTable::Preset, TSettingType::Boolean>("ifSIZE");
inline constexpr TPresetBool PresetIfTransparency =
    schema::KeyOf<TSettingTable::Preset, TSettingType::Boolean>("ifTRANSPARENCY");
inline constexpr TPresetBool PresetIfEdge =
    schema::KeyOf<TSettingTable::Preset, TSettingType::Boolean>("ifEDGE");

VELMORA_SETTING(TLobbyBool, Lobby, Boolean, IsServer);
VELMORA_SETTING(TLobbyString, Lobby, String, User);
VELMORA_SETTING(TLobbyString, Lobby, String, Password);
VELMORA_SETTING(TLobbyInt, Lobby, Integer, X);
VELMORA_SETTING(TLobbyInt, Lobby, Integer, Y);
VELMORA_SETTING(TLobbyInt, Lobby, Integer, Port);
VELMORA_SETTING(TLobbyInt, Lobby, Integer, MaxConnections);
VELMORA_SETTING(TLobbyInt, Lobby, Integer, Layer);
VELMORA_SETTING(TLobbyString, Lobby, String, IPAddress);

#undef VELMORA_SETTING

} // namespace setting

// The product key and its preset subkeys over a settings store. A value that
// is absent, or present but not readable as its type, is not found and gives
// its default; integers are clamped to their bounds. Nothing here throws.
class TSettingsStore {
public:
    explicit TSettingsStore(ISettings& settings) : FSettings(settings) {}

    ISettings& Settings() const { return FSettings; }

    // Opens the product key, creating it when missing.
    bool OpenKey();

    std::optional<int32_t> Find(TIntSetting key) const;
    std::optional<bool> Find(TBoolSetting key) const;
    std::optional<std::string> Find(TStringSetting key) const;

    // The stored value, else the table's default (0, false or empty for a
    // value without one).
    int32_t Get(TIntSetting key) const;
    bool Get(TBoolSetting key) const;
    std::string Get(TStringSetting key) const;

    // false when the value could not be stored or the key names no value.
    bool Write(TIntSetting key, int32_t value);
    bool Write(TBoolSetting key, bool value);
    bool Write(TStringSetting key, const std::string& value);

    // Brush presets: kind 0..4, number 1..5; "blur21" is the first preset of
    // the new blur (kind 4).
    static std::string PresetKey(uint8_t kind, int32_t number);
    std::optional<double> Find(uint8_t kind, int32_t number, TPresetFloat key) const;
    std::optional<bool> Find(uint8_t kind, int32_t number, TPresetBool key) const;
    bool Write(uint8_t kind, int32_t number, TPresetFloat key, double value);
    bool Write(uint8_t kind, int32_t number, TPresetBool key, bool value);
    // The brush's own preset load and save; a preset value that is not
    // readable as its type is skipped like an absent one.
    bool LoadPreset(TStroke& stroke, uint8_t kind, int32_t number);
    bool SavePreset(const TStroke& stroke, uint8_t kind, int32_t number);

private:
    ISettings& FSettings;
};

// The lobby's launch values, read only. Integers and booleans that are absent
// or of another type are not found (the launch stops there); a missing string
// reads as empty.
class TLobbyConfig {
public:
    explicit TLobbyConfig(const ISettings& settings) : FSettings(settings) {}

    std::optional<int32_t> Find(TLobbyInt key) const;
    std::optional<bool> Find(TLobbyBool key) const;
    std::string Get(TLobbyString key) const;

private:
    const ISettings& FSettings;
};

} // namespace velmora
