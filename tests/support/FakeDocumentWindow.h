// A document window for the tool tests: a real document on a fake client area,
// with a log of the view commands it received.
#pragma once

#include "app/core/DocumentWindow.h"
#include "platform/FakePaintTarget.h"

#include <string>
#include <vector>

namespace velmora::test {

// Zoom and rotation calls are logged first and then applied to Doc.View, so a test can check both
// the request and the resulting view. The point and the refit flag are only logged; they do not
// influence the view here.
class TFakeDocumentWindow final : public IDocumentWindow {
public:
    TFakeDocumentWindow(int32_t clientWidth, int32_t clientHeight, int32_t width = 100,
                        int32_t height = 100, uint32_t background = 0x808080)
        : Target(clientWidth, clientHeight, background) {
        Doc.NewCanvas("test", width, height);
    }

    TPaper& Paper() override { return Doc; }
    IPaintTarget& Surface() override { return Target; }

    void RefreshView() override { Calls.push_back("RefreshView"); }
    void RefreshRect(int32_t x, int32_t y, int32_t w, int32_t h) override {
        // The log gets the bare name and the rectangle goes to Rects, so the nth "RefreshRect"
        // entry belongs to Rects[n].
        Calls.push_back("RefreshRect");
        Rects.push_back({x, y, w, h});
    }
    void ResetRotation() override {
        Calls.push_back("ResetRotation");
        Doc.View.SetAngle(0);
    }
    void ZoomInAt(bool refit, int32_t x, int32_t y) override {
        Calls.push_back(Describe("ZoomInAt", refit, x, y));
        Doc.View.ZoomIn();
    }
    void ZoomOutAt(bool refit, int32_t x, int32_t y) override {
        Calls.push_back(Describe("ZoomOutAt", refit, x, y));
        Doc.View.ZoomOut();
    }
    void ResetZoomAt(bool refit, int32_t x, int32_t y) override {
        Calls.push_back(Describe("ResetZoomAt", refit, x, y));
        Doc.View.ResetZoom();
    }
    void UpdatePreview() override { Calls.push_back("UpdatePreview"); }
    // Applies the move as the document session does, without recording it.
    void MoveActiveLayer(int32_t dx, int32_t dy) override {
        Calls.push_back("MoveActiveLayer " + std::to_string(dx) + "," + std::to_string(dy));
        const int32_t layer = Doc.Layers->GetActiveIndex();
        // The undo entry is pushed before the shift, so that it holds the layer as it was before
        // the move.
        Doc.Layers->PushUndo(layer);
        Doc.Layers->OffsetLayer(layer, dx, dy);
        Doc.Recomposite();
        Doc.UpdateThumbnail();
    }
    // Not logged; only the last slot set is kept.
    void SetCursor(TCursorSlot slot) override { Cursor = slot; }

    // Counts entries equal to the whole text, so a zoom must be given with its arguments:
    // "ZoomInAt" alone finds none.
    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : Calls) n += c == call;
        return n;
    }

    TPaper Doc;
    TFakePaintTarget Target;
    std::vector<std::string> Calls;
    std::vector<TPaintRect> Rects;
    TCursorSlot Cursor = CursorPoint2;

private:
    // ZoomInAt with refit at 10, 20 gives "ZoomInAt refit 10,20", and without refit "ZoomInAt
    // 10,20".
    static std::string Describe(const char* name, bool refit, int32_t x, int32_t y) {
        return std::string(name) + (refit ? " refit " : " ") + std::to_string(x) + "," +
               std::to_string(y);
    }
};

} // namespace velmora::test
