/*
 * Carries out the layer commands of a session so that its event recording and its layers stay in
 * step. Apart from CommitOpacity, which only records, an edit checks its preconditions, records
 * its event and then changes the layers, so a refused record leaves them untouched. Adding,
 * deleting, moving, duplicating and merging layers depend on MayRecordStructural, which rules them
 * out while networked or during an open stroke.
 */
#include "app/core/LayerEdits.h"

namespace velmora {

bool TLayerEdits::MayRecordStructural() const {
    return FSession.MayRecordEdit() && FSession.FPackets[0].MayRecord() && !Networked() &&
           !FSession.FPaper.Layers->StrokeOpen();
}

bool TLayerEdits::MayEdit(int32_t layer) const {
    return FSession.MayRecordEdit() && FSession.FPaper.Layers->IsIndex(layer);
}

bool TLayerEdits::IsOwnLayer(int32_t layer) const {
    // While networked, each member owns a run of FLayersPerMember consecutive layers. With 4 per
    // member, layer 6 belongs to member index 1, as 6 / 4 is 1.
    return !Networked() || layer / FLayersPerMember == FSession.FPaper.MemberIndex;
}

bool TLayerEdits::Select(int32_t layer) {
    if (!MayEdit(layer) || !IsOwnLayer(layer)) return false;
    // Outside a network session the selection goes to packet 0, the same one MayRecordStructural
    // asks.
    TEventPacket& recorder = Networked() ? FSession.OwnPacket() : FSession.FPackets[0];
    if (!recorder.MayRecord() || !recorder.RecordSelectLayer(layer)) return false;
    Layers().SetActive(layer);
    return true;
}

bool TLayerEdits::ToggleVisible(int32_t layer) {
    if (!MayEdit(layer)) return false;
    // Any nonzero value counts as visible, and the toggle writes back only 0 or 1.
    const uint8_t visible = Layers().GetVisible(layer) != 0 ? 0 : 1;
    if (!FSession.OwnPacket().RecordLayerVisible(layer, visible != 0)) return false;
    Layers().SetVisible(layer, visible);
    return true;
}

bool TLayerEdits::SoloVisible(int32_t layer) {
    if (!MayEdit(layer) || Networked()) return false;
    if (!FSession.OwnPacket().RecordSoloVisible(layer)) return false;
    Layers().SoloVisible(layer);
    return true;
}

bool TLayerEdits::CycleMode(int32_t layer) {
    if (!MayEdit(layer)) return false;
    // Steps through modes 0, 1, 2 and back: from 2, (2 + 1) % 3 gives 0.
    const uint8_t mode = uint8_t((Layers().GetMode(layer) + 1) % 3);
    if (!FSession.OwnPacket().RecordLayerMode(layer, mode)) return false;
    Layers().SetMode(layer, mode);
    return true;
}

bool TLayerEdits::CommitOpacity(int32_t layer) {
    if (!MayEdit(layer) || !IsOwnLayer(layer)) return false;
    // Records the opacity the layer holds now and changes nothing, so the new value must be set
    // before the call.
    return FSession.OwnPacket().RecordLayerOpacity(layer, Layers().GetOpacity(layer));
}

bool TLayerEdits::Move(int32_t from, int32_t to) {
    // Equal positions are refused, so a move without effect leaves no event.
    if (!MayRecordStructural() || from == to || !Layers().IsIndex(from) || !Layers().IsIndex(to))
        return false;
    if (!Structural().RecordMoveLayer(from, to)) return false;
    Layers().MoveLayer(from, to);
    return true;
}

bool TLayerEdits::Add(uint8_t mode) {
    if (!MayRecordStructural() || !IsLayerMode(mode) || !Layers().CanAdd()) return false;
    if (!Structural().RecordAddLayer(mode)) return false;
    Layers().AddLayer(mode);
    return true;
}

bool TLayerEdits::DeleteActive() {
    if (!MayRecordStructural() || !Layers().CanDelete()) return false;
    const int32_t layer = Active();
    if (!Structural().RecordDeleteLayer(layer)) return false;
    Layers().DeleteLayer(layer);
    return true;
}

TMergeResult TLayerEdits::MergeVisible() {
    if (!MayRecordStructural() || !Structural().RecordMergeVisible()) return TMergeResult::Refused;
    const bool merged = Layers().MergeVisible();
    // Runs whatever the merge returned: with ModesDiffer the merge event stays recorded, and undo
    // is reset in the recording and cleared in the layers just the same.
    Structural().RecordUndoReset();
    Layers().ClearAllUndo();
    return merged ? TMergeResult::Merged : TMergeResult::ModesDiffer;
}

bool TLayerEdits::DuplicateActive() {
    if (!MayRecordStructural() || !Layers().CanAdd()) return false;
    const int32_t layer = Active();
    if (!Structural().RecordDuplicateLayer(layer)) return false;
    Layers().DuplicateLayer(layer);
    return true;
}

bool TLayerEdits::MergeActiveDown() {
    const int32_t layer = Active();
    if (!MayRecordStructural() || !Layers().CanMergeDown(layer)) return false;
    if (!Structural().RecordMergeDown(layer)) return false;
    Layers().MergeDown(layer);
    Structural().RecordUndoReset();
    Layers().ClearAllUndo();
    return true;
}

bool TLayerEdits::Filter(TLayerFilter filter) {
    struct TFilterOps {
        bool (TEventPacket::*Record)(int32_t);
        void (TLayerMng::*Apply)(int32_t);
    };
    // Indexed by the numeric value of TLayerFilter, so the rows must keep the order of that enum.
    // Each row pairs the recording call with the layer operation it stands for.
    static constexpr TFilterOps Ops[] = {
        {&TEventPacket::RecordFlipLayerVertical, &TLayerMng::FlipLayerVertical},
        {&TEventPacket::RecordFlipLayerHorizontal, &TLayerMng::FlipLayerHorizontal},
        {&TEventPacket::RecordNegateLayer, &TLayerMng::NegateLayer},
        {&TEventPacket::RecordRotateLayer180, &TLayerMng::RotateLayer180},
    };
    const TFilterOps& op = Ops[static_cast<uint8_t>(filter)];
    const int32_t layer = Active();
    if (!MayEdit(layer) || !IsOwnLayer(layer)) return false;
    if (!(FSession.OwnPacket().*op.Record)(layer)) return false;
    // Comes after the record, so a refusal adds no undo step, and before the filter, so the step
    // is taken from the unchanged layer.
    Layers().PushUndo(layer);
    (Layers().*op.Apply)(layer);
    return true;
}

} // namespace velmora
