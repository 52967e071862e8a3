/*
 * Shows the tool palette and turns mouse presses and double clicks into calls on it. The
 * constructor loads the artwork, builds the tool state from it, then the palette over that state
 * and the face widget, and last places and paints the window. Key-downs go to the callback given
 * by the owner.
 */
#include "app/ui/ToolsWin.h"

#include "app/core/KeyCodes.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>

namespace velmora {

// Key values pass between Qt and the core code as plain numbers, so a mismatch has to stop the
// build.
static_assert(KeyShift == Qt::Key_Shift && KeyControl == Qt::Key_Control && KeyAlt == Qt::Key_Alt &&
              KeySpace == Qt::Key_Space && KeyM == Qt::Key_M && KeyX == Qt::Key_X);

namespace {

const char* const ArtworkPath = ":/palette/ToolPalette.png";

} // namespace

TToolsWindow::TToolsWindow(const IKeyState& keys, const ICursorPos& cursor,
                           TSettingsStore& settings, TPreviewFrame previewFrame, TKeyDown keyDown,
                           QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FSettings(settings), FPreviewFrame(std::move(previewFrame)), FKeyDown(std::move(keyDown)),
      FFace(new TCanvasWidget(this)) {
    // RGB32 stores one 32-bit word per pixel, which the cast below depends on.
    const QImage art = QImage(ArtworkPath).convertToFormat(QImage::Format_RGB32);
    // The row step counts pixels, not bytes, hence the division by 4; rows borrows the pixels of
    // art.
    const TPixelRows rows{reinterpret_cast<const uint32_t*>(art.constBits()),
                          art.bytesPerLine() / 4, art.width(), art.height()};
    FToolMode = std::make_unique<TToolMode>(keys, cursor, rows, PaletteWidth, PaletteHeight);
    FPalette = std::make_unique<TToolPalette>(*FToolMode, *FFace);

    setWindowTitle(QString());
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusPolicy(Qt::ClickFocus);
    setFixedSize(PaletteWidth, PaletteHeight);
    // The face only shows the palette; the clicks are the window's.
    FFace->setAttribute(Qt::WA_TransparentForMouseEvents);
    FFace->setGeometry(0, 0, PaletteWidth, PaletteHeight);
    // The default comes first because x() and y() below are the fallback for each coordinate that
    // has no stored value.
    SetDefaultPosition();
    const std::optional<int32_t> left = FSettings.Find(setting::ToolX);
    const std::optional<int32_t> top = FSettings.Find(setting::ToolY);
    move(left.value_or(x()), top.value_or(y()));
    DrawPalette();
}

TToolsWindow::~TToolsWindow() {
    FSettings.Write(setting::ToolX, x());
    FSettings.Write(setting::ToolY, y());
}

void TToolsWindow::SetDefaultPosition() {
    if (!FPreviewFrame) return;
    const QRect preview = FPreviewFrame();
    // A preview at top 100 with height 200 puts the palette at 300; QRect::bottom() would give
    // 299.
    move(preview.left(), preview.top() + preview.height());
}

void TToolsWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    FPalette->Click(p.x(), p.y());
}

void TToolsWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    FPalette->DoubleClick(p.x(), p.y());
}

void TToolsWindow::keyPressEvent(QKeyEvent* event) {
    if (FKeyDown) FKeyDown(*event);
}

} // namespace velmora
