// The File menu's commands and every other way a file enters or leaves the
// program: opening by dialog or by extension, saving in the three picture
// formats, the quick capture, and the import and export of event files. A
// document is read into its session before its window exists, so a file that
// fails leaves no window.
#pragma once

#include "app/core/DocSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class IClock;
class IMessageBoxes;
class TLocalize;
class TSettingsStore;
class TStroke;

// The five file dialogs of the main window.
enum class TFileDialog : uint8_t { OpenBitmap, SaveBitmap, SaveEvent, OpenEvent, SaveCopy };

struct TFileDialogDef {
    std::string_view DefaultExt;
    // Description and pattern pairs, separated by vertical bars.
    std::string_view Filter;
    // Empty: the platform's own title.
    std::string_view Title;
    // A save dialog asks before overwriting.
    bool Save = false;
};

const TFileDialogDef& FileDialogDef(TFileDialog dialog);

struct TFileDialogRequest {
    TFileDialog Dialog = TFileDialog::OpenBitmap;
    // Empty: where the platform starts.
    std::string StartFolder;
    // The file name preset; none keeps the name the dialog showed last.
    std::optional<std::string> FileName;
    // 1-based filter preset; 0 keeps the dialog's own.
    int32_t FilterIndex = 0;
};

struct TFileChoice {
    std::string Path;
    int32_t FilterIndex = 1; // 1-based, the filter the user selected
};

// Shows a file dialog modally; none when cancelled.
class IFileChooser {
public:
    virtual ~IFileChooser() = default;
    virtual std::optional<TFileChoice> Choose(const TFileDialogRequest& request) = 0;
};

// A document window as the file commands see it.
class IFileDocWindow {
public:
    virtual ~IFileDocWindow() = default;
    virtual TDocSession& Session() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual bool IsMaximized() const = 0;
    // Neither maximised nor minimised.
    virtual bool IsNormalState() const = 0;
    virtual void ShowNormal() = 0;
    virtual void SetClientSize(int32_t width, int32_t height) = 0;
    virtual void MoveTo(int32_t left, int32_t top) = 0;
    virtual int32_t HBarMaximum() const = 0;
    virtual int32_t VBarMaximum() const = 0;
    virtual void SetBarPositions(int32_t horizontal, int32_t vertical) = 0;
    virtual void RefreshView() = 0;
    // Recomposites and repaints the whole picture.
    virtual void RecompositeAll() = 0;
};

// What the file commands need of the main window and the windows around it.
class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;
    virtual IFileDocWindow* ActiveDocument() = 0;
    virtual int DocumentWindowCount() const = 0;
    // A shown document window for the filled session, with the caption; it
    // becomes the active document window.
    virtual IFileDocWindow& CreateChild(std::unique_ptr<TDocSession> session,
                                        const std::string& caption) = 0;
    // The preview window rebuilds its picture; the layer window lists the
    // active document again.
    virtual void UpdatePreview() = 0;
    virtual void DrawLayerList() = 0;
    // The hourglass on and back off.
    virtual void SetBusy(bool busy) = 0;
    // An imported file's replay begins: the replay colour, its start time and
    // the update loop.
    virtual void ReplayStarted() = 0;
    // The JPEG quality of the preferences, 1..100.
    virtual int32_t JpegQuality() const = 0;
};

struct TDate {
    int32_t Year = 0, Month = 0, Day = 0;
};

// The parts of a path the commands use.
std::string UpperExtension(const std::string& path); // ".VMI"; empty without one
std::string FolderOf(const std::string& path);       // with its trailing separator
std::string BaseNameOf(const std::string& path);     // file part without extension
bool IsRegularFile(const std::string& path);

// The scroll bar position of the placing and of a refit: maximum div 2 -
// side div 2 - 32, truncating toward zero.
constexpr int32_t CentredBarPosition(int32_t maximum, int32_t side) {
    return maximum / 2 - side / 2 - 32;
}

// The window's client fitted to the image at its scale (TDisplay.FitWindowToImage).
void FitToImage(IFileDocWindow& window);
// Where every new document window goes: left and top (windows - 1) x 16,
// the view laid out, the bars centred on the picture, the preview rebuilt.
void PlaceNewWindow(IDocumentHost& host, IFileDocWindow& window);

// The box texts only the document reader shows (Japanese in both languages).
inline constexpr char DocUnknownFormatText[] = "未知の形式です！";
inline constexpr char DocEventsDamagedText[] =
    "イベントデータ部が壊れています。イベントデータ出力は無効です。";
inline constexpr char DocWarningCaption[] = "警告";

// At most this many dropped files are opened, in drop order.
inline constexpr int MaxDroppedFiles = 31;

// What the File menu enables for the active document window.
struct TFileMenuState {
    bool Close = false;
    bool Save = false; // Save, Save as and Save copy
    bool EventExport = false;
    bool ProtectedExport = false;
};

struct TFileServices {
    TSettingsStore& Settings;
    const TLocalize& Texts;
    IMessageBoxes& Boxes;
    IFileChooser& Chooser;
    IDocumentHost& Host;
    const IClock& Clock;
    TStroke& Brush;
    // The capture's folder when "Path" is absent.
    std::string PicturesFolder;
    // The local date of a capture.
    std::function<TDate()> Today;
};

class TFileCommands {
public:
    explicit TFileCommands(const TFileServices& services) : F(services) {}

    // By the upper-case extension; true when a document window resulted.
    bool OpenFileByExt(const std::string& path);
    IFileDocWindow* OpenDocument(const std::string& path);
    IFileDocWindow* OpenBitmap(const std::string& path);
    IFileDocWindow* OpenJpeg(const std::string& path);
    IFileDocWindow* ImportEventFile(const std::string& path);

    // The menu commands.
    void FileOpenItemClick();
    void FileSaveItemClick();
    void FileSaveAsItemClick();
    void FileSaveCopyItemClick();
    void EventImportItemClick();
    void EventExportItemClick();
    void EventExportLockItemClick();
    void CaptureSaveItemClick();
    // Dropped files: at most the first MaxDroppedFiles, in order, each
    // handed to open (the main window's opener by extension).
    void DropFiles(const std::vector<std::string>& paths,
                   const std::function<bool(const std::string&)>& open);

    // Saves the active document by the path's extension; true when written.
    bool SaveFileByExt(const std::string& path);
    void ExportEventFile(bool protect);
    // The event-file save dialog (SaveDialogEvent) alone; none when cancelled.
    std::optional<std::string> ChooseEventFile();

    // File1Click's rule.
    TFileMenuState FileMenuState() const;

    // After an operation that changed the whole picture of the window.
    void RefreshDocument(IFileDocWindow& window, bool refit);

private:
    IFileDocWindow* OpenPicture(const std::string& path, bool jpeg);
    IFileDocWindow& Show(std::unique_ptr<TDocSession> session);
    void NormaliseActive();
    void StoreFolder(const std::string& path);
    TFileDialogRequest Request(TFileDialog dialog) const;
    // Save as and the unnamed Save: the dialog, the write, the new name.
    void SaveWithDialog(IFileDocWindow& window, const std::string& presetName);
    // The File menu's rule and no open stroke in the own recorder.
    IFileDocWindow* SaveTarget() const;
    IFileDocWindow* ExportTarget(bool protect) const;

    TFileServices F;
};

} // namespace velmora
