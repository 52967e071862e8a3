/*
 * Moves documents between disk and windows: opening, importing, saving, exporting and capturing.
 * An opening method builds a complete TDocSession first and hands it to the host only when loading
 * has succeeded, so a failed open leaves no window behind; after that the session is reached
 * through the window. Saving and exporting go through SaveTarget and ExportTarget, which apply the
 * menu's rules again and refuse while a stroke is open. Packet 0 carries the document's own events
 * throughout, while a networked document exports its session log. The folder last chosen is kept
 * in the settings and starts the next dialog.
 */
#include "app/core/FileCommands.h"

#include "app/core/Folders.h"
#include "app/core/Localize.h"
#include "app/core/MessageBoxes.h"
#include "app/core/SettingsSchema.h"
#include "engine/Pascal.h"
#include "platform/Clock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace velmora {

namespace {

// Marks a document that has no file yet. Save compares the paper's name with this text to decide
// whether to ask for one.
constexpr char NoName[] = "NONAME";

// FileDialogDef indexes this table with the enum's value, so the rows must stay in the order of
// TFileDialog. In the rows with three filters, bitmap stands second and JPEG third, which
// FileOpenItemClick relies on when it reads the filter index.
constexpr std::array<TFileDialogDef, 5> DialogDefs = {{
    {"vmi",
     "Velmora標準形式 (*.vmi)|*.vmi|Windowsビットマップファイル形式 (*.bmp)|*.bmp|"
     "JPEGファイル形式 (*.jpg)|*.jpg",
     "", false},
    {"vmi",
     "Velmora形式 (画像データ) *.vmi|*.vmi|Windowsビットマップファイル(*.bmp)|*.bmp|"
     "JPEGファイル (*.jpg)|*.jpg",
     "", true},
    {"vmk", "Velmoraイベント形式 (*.vmk)|*.vmk", "イベントファイルの保存", true},
    {"vmk", "Velmoraイベント形式 (*.vmk)|*.vmk", "", false},
    {"bmp", "Windowsビットマップファイル(*.bmp)|*.bmp|JPEGファイル (*.jpg)|*.jpg",
     "ファイルの複製を保存", true},
}};

// The four bytes a document file may begin with for the reader to look at it.
bool HasDocumentMagic(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    // A file that cannot be opened or holds fewer than four bytes fails here.
    if (!in.read(magic, sizeof magic)) return false;
    return std::equal(magic, magic + 3, "VMI") && (magic[3] == '2' || magic[3] == ' ');
}

// Splits at '/' only. A path ending in '/' gives an empty name.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

const TFileDialogDef& FileDialogDef(TFileDialog dialog) {
    return DialogDefs[size_t(dialog)];
}

// Returns the dot as well: "a/b.c.jpg" gives ".JPG". The folder is cut off first, so a dot in a
// folder name does not count. Only ASCII letters are raised, which leaves other bytes of the name
// untouched.
std::string UpperExtension(const std::string& path) {
    const std::string name = FileNameOf(path);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return ext;
}

std::string FolderOf(const std::string& path) {
    std::error_code ec;
    // Made absolute first, because a bare "a.vmi" has an empty parent path; this way it yields the
    // current folder. If that fails, the path is used as given.
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return WithSeparator((ec ? std::filesystem::path(path) : full).parent_path().string());
}

// Removes the last extension only: "a/b.c.vmi" gives "b.c".
std::string BaseNameOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsRegularFile(const std::string& path) {
    // The overload with an error code reports failure as false where the other would throw.
    // Folders and empty paths give false too.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The extension picks the reader, and the reader then judges the content. An extension outside
// these four returns false without a message box.
bool TFileCommands::OpenFileByExt(const std::string& path) {
    const std::string ext = UpperExtension(path);
    if (ext == ".VMI") return OpenDocument(path) != nullptr;
    if (ext == ".BMP") return OpenBitmap(path) != nullptr;
    if (ext == ".JPG") return OpenJpeg(path) != nullptr;
    if (ext == ".VMK") return ImportEventFile(path) != nullptr;
    return false;
}

void TFileCommands::NormaliseActive() {
    IFileDocWindow* active = F.Host.ActiveDocument();
    // Only a maximised window is restored here; a minimised one stays as it is, unlike in
    // ImportEventFile.
    if (active != nullptr && active->IsMaximized()) active->ShowNormal();
}

// Ownership passes to the host and the caller's pointer is empty afterwards. The caption starts
// empty, so each caller sets it.
IFileDocWindow& TFileCommands::Show(std::unique_ptr<TDocSession> session) {
    return F.Host.CreateChild(std::move(session), std::string());
}

void FitToImage(IFileDocWindow& window) {
    const TPaper& paper = window.Session().FPaper;
    int32_t cw = 0, ch = 0;
    if (paper.View.FitWindowToImage(paper.GetWidth(), paper.GetHeight(), cw, ch))
        window.SetClientSize(cw, ch);
}

void PlaceNewWindow(IDocumentHost& host, IFileDocWindow& window) {
    // The new window is already counted, hence the minus one: the first opens at 0, the third at
    // 32 in both directions.
    const int32_t offset = (host.DocumentWindowCount() - 1) * 16;
    window.MoveTo(offset, offset);
    // The bars take their ranges for the fitted window first.
    window.RefreshView();
    const TPaper& paper = window.Session().FPaper;
    window.SetBarPositions(CentredBarPosition(window.HBarMaximum(), paper.GetWidth()),
                           CentredBarPosition(window.VBarMaximum(), paper.GetHeight()));
    host.UpdatePreview();
}

// The file is tested before anything on screen changes. Window set-up then runs in a fixed order:
// size, place and bars, and last the composite and repaint.
IFileDocWindow* TFileCommands::OpenDocument(const std::string& path) {
    const TInterfaceTexts& t = F.Texts.Texts();
    if (!IsRegularFile(path)) {
        F.Boxes.Error(t.MsgFileNotFound);
        return nullptr;
    }
    NormaliseActive();
    if (!HasDocumentMagic(path)) {
        F.Boxes.Error(t.MsgUnknownFormat);
        return nullptr;
    }
    auto session = std::make_unique<TDocSession>();
    switch (session->FPaper.LoadFromFile(path, session->FPackets[0])) {
    case TDocLoadStatus::UnknownFormat:
        F.Boxes.Warning(DocUnknownFormatText, DocWarningCaption);
        return nullptr;
    case TDocLoadStatus::EventsDamaged:
        // Damaged events still let the document open after the warning; an unknown format above
        // ends the attempt.
        F.Boxes.Warning(DocEventsDamagedText, DocWarningCaption, true);
        break;
    case TDocLoadStatus::Loaded:
        break;
    }
    IFileDocWindow& window = Show(std::move(session));
    window.SetCaption(window.Session().FPaper.GetTitle());
    FitToImage(window);
    PlaceNewWindow(F.Host, window);
    window.RecompositeAll();
    return &window;
}

IFileDocWindow* TFileCommands::OpenBitmap(const std::string& path) {
    return OpenPicture(path, false);
}

IFileDocWindow* TFileCommands::OpenJpeg(const std::string& path) {
    return OpenPicture(path, true);
}

IFileDocWindow* TFileCommands::OpenPicture(const std::string& path, bool jpeg) {
    const TInterfaceTexts& t = F.Texts.Texts();
    if (!IsRegularFile(path)) {
        F.Boxes.Error(t.MsgFileNotFound);
        return nullptr;
    }
    // Asked before the file is read, so declining costs nothing and leaves the active window's
    // state alone.
    if (!F.Boxes.Question(t.MsgEventsLostConfirm)) return nullptr;
    NormaliseActive();
    // One column and row beyond the largest canvas tell a cropped picture.
    constexpr int32_t probe = MaxCanvasSide + 1;
    TTCDC raster;
    const TImageLoad load =
        jpeg ? raster.LoadJPEG(path, probe, probe) : raster.LoadBMP(path, probe, probe);
    if (load != TImageLoad::Loaded) {
        F.Boxes.Error(load == TImageLoad::Missing ? t.MsgFileNotFound : t.MsgUnknownFormat);
        return nullptr;
    }
    const int32_t w = std::min(raster.Width, MaxCanvasSide);
    const int32_t h = std::min(raster.Height, MaxCanvasSide);
    // With a largest side of M, a raster that comes back M + 1 wide gives w = M, which differs
    // from its width and marks it as cropped. One of exactly M does not.
    const bool cropped = w != raster.Width || h != raster.Height;

    auto session = std::make_unique<TDocSession>();
    TPaper& paper = session->FPaper;
    if (!paper.NewCanvas(NoName, w, h)) {
        F.Boxes.Error(t.MsgUnknownFormat);
        return nullptr;
    }
    // An event stream must begin with the event that makes its canvas, as ImportEventFile demands.
    // The picture's pixels are not recorded by this, so the events are marked incomplete, and
    // FileMenuState then withholds both exports while still allowing Save.
    session->FPackets[0].RecordNewCanvas(w, h);
    paper.SetEventsIncomplete(1);
    TLayer& bottom = *paper.Layers->GetLayer(0);
    bottom.Image.LoadFromTTC(raster);
    bottom.UpdateThumbnail();
    // Composite and thumbnail are derived from the layers, so they follow the loading of the
    // bottom layer.
    paper.Recomposite();
    paper.UpdateThumbnail();
    paper.Layers->GetWorkCache().Reset();
    paper.Layers->SetActive(paper.Layers->GetActiveIndex());
    // A cropped picture is no copy of its file: Save asks for a name.
    if (!cropped) paper.Name = path;

    IFileDocWindow& window = Show(std::move(session));
    PlaceNewWindow(F.Host, window);
    // Must come before RefreshDocument, which honours refit only for a window in its normal state.
    window.ShowNormal();
    RefreshDocument(window, true);
    window.SetCaption(window.Session().FPaper.GetTitle());
    return &window;
}

// Runs only the first event here, enough to create the canvas and give the window a size to fit.
// The rest is replayed after ReplayStarted has told the host, with the session already flagged as
// replaying.
IFileDocWindow* TFileCommands::ImportEventFile(const std::string& path) {
    const TInterfaceTexts& t = F.Texts.Texts();
    // Comes before the file test, so the active window is restored even when the import then
    // fails.
    if (IFileDocWindow* active = F.Host.ActiveDocument(); active && !active->IsNormalState())
        active->ShowNormal();
    if (!IsRegularFile(path)) {
        F.Boxes.Error(t.MsgFileNotFound);
        return nullptr;
    }
    auto session = std::make_unique<TDocSession>();
    session->FReplaying = true;
    session->FLastReplayTime = F.Clock.NowMs();
    TEventPacket& packet = session->FPackets[0];
    bool locked = false;
    if (!packet.ImportFile(path, locked)) {
        F.Boxes.Error(t.MsgImportAborted);
        return nullptr;
    }
    // The replay has to read from the first event, whatever position the import left the stream
    // at.
    packet.Stream.Rewind();
    bool refresh = false;
    uint16_t code = 0;
    session->FPaper.ReplayStep(packet, session->FReplayStrokes[0], nullptr, refresh, code);
    // The first event must make the canvas; a size it cannot have makes none.
    if (!session->FPaper.HasCanvas()) {
        F.Boxes.Error(t.MsgImportAborted);
        return nullptr;
    }
    // Set once the canvas is known to exist. FileMenuState refuses saving and exporting a locked
    // paper, also after its replay has ended.
    if (locked) session->FPaper.SetLocked(1);

    IFileDocWindow& window = Show(std::move(session));
    FitToImage(window);
    PlaceNewWindow(F.Host, window);
    window.SetCaption(window.Session().FPaper.GetTitle());
    window.RefreshView();
    F.Host.ReplayStarted();
    return &window;
}

TFileDialogRequest TFileCommands::Request(TFileDialog dialog) const {
    TFileDialogRequest request;
    request.Dialog = dialog;
    request.StartFolder = F.Settings.Find(setting::Path).value_or(std::string());
    return request;
}

void TFileCommands::StoreFolder(const std::string& path) {
    F.Settings.Write(setting::Path, FolderOf(path));
}

void TFileCommands::FileOpenItemClick() {
    const std::optional<TFileChoice> choice = F.Chooser.Choose(Request(TFileDialog::OpenBitmap));
    if (!choice) return;
    // Stored before opening, so the folder is remembered even when the file turns out to be
    // unreadable.
    StoreFolder(choice->Path);
    F.Host.SetBusy(true);
    // The chosen filter decides the reader, not the file's extension; an index other than 2 or 3
    // means a document.
    switch (choice->FilterIndex) {
    case 2:
        OpenBitmap(choice->Path);
        break;
    case 3:
        OpenJpeg(choice->Path);
        break;
    default:
        OpenDocument(choice->Path);
        break;
    }
    F.Host.SetBusy(false);
}

void TFileCommands::EventImportItemClick() {
    const std::optional<TFileChoice> choice = F.Chooser.Choose(Request(TFileDialog::OpenEvent));
    if (!choice) return;
    ImportEventFile(choice->Path);
    StoreFolder(choice->Path);
}

TFileMenuState TFileCommands::FileMenuState() const {
    TFileMenuState state;
    IFileDocWindow* active = F.Host.ActiveDocument();
    if (active == nullptr) return state;
    state.Close = true;
    const TDocSession& session = active->Session();
    const TPaper& paper = session.FPaper;
    // The network test comes before the replay and lock tests, so a networked document offers its
    // plain export regardless of them, but neither Save nor the protected export.
    if (paper.NetState == nsNetworking) {
        state.EventExport = true;
        return state;
    }
    if (session.FReplaying || paper.Locked) return state;
    state.Save = true;
    // Without a complete event record, only Save remains.
    state.EventExport = state.ProtectedExport = paper.EventsIncomplete == 0;
    return state;
}

IFileDocWindow* TFileCommands::SaveTarget() const {
    IFileDocWindow* active = F.Host.ActiveDocument();
    // FileMenuState does not look at open strokes, so that is tested here: packet 0 would
    // otherwise be written in the middle of a stroke.
    if (active == nullptr || !FileMenuState().Save || active->Session().FPackets[0].StrokeOpen)
        return nullptr;
    return active;
}

IFileDocWindow* TFileCommands::ExportTarget(bool protect) const {
    IFileDocWindow* active = F.Host.ActiveDocument();
    if (active == nullptr || active->Session().FPackets[0].StrokeOpen) return nullptr;
    const TFileMenuState state = FileMenuState();
    return (protect ? state.ProtectedExport : state.EventExport) ? active : nullptr;
}

// Writes the host's active document, so callers must first make sure that it is the window they
// mean. The extension chooses the format. The user gets a box on success and on failure, and the
// result tells the caller whether the file was written.
bool TFileCommands::SaveFileByExt(const std::string& path) {
    IFileDocWindow* active = F.Host.ActiveDocument();
    if (active == nullptr) return false;
    const TInterfaceTexts& t = F.Texts.Texts();
    TDocSession& session = active->Session();
    TPaper& paper = session.FPaper;
    const std::string ext = UpperExtension(path);
    if (ext != ".VMI" && ext != ".BMP" && ext != ".JPG") {
        F.Boxes.Error(t.MsgUnknownFormat);
        return false;
    }
    F.Host.SetBusy(true);
    bool written = false;
    if (ext == ".VMI") {
        // The events go into the document file together with the picture; the two picture formats
        // below hold only the flattened composite.
        written = paper.SaveToFile(path, session.FPackets[0]) == TDocSaveStatus::Saved;
    } else if (paper.HasCanvas()) {
        // Brings the composite up to date with the layers before it is written. Without a canvas
        // nothing is written and the failure box follows.
        paper.Recomposite();
        written = ext == ".BMP" ? paper.Composite.SaveToBMP(path)
                                : paper.Composite.SaveJPEG(path, F.Host.JpegQuality());
    }
    F.Host.SetBusy(false);
    if (written)
        F.Boxes.Information(t.MsgImageSaved);
    else
        F.Boxes.Error(t.MsgWriteFailed);
    return written;
}

void TFileCommands::SaveWithDialog(IFileDocWindow& window, const std::string& presetName) {
    TFileDialogRequest request = Request(TFileDialog::SaveBitmap);
    request.FileName = presetName;
    request.FilterIndex = 1;
    const std::optional<TFileChoice> choice = F.Chooser.Choose(request);
    if (!choice) return;
    StoreFolder(choice->Path);
    if (!SaveFileByExt(choice->Path)) return;
    // The name changes only after a successful write, so a failed or cancelled save leaves the
    // document tied to its earlier file.
    window.Session().FPaper.Name = choice->Path;
    window.SetCaption(window.Session().FPaper.GetTitle());
}

void TFileCommands::FileSaveItemClick() {
    IFileDocWindow* window = SaveTarget();
    if (window == nullptr) return;
    const std::string name = window->Session().FPaper.Name;
    if (name == NoName) {
        SaveWithDialog(*window, "*.vmi");
        return;
    }
    StoreFolder(name);
    // Writes back in the format of the name's extension: a document opened from a .bmp is saved as
    // a bitmap again.
    SaveFileByExt(name);
}

void TFileCommands::FileSaveAsItemClick() {
    if (IFileDocWindow* window = SaveTarget()) SaveWithDialog(*window, std::string());
}

void TFileCommands::FileSaveCopyItemClick() {
    IFileDocWindow* window = SaveTarget();
    if (window == nullptr) return;
    TFileDialogRequest request = Request(TFileDialog::SaveCopy);
    const std::string& name = window->Session().FPaper.Name;
    request.FileName = name == NoName ? std::string() : BaseNameOf(name);
    const std::optional<TFileChoice> choice = F.Chooser.Choose(request);
    if (!choice) return;
    StoreFolder(choice->Path);
    // The paper's name is left alone, so a later Save still goes to the original file and not to
    // the copy.
    SaveFileByExt(choice->Path);
}

void TFileCommands::EventExportItemClick() {
    ExportEventFile(false);
}

void TFileCommands::EventExportLockItemClick() {
    // Checked first so that the question appears only when an export is possible. ExportEventFile
    // checks once more after the answer.
    if (ExportTarget(true) == nullptr) return;
    if (F.Boxes.Question(F.Texts.Texts().MsgProtectedExportConfirm)) ExportEventFile(true);
}

std::optional<std::string> TFileCommands::ChooseEventFile() {
    const std::optional<TFileChoice> choice = F.Chooser.Choose(Request(TFileDialog::SaveEvent));
    if (!choice) return std::nullopt;
    return choice->Path;
}

void TFileCommands::ExportEventFile(bool protect) {
    IFileDocWindow* window = ExportTarget(protect);
    if (window == nullptr) return;
    TDocSession& session = window->Session();
    TFileDialogRequest request = Request(TFileDialog::SaveEvent);
    // A document named "x/cat.vmi" proposes "cat.vmk"; an unnamed one proposes nothing.
    if (session.FPaper.Name != NoName) request.FileName = BaseNameOf(session.FPaper.Name) + ".vmk";
    const std::optional<TFileChoice> choice = F.Chooser.Choose(request);
    if (!choice) return;
    const TInterfaceTexts& t = F.Texts.Texts();
    const bool networked = session.FPaper.NetState == nsNetworking;
    TEventPacket& packet = networked ? session.FSessionLog : session.FPackets[0];
    // The end mark belongs to the exported file only. It is dropped again straight after writing,
    // whether or not that succeeded, so that recording can continue without an end mark in
    // mid-stream. If it cannot be added, nothing is written and nothing is dropped.
    const bool marked = packet.AddEndMark();
    const TExportStatus status =
        marked ? packet.ExportFile(choice->Path, protect && !networked) : TExportStatus::BadStream;
    if (marked) packet.DropEndMark();
    StoreFolder(choice->Path);
    if (status == TExportStatus::Exported)
        F.Boxes.Information(t.MsgEventExported);
    else if (status == TExportStatus::TooShortToProtect)
        F.Boxes.Error(t.MsgTooShortToProtect);
    else
        F.Boxes.Error(t.MsgWriteFailed);
}

void TFileCommands::CaptureSaveItemClick() {
    IFileDocWindow* window = F.Host.ActiveDocument();
    if (window == nullptr) return;
    TPaper& paper = window->Session().FPaper;
    if (!paper.HasCanvas()) return;
    std::string folder = F.Settings.Find(setting::Path).value_or(std::string());
    // A missing and an empty setting both fall back to the pictures folder.
    folder = WithSeparator(folder.empty() ? F.PicturesFolder : folder);
    const TDate date = F.Today();
    const std::string base = folder + std::to_string(date.Year) + "-" + std::to_string(date.Month) +
                             "-" + std::to_string(date.Day) + "-";
    std::string file;
    std::error_code ec;
    // Takes the first free number, so earlier captures are not overwritten. Month and day are not
    // padded: the first capture on day 7 of month 3 ends in "-3-7-0.bmp", the next in
    // "-3-7-1.bmp". The link itself is examined, not its target, so a dangling link counts as
    // taken.
    for (int32_t n = 0;; ++n) {
        file = base + std::to_string(n) + ".bmp";
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) break;
    }
    paper.Recomposite();
    if (paper.Composite.SaveToBMP(file))
        F.Boxes.Information(file + " - " + F.Texts.Texts().MsgCaptured);
    else
        F.Boxes.Error(F.Texts.Texts().MsgWriteFailed);
}

void TFileCommands::DropFiles(const std::vector<std::string>& paths,
                              const std::function<bool(const std::string&)>& open) {
    F.Host.SetBusy(true);
    const size_t n = std::min(paths.size(), size_t(MaxDroppedFiles));
    // The result is ignored, so one file that fails to open does not keep the others from being
    // tried. Paths beyond MaxDroppedFiles are dropped silently.
    for (size_t i = 0; i < n; ++i) open(paths[i]);
    F.Host.SetBusy(false);
}

void TFileCommands::RefreshDocument(IFileDocWindow& window, bool refit) {
    TPaper& paper = window.Session().FPaper;
    // A maximised or minimised window keeps its size and bar positions and is only repainted.
    if (refit && window.IsNormalState()) {
        FitToImage(window);
        // Gives the bars their ranges for the new size; the centring below reads their maxima.
        window.RefreshView();
        const float scale = paper.View.GetScale();
        // The bars work in zoomed pixels, so the image size is scaled first: 800 pixels at scale
        // 0.5 count as 400.
        window.SetBarPositions(
            CentredBarPosition(window.HBarMaximum(), Trunc(float(paper.GetWidth()) * scale)),
            CentredBarPosition(window.VBarMaximum(), Trunc(float(paper.GetHeight()) * scale)));
    }
    // Composite first, since the window repainted after it shows that picture.
    paper.Recomposite();
    window.RefreshView();
    F.Host.UpdatePreview();
    F.Host.DrawLayerList();
}

} // namespace velmora
