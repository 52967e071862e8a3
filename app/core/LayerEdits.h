// The layer list's edits of a document: each records its event, then applies
// it to the layer stack. The settings of a layer and the filters go to the own
// recorder; the structural edits always to recorder 0, and only offline.
#pragma once

#include "app/core/DocSession.h"

#include <cstdint>

namespace velmora {

// In the order of the filter menu.
enum class TLayerFilter : uint8_t { FlipVertical, FlipHorizontal, Negate, Rotate180 };

enum class TMergeResult : uint8_t {
    Refused, // nothing recorded or changed
    Merged,
    ModesDiffer, // recorded all the same, undo rings cleared, layers unchanged
};

// Each edit is refused (false, nothing recorded or changed) when the session
// may not record now, for a layer outside the stack, or when the stack would
// refuse it. Nothing here recomposites or paints.
class TLayerEdits {
public:
    // layersPerMember: the network session's layers per member (1..4), which
    // tells the own layers of a network document.
    explicit TLayerEdits(TDocSession& session, int32_t layersPerMember = 1)
        : FSession(session), FLayersPerMember(layersPerMember < 1 ? 1 : layersPerMember) {}

    // The session may record now into recorder 0 as well as into the own one.
    bool MayRecordStructural() const;
    bool Networked() const { return FSession.FPaper.NetState == nsNetworking; }
    // In a network document the layers of the own member; offline every layer.
    bool IsOwnLayer(int32_t layer) const;

    // 273 and the layer made active: offline into recorder 0; in a network
    // document into the own recorder, for an own layer only.
    bool Select(int32_t layer);
    // 274 with the flag turned over.
    bool ToggleVisible(int32_t layer);
    // 277: every layer shown and this one hidden when it is shown, else only
    // this one shown. Refused in a network document.
    bool SoloVisible(int32_t layer);
    // 276 with the next mode: 0, 1, 2, 0.
    bool CycleMode(int32_t layer);
    // 275 with the opacity the layer has now (the end of an opacity drag); an
    // own layer only.
    bool CommitOpacity(int32_t layer);
    // 260 and the layer moved, made active; refused when from equals to.
    bool Move(int32_t from, int32_t to);
    // 256 and a new top layer of the mode, made active.
    bool Add(uint8_t mode);
    // 257 of the active layer and its deletion.
    bool DeleteActive();
    // 258, the merge of the visible layers, then 518 and every undo ring cleared.
    TMergeResult MergeVisible();
    // 259 and a copy of the active layer on top.
    bool DuplicateActive();
    // 261, the active layer merged into the one below, then 518 and every undo
    // ring cleared.
    bool MergeActiveDown();
    // 288, 289, 291 or 290 of the active layer, an undo entry of the whole
    // layer, then the filter; an own layer only.
    bool Filter(TLayerFilter filter);

private:
    TLayerMng& Layers() { return *FSession.FPaper.Layers; }
    int32_t Active() const { return FSession.FPaper.Layers->GetActiveIndex(); }
    bool MayEdit(int32_t layer) const;
    TEventPacket& Structural() { return FSession.FPackets[0]; }

    TDocSession& FSession;
    int32_t FLayersPerMember;
};

} // namespace velmora
