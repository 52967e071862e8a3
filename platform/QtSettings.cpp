/*
 * Keeps typed values as text in INI files. A call maps its key to a file and a group with Locate,
 * opens a short-lived QSettings there through OpenAt, and names values relative to that group.
 * Typed reads fetch the text with ReadText and then parse it; typed writes turn the value into
 * text for WriteText, which runs OpenKey first so that the folder exists. The object itself holds
 * just the root folder.
 */
#include "platform/QtSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <cmath>
#include <limits>
#include <memory>

namespace velmora {

namespace {

// Opens the file of a key, positioned in the key's group; null for a bad key.
std::unique_ptr<QSettings> OpenAt(const TQtSettings& owner, const std::string& key) {
    std::string file;
    std::string group;
    if (!owner.Locate(key, file, group)) return nullptr;
    auto s = std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat);
    // Names used on the returned object are relative to this group, so callers pass bare value
    // names.
    if (!group.empty()) s->beginGroup(QString::fromStdString(group));
    return s;
}

// A decimal int32 with surrounding blanks allowed.
bool ParseInt(const std::string& text, int32_t& value) {
    bool ok = false;
    // Parsing in 64 bits lets 2147483648 parse and then fail the range check, where a bare cast
    // would change its value.
    const qlonglong v = QString::fromStdString(text).trimmed().toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool Flush(QSettings& s) {
    // setValue and remove only change the copy in memory. Syncing here, before the object goes
    // away, is what lets a failed write show up in status.
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace

TQtSettings::TQtSettings(std::string root) : FRoot(std::move(root)) {
    // If Qt has no such location either, FRoot stays empty and Locate refuses every key.
    if (FRoot.empty())
        FRoot =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
}

bool TQtSettings::Locate(const std::string& key, std::string& file, std::string& group) const {
    // "Software\Org\App\A\B" gives the file <root>/Org/App.ini and the group "A/B". An empty key
    // splits into one empty part, not an empty list, which is why the first part is tested as
    // well.
    QStringList parts = QString::fromStdString(NormalizeKeyPath(key)).split(QLatin1Char('\\'));
    if (!parts.isEmpty() &&
        parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty() || parts.first().isEmpty() || FRoot.empty()) return false;
    // The leading parts become a file path, where ".." would step out of the root:
    // "Software\..\App" would name <root>/../App.ini.
    for (const QString& p : parts)
        if (p == QLatin1String(".") || p == QLatin1String("..")) return false;
    QString path = QString::fromStdString(FRoot) + QLatin1Char('/') + parts.takeFirst();
    if (!parts.isEmpty()) path += QLatin1Char('/') + parts.takeFirst();
    file = (path + QLatin1String(".ini")).toStdString();
    group = parts.join(QLatin1Char('/')).toStdString();
    return true;
}

bool TQtSettings::OpenKey(const std::string& key) {
    std::string file;
    std::string group;
    if (!Locate(key, file, group)) return false;
    const QFileInfo info(QString::fromStdString(file));
    // mkpath also succeeds when the folder is already there, so opening a key again is fine.
    if (!QDir().mkpath(info.absolutePath())) return false;
    // Locate has just accepted the same key, so OpenAt cannot give null here.
    auto s = OpenAt(*this, key);
    return s->isWritable() && s->status() == QSettings::NoError;
}

bool TQtSettings::KeyExists(const std::string& key) const {
    auto s = OpenAt(*this, key);
    if (!s) return false;
    // A key without a group is a whole file, so the file's presence decides, even when it holds no
    // values. A group exists only through its values, and allKeys counts those of its subgroups
    // too.
    if (s->group().isEmpty()) return QFileInfo::exists(s->fileName());
    return !s->allKeys().isEmpty();
}

bool TQtSettings::ValueExists(const std::string& key, const std::string& name) const {
    auto s = OpenAt(*this, key);
    return s && s->contains(QString::fromStdString(name));
}

bool TQtSettings::ReadText(const std::string& key, const std::string& name,
                           std::string& text) const {
    auto s = OpenAt(*this, key);
    if (!s) return false;
    const QVariant v = s->value(QString::fromStdString(name));
    // An invalid variant means the name is missing. The target is assigned only past this point,
    // which lets ReadString hand its caller's string straight in.
    if (!v.isValid()) return false;
    // An unquoted comma in a hand-edited file splits the text into a list.
    if (v.typeId() == QMetaType::QStringList)
        text = v.toStringList().join(QLatin1String(", ")).toStdString();
    else if (v.canConvert<QString>())
        text = v.toString().toStdString();
    else
        return false;
    return true;
}

bool TQtSettings::ReadInt(const std::string& key, const std::string& name, int32_t& value) const {
    std::string text;
    return ReadText(key, name, text) && ParseInt(text, value);
}

bool TQtSettings::ReadBool(const std::string& key, const std::string& name, bool& value) const {
    std::string text;
    if (!ReadText(key, name, text)) return false;
    const QString t = QString::fromStdString(text).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    // Text that is neither word must be an integer: "5" reads as true, "0" as false, and "yes"
    // fails with the target untouched.
    int32_t v = 0;
    if (!ParseInt(text, v)) return false;
    value = v != 0;
    return true;
}

bool TQtSettings::ReadFloat(const std::string& key, const std::string& name, double& value) const {
    std::string text;
    if (!ReadText(key, name, text)) return false;
    bool ok = false;
    const double v = QString::fromStdString(text).trimmed().toDouble(&ok);
    if (!ok) return false;
    value = v;
    return true;
}

bool TQtSettings::ReadString(const std::string& key, const std::string& name,
                             std::string& value) const {
    return ReadText(key, name, value);
}

bool TQtSettings::WriteText(const std::string& key, const std::string& name,
                            const std::string& text) {
    if (!OpenKey(key)) return false;
    auto s = OpenAt(*this, key);
    s->setValue(QString::fromStdString(name), QString::fromStdString(text));
    return Flush(*s);
}

bool TQtSettings::WriteInt(const std::string& key, const std::string& name, int32_t value) {
    return WriteText(key, name, std::to_string(value));
}

bool TQtSettings::WriteBool(const std::string& key, const std::string& name, bool value) {
    return WriteText(key, name, value ? "1" : "0");
}

bool TQtSettings::WriteFloat(const std::string& key, const std::string& name, double value) {
    // The shortest text that reads back as the same double.
    return WriteText(key, name,
                     QString::number(value, 'g', QLocale::FloatingPointShortest).toStdString());
}

bool TQtSettings::WriteString(const std::string& key, const std::string& name,
                              const std::string& value) {
    return WriteText(key, name, value);
}

bool TQtSettings::DeleteValue(const std::string& key, const std::string& name) {
    auto s = OpenAt(*this, key);
    // A missing name fails before anything is removed or synced, and no folder is created for it.
    if (!s || !s->contains(QString::fromStdString(name))) return false;
    s->remove(QString::fromStdString(name));
    return Flush(*s);
}

} // namespace velmora
